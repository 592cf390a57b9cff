// Part view bounding boxes, grown as children are placed, and the assembly validation
// properties: the notional solids centroid and the number of children.
#include <cmath>

#include "QORExchangeErr.h"
#include "QORStepXMLRealToString.h"
#include "QORStepXMLWriterPS.h"

namespace {

// The placement of an instance as written in its occurrence: the host's matrix row by row and
// its translation, the identity where they cannot be read or hold no finite number.
struct Placement {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double t[3] = {0, 0, 0};

  explicit Placement(const QORIExchangeProductInstance_var& instance) {
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, translation[3] = {0, 0, 0};
    if (!instance || FAILED(instance->GetPosition(matrix, translation))) return;
    for (const double v : matrix)
      if (!std::isfinite(v)) return;
    for (const double v : translation)
      if (!std::isfinite(v)) return;
    for (int i = 0; i < 9; ++i) m[i / 3][i % 3] = matrix[i];
    for (int i = 0; i < 3; ++i) t[i] = translation[i];
  }
};

// The three coordinates in general notation, 16 digits, separated by single blanks.
QORUnicodeString CornerText(const QORMathPoint& p) {
  QORUnicodeString text = QORStepXMLRealToString(p.GetX(), 3, 16);
  text += " ";
  text += QORStepXMLRealToString(p.GetY(), 3, 16);
  text += " ";
  text += QORStepXMLRealToString(p.GetZ(), 3, 16);
  return text;
}

QORListValQORIExchangeProductInstance_var InstancesOf(const QORIExchangeProduct_var& product) {
  QORListValQORIExchangeProductInstance_var instances;
  if (FAILED(product->GetProductInstances(instances))) instances = {};
  return instances;
}

}  // namespace

void QORStepXMLWriterPS::WriteHeaderBoundingBox(const QORIExchangeProduct_var& product, const QORStepXMLNode& partView,
                                                const QORUnicodeString& productName) {
  BoundingBox box;
  QORIExchangeInputDocument_var document;
  if (SUCCEEDED(product->GetDocument(document)) && document)
    if (const QORIExchangeDocumentHeaderInfo_var header(document); header) {
      double b[6];
      if (SUCCEEDED(header->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]))) {
        box.SetP1({b[0], b[1], b[2]});
        box.SetP2({b[3], b[4], b[5]});
      }
    }
  box.SetProdName(productName);
  WriteBoundingBoxProperty(partView, std::move(box));
}

HRESULT QORStepXMLWriterPS::WriteBoundingBoxProperty(const QORStepXMLNode& partView, BoundingBox box) {
  // Corners of a box of nothing would be the largest doubles, which no receiver can check
  // against: such a box is written only once placed children give it a size.
  if (_Service && !box.UndefBoundingBox()) {
    QORStepXMLNode low, high;
    _Service->CreateCentreOfMass(partView, "bounding box corner point", "geometric validation property",
                                 CornerText(box.GetP1()), low);
    _Service->CreateCentreOfMass(partView, "bounding box corner point", "geometric validation property",
                                 CornerText(box.GetP2()), high);
    box.SetCoordNode1(low);
    box.SetCoordNode2(high);
  }
  const QORDXUnicodeString& uid = partView.GetAttribute("uid");
  if (const auto it = _BoundingBoxesByViewUid.find(uid); it != _BoundingBoxesByViewUid.end()) {
    _BoundingBoxes[it->second] = std::move(box);
  } else {
    _BoundingBoxesByViewUid.emplace(uid, _BoundingBoxes.size());
    _BoundingBoxes.push_back(std::move(box));
  }
  return S_OK;
}

HRESULT QORStepXMLWriterPS::UpdateBoundingBoxTexts(const BoundingBox& box) {
  if (const QORStepXMLNode& low = box.GetCoordNode1(); !low.IsNull()) low.SetText(CornerText(box.GetP1()));
  if (const QORStepXMLNode& high = box.GetCoordNode2(); !high.IsNull()) high.SetText(CornerText(box.GetP2()));
  return S_OK;
}

const QORStepXMLWriterPS::BoundingBox* QORStepXMLWriterPS::FindBoundingBox(const QORStepXMLNode& partView) const {
  const auto it = _BoundingBoxesByViewUid.find(partView.GetAttribute("uid"));
  return it == _BoundingBoxesByViewUid.end() ? nullptr : &_BoundingBoxes[it->second];
}

void QORStepXMLWriterPS::GrowBoundingBox(const QORStepXMLNode& parentView, const QORStepXMLNode& childView,
                                         const QORIExchangeProductInstance_var& instance) {
  const auto parentAt = _BoundingBoxesByViewUid.find(parentView.GetAttribute("uid"));
  const BoundingBox* child = FindBoundingBox(childView);
  if (parentAt == _BoundingBoxesByViewUid.end() || !child || child->UndefBoundingBox()) return;
  BoundingBox& parent = _BoundingBoxes[parentAt->second];
  BoundingBox moved(*child);
  const Placement placement(instance);
  moved.ApplyMatrix(placement.m, placement.t);
  parent.UnionBoundingBox(moved);
  if (parent.GetCoordNode1().IsNull() && parent.GetCoordNode2().IsNull())
    WriteBoundingBoxProperty(parentView, parent);  // its first size: the corners are written now
  else
    UpdateBoundingBoxTexts(parent);
}

HRESULT QORStepXMLWriterPS::WriteCentroidProperty(const QORIExchangeProduct_var& product, const QORStepXMLNode& partView) {
  if (!_Service) return E_FAIL;
  const QORListValQORIExchangeProductInstance_var instances = InstancesOf(product);
  if (instances.IsEmpty()) return S_FALSE;
  double sum[3] = {0, 0, 0};
  for (int k = 1; k <= instances.Size(); ++k) {
    if (!instances[k]) continue;  // the origin
    const Placement p(instances[k]);
    for (int i = 0; i < 3; ++i) sum[i] += (p.m[i][0] + p.m[i][1] + p.m[i][2]) * 10 + p.t[i];
  }
  // Formatted without the C library's locale, which other threads of the host share.
  QORUnicodeString text;
  for (const double v : sum) {
    text += QORStepXMLRealToString(v / instances.Size(), 3, 16);
    text += " ";
  }
  _Service->CreateCentreOfMassForPart(partView, "notional solids centroid", "assembly validation property", text);
  return S_OK;
}

HRESULT QORStepXMLWriterPS::WriteChildCountProperty(const QORIExchangeProduct_var& product,
                                                    const QORStepXMLNode& partView) {
  if (!_Service) return E_FAIL;
  const int count = InstancesOf(product).Size();
  if (count == 0) return S_FALSE;
  return WriteQualityProperties(partView, "validation properties", "assembly validation property",
                                {{"number of children", QORUnicodeString(std::to_string(count))}});
}

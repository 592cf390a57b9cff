#include "QORStepEdge.h"

#include <algorithm>

#include "DXSdai.h"
#include "QORDXError.h"
#include "QORDXTrace.h"
#include "QORIExchangeProperties.h"
#include "QORSTEPExportInterface.h"
#include "QORStepExportHolders.h"
#include "QORStepGeometryCreators.h"
#include "QORStepIdentificationAttributes.h"
#include "QORStepOptions.h"
#include "QORStepTessellatedEntities.h"
#include "QORStepTools.h"
#include "QORStepTopologyCreators.h"
#include "QORStepWriterTools.h"
#include "ZorbTkCompatCtx.h"

namespace {

constexpr int kLevel = 7;

void Trace(const char* text) { GetStepTrace().Put(kLevel, text); }

double Distance2(const double a[3], const double b[3]) {
  const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return x * x + y * y + z * z;
}

// The point of `curve` at parameter t; false when the curve cannot give it.
bool PointAt(const QORIExchangeCurve_var& curve, double t, double p[3]) {
  return curve && SUCCEEDED(curve->Evaluate(0, t, p));
}

// The same-sense flag of the curve-dimension holder, true while CreateInStepBis writes a curve
// that runs along the edge, false again on every way out.
class SameSenseScope {
 public:
  SameSenseScope() : holder_(QORStep2D3DCurve::GetInstance()) {}
  ~SameSenseScope() { Set(false); }
  void Set(bool sameSense) {
    if (holder_) holder_->SetSameSense(sameSense);
  }
  bool IsCurve2D() const { return holder_ && holder_->IsCurve2D(); }

 private:
  QORStep2D3DCurve* holder_;
};

}  // namespace

const QORMetaClass* QORStepEdge::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepEdge", QORStepElement::MetaObject()});
}
const QORMetaClass* QORStepEdge::GetMetaObject() const { return MetaObject(); }

// The factory of the element mapping.
QORIExchangeElement_var CreateQORStepEdge() { return QORStepElement::Make<QORStepEdge>(); }

DXSdaiAppInstance* QORStepEdge::CreateInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) {
  return CreateInStepCommun(element, context);
}

DXSdaiAppInstance* QORStepEdge::CreateInStepSI(QORBaseUnknown_var& element, QORSTEPExportInterface* context, int) {
  return CreateInStepCommun(element, context);
}

DXSdaiAppInstance* QORStepEdge::WriteCurve(const QORBaseUnknown_var& edge, QORIExchangeCurve_var& curve,
                                           QORSTEPExportInterface* context, bool forWire, int reversed) {
  const QORBaseUnknown_var curveElement(curve.Get());
  if (DXSdaiAppInstance* reused = ReusableInstance(curveElement, context)) {
    Trace("Re usable curve\n");
    return reused;
  }
  if (!curve) {
    Trace("SdaiTrimmedCurve=0\n");
    PutResult(edge, kSubElementMissing);
    return nullptr;
  }
  IID type;
  const bool typed = curve->GetTypeIdentifier(type) == S_OK;
  QORIExchangeElement_var writer = ConstructWriter(curveElement, typed ? &type : nullptr);
  QORStepElement* curveWriter = WriterOf(writer);
  if (!curveWriter) {
    Trace("curve Type unknown\n");
    PutResult(edge, kSubElementMissing);
    return nullptr;
  }
  if (forWire) QORStep2D3DCurve::GetInstance()->SetSameSense(reversed == 0);
  QORBaseUnknown_var argument(curveElement);
  DXSdaiAppInstance* instance = curveWriter->CreateInStep(argument, context);
  if (!instance) {
    Trace("SdaiTrimmedCurve=0\n");
    PutResult(edge, kSubElementMissing);
    return nullptr;
  }
  // A curve writer that trims answers the trimmed curve; the edge lies on its basis.
  if (instance->IsKindOf("TRIMMED_CURVE")) instance = curveWriter->GetSdaiInstance();
  if (!instance) {
    Trace("Underlinked Sdai Curve not Created ...\n");
    PutResult(edge, kSubElementMissing);
  }
  return instance;
}

DXSdaiAppInstance* QORStepEdge::WriteVertex(const QORBaseUnknown_var& edge, const QORIExchangeVertex_var& vertex,
                                            QORSTEPExportInterface* context, const char* which) {
  const QORBaseUnknown_var vertexElement(vertex.Get());
  if (DXSdaiAppInstance* reused = ReusableInstance(vertexElement, context)) {
    GetStepTrace().Print(kLevel, "Re usable vertex %s\n", which);
    return reused;
  }
  QORIExchangeElement_var writer = ConstructWriter(vertexElement, &QORIExchangeVertex::kIID);
  QORStepElement* vertexWriter = WriterOf(writer);
  DXSdaiAppInstance* instance = nullptr;
  if (!vertexWriter) {
    GetStepTrace().Print(kLevel, "vertex %s Type unknown\n", which);
  } else {
    QORBaseUnknown_var argument(vertexElement);
    instance = vertexWriter->CreateInStep(argument, context);
    if (!instance) GetStepTrace().Print(kLevel, "<E> Sdai vertex %s not Created ...\n", which);
  }
  if (!instance) PutResult(edge, kSubElementMissing);
  return instance;
}

DXSdaiAppInstance* QORStepEdge::CreateInStepCommun(QORBaseUnknown_var& element, QORSTEPExportInterface* context) {
  try {
    Trace("-xxxxx- begin QORStepEdge::CreateInStep\n");
    ZorbTkCompatCtx scope;
    _Instance = nullptr;
    const QORIExchangeEdge_var edge(element);
    const QORIExchangeProperty_var property(element);
    if (!edge) return QORStepWriterTools::Refuse(*this, element, kNotWritten, kLevel, "No Exchanged Edge\n");
    if (!property) return QORStepWriterTools::Refuse(*this, element, kNotWritten, kLevel, "No Exchanged Property\n");
    if (!context) return nullptr;
    DXSdaiModel* model = context->GetSdaiModel();
    if (!model)
      return QORStepWriterTools::Refuse(*this, element, kNotWritten, kLevel,
                                        "SdaiModel associated to the STEP Interface retrieved NULL \n");
    const bool tessellated = QORStepWriterTools::IsPolyhedral(element);

    Trace("QORStepEdge : Begining creation of the underlinked curves\n");
    QORIExchangeCurve_var curve;
    edge->GetCurve(curve);
    DXSdaiAppInstance* geometry = WriteCurve(element, curve, context, false, 0);
    if (!geometry) return nullptr;
    Trace("QORStepEdge : End creation of the underlinked curves\n");

    Trace("QORStepEdge : Begining creation of the bounding vertices\n");
    QORIExchangeVertex_var startVertex, endVertex;
    edge->GetStartVertex(startVertex);
    edge->GetEndVertex(endVertex);
    DXSdaiAppInstance* start = WriteVertex(element, startVertex, context, "deb");
    if (!start) return nullptr;
    DXSdaiAppInstance* end = WriteVertex(element, endVertex, context, "end");
    if (!end) return nullptr;
    Trace("QORStepEdge : End creation of the bounding vertices\n");

    int reversed = 0;
    edge->GetReversed(reversed);
    const QORUnicodeString name = QORStepWriterTools::ElementName(element);
    _Instance = tessellated ? CreateSdaiTessellatedEdgeCurve(model, name, geometry, reversed == 0, start, end)
                            : CreateSdaiEdgeCurve(model, name, geometry, reversed, start, end);
    if (!_Instance) {
      Trace("<E> Sdai Edge not Created ...\n");
      PutResult(element, kNotWritten);
      return nullptr;
    }
    PutResult(element, kWritten);
    QORStepWriterTools::LinkAndRegister(model, _Instance, element);
    CreateUUIDAttributeFromIdProperty(model, "Edge", QORIExchangeIdProperty_var(element), _Instance);
    Trace("-xxxxx- end QORStepEdge::CreateInStep\n");
    return _Instance;
  } catch (QORDXError& error) {
    Trace("<E> Error in QORStepEdge::CreateInStep\n");
    _Instance = nullptr;
    PutResult(element, kNotWritten);
    error.SetLocation("STEPPart42Export.m/src/QORStepEdge", 0);
    throw;
  }
}

DXSdaiAppInstance* QORStepEdge::CreateInStepBis(QORBaseUnknown_var& element, QORSTEPExportInterface* context, int) {
  SameSenseScope sameSense;
  try {
    Trace("-xxxxx- begin QORStepEdge::CreateInStepBis\n");
    ZorbTkCompatCtx scope;
    _Instance = nullptr;
    const QORIExchangeEdge_var edge(element);
    const QORIExchangeProperty_var property(element);
    if (!property) return QORStepWriterTools::Refuse(*this, element, kNotWritten, kLevel, "No Exchanged Property\n");
    QORUnicodeString name;
    property->GetName(name);
    if (!edge) return QORStepWriterTools::Refuse(*this, element, kNotWritten, kLevel, "No Exchanged Edge\n");
    if (!context) return nullptr;
    DXSdaiModel* model = context->GetSdaiModel();
    if (!model)
      return QORStepWriterTools::Refuse(*this, element, kNotWritten, kLevel,
                                        "SdaiModel associated to the STEP Interface retrieved NULL \n");

    int reversed = 0;
    edge->GetReversed(reversed);
    QORIExchangeCurve_var curve;
    edge->GetCurve(curve);
    DXSdaiAppInstance* geometry = WriteCurve(element, curve, context, true, reversed);
    sameSense.Set(false);
    if (!geometry) return nullptr;

    // An IFC curve writer bounds the curve itself.
    if (geometry->IsKindOf("IFCBOUNDEDCURVE")) {
      _Instance = geometry;
      Trace("-xxxxx- end QORStepEdge::CreateInStepBis\n");
      return _Instance;
    }

    // The trimming points are the edge's ends: its vertices, or where it starts and ends on its
    // curve when it lacks one. An end within the tolerance of an end of the curve takes that end,
    // so that a trim the reader matches against the curve lands on it.
    double first = 0.0, second = 0.0;
    const bool ranged = SUCCEEDED(edge->GetParameterRange(first, second));
    double startPoint[3] = {0, 0, 0}, endPoint[3] = {0, 0, 0};
    QORIExchangeVertex_var startVertex, endVertex;
    edge->GetStartVertex(startVertex);
    edge->GetEndVertex(endVertex);
    const bool hasStart = (startVertex && SUCCEEDED(startVertex->GetPoint(startPoint))) ||
                          (ranged && PointAt(curve, reversed ? second : first, startPoint));
    const bool hasEnd = (endVertex && SUCCEEDED(endVertex->GetPoint(endPoint))) ||
                        (ranged && PointAt(curve, reversed ? first : second, endPoint));
    if (!hasStart || !hasEnd) {
      Trace("<E> QORStepEdge: no end of the edge to trim its curve by\n");
      PutResult(element, kSubElementMissing);
      return nullptr;
    }
    double low = 0.0, high = 0.0, p1[3], p2[3];
    if (curve && SUCCEEDED(curve->GetParameterRange(low, high)) && PointAt(curve, low, p1) &&
        PointAt(curve, high, p2)) {
      double tolerance = 0.001;
      if (const QORStepOptions* options = QORStepTools::GetStepOptions()) options->GetTolerance(tolerance);
      const double t2 = tolerance * tolerance;
      for (double* point : {startPoint, endPoint}) {
        if (Distance2(point, p1) <= t2)
          std::copy(p1, p1 + 3, point);
        else if (Distance2(point, p2) <= t2)
          std::copy(p2, p2 + 3, point);
      }
    }

    bool sense = reversed == 0;
    if (QORStepTools::IsIFC2X3Requested() && !sense && QORIExchangeLine_var(curve)) sense = true;
    const bool flat = QORStepTools::IsIFC2X3Requested() && sameSense.IsCurve2D();
    DXSdaiAppInstance* trim1 = flat ? CreateSdaiCartesianPoint2D(model, "Limit", startPoint)
                                    : CreateSdaiCartesianPoint(model, "Limit", startPoint);
    DXSdaiAppInstance* trim2 = flat ? CreateSdaiCartesianPoint2D(model, "Limit", endPoint)
                                    : CreateSdaiCartesianPoint(model, "Limit", endPoint);
    if (trim1 && trim2) _Instance = CreateSdaiTrimmedCurve(model, name, geometry, trim1, trim2, sense ? 1 : 0);
    if (!_Instance) {
      Trace("<E> QORStepEdge: Sdai Trimmed Curve not Created ...\n");
      PutResult(element, kNotWritten);
      return nullptr;
    }
    QORStepWriterTools::LinkAndRegister(model, _Instance, element);
    Trace("-xxxxx- end QORStepEdge::CreateInStepBis\n");
    return _Instance;
  } catch (QORDXError& error) {
    Trace("<E> Error in QORStepEdge::CreateInStepBis\n");
    sameSense.Set(false);
    _Instance = nullptr;
    PutResult(element, kNotWritten);
    error.SetLocation("STEPPart42Export.m/src/QORStepEdge", 0);
    throw;
  }
}

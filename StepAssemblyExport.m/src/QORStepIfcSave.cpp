// The save of IFC output: one file, whatever the assembly mode, holding the IFC project
// structure (QORStepIfcProject) around the geometry of every representation, which the
// representation output documents write into the items aggregate of their product.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "QORDXError.h"
#include "QORDXTrace.h"
#include "QOREStepExportServices.h"
#include "QORIExchangeRepresentationKinds.h"
#include "QORSTEPOutputDocGeo.h"
#include "QORSTEPProductExp.h"
#include "QORStepIfcProject.h"
#include "QORStepTools.h"

namespace {

struct Placed {
  QORISTEPProductExp_var product;
  QORMathTransformation placement;
  std::string path;       // the positions of the instances from the root, "3.1"
  QORUnicodeString tag;   // the identifier of the last instance
};

}  // namespace

HRESULT QOREStepExportServices::SaveIfcProject() {
  BuildUniqueProductNames();
  QORStepIfcProject project(_RootModel);
  QORUnicodeString name;
  if (_RootProduct) name = UniqueName(_RootProduct);
  // Whatever tells this design from another: its root's name, else the output's.
  const QORUnicodeString key = name.IsEmpty() ? QORDXFileSystem::GetFileName(_OutputPath) : name;
  if (!project.Begin(name, key.ToUTF8())) {
    Fail(E_FAIL, _RootFileName, "the IFC project could not be written");
    return _Failure;
  }

  for (const QORBaseUnknown_var& representation : _Representations) {
    if (Stopped()) break;
    QORISTEPGeoRepExp_var record(representation.Get());
    ExportIfcGeometry(record, project);
    ProgressStep();
  }

  // Every placement of every product, from the roots down; a product with geometry that nothing
  // places is placed at the origin.
  std::unordered_map<const void*, std::vector<std::pair<int, QORISTEPInstPrdExp_var>>> placedBy;
  std::unordered_map<const void*, bool> isPlaced;
  for (int i = 1; i <= _Instances.Size(); ++i) {
    QORISTEPInstPrdExp_var occurrence(_Instances[i].Get());
    QORISTEPProductExp_var father, child;
    if (occurrence->GetFather(father) != S_OK || occurrence->GetChild(child) != S_OK || !father || !child) continue;
    placedBy[Identity(father.Get())].emplace_back(i, occurrence);
    isPlaced[Identity(child.Get())] = true;
  }
  std::vector<Placed> stack;
  for (const QORBaseUnknown_var& product : _Products) {
    QORISTEPProductExp_var record(product.Get());
    unsigned char root = 0;
    record->GetIsRoot(root);
    if (root || !isPlaced.contains(Identity(record.Get()))) stack.push_back({record, {}, {}, {}});
  }
  std::reverse(stack.begin(), stack.end());
  std::vector<QORStepIfcProject::Occurrence> occurrences;
  // A structure deeper than this is a cycle the host let through: it ends there.
  constexpr std::size_t kDeepest = 256;
  while (!stack.empty() && !Stopped()) {
    Placed placed = std::move(stack.back());
    stack.pop_back();
    const void* self = Identity(placed.product.Get());
    QORIExchangeProduct_var host;
    placed.product->GetInputProd(host);
    QORUnicodeString identifier, version, productName, description, nomenclature;
    int source = 2;
    if (host) host->GetProductInformation(identifier, version, productName, description, nomenclature, source);
    const QORUnicodeString unique = UniqueName(placed.product);
    QORStepIfcProject::Occurrence o;
    o.product = self;
    o.placement = placed.placement;
    o.key = unique.ToUTF8() + "@" + placed.path;
    o.name = productName.IsEmpty() ? unique : productName;
    o.description = description;
    o.tag = placed.tag.IsEmpty() ? unique : placed.tag;
    occurrences.push_back(std::move(o));

    const auto children = placedBy.find(self);
    if (children == placedBy.end() || std::count(placed.path.begin(), placed.path.end(), '.') >= long(kDeepest))
      continue;
    for (auto it = children->second.rbegin(); it != children->second.rend(); ++it) {
      QORISTEPProductExp_var child;
      it->second->GetChild(child);
      QORIExchangeProductInstance_var instance;
      it->second->GetInputInst(instance);
      QORMathTransformation local;
      QORUnicodeString tag, instanceName;
      if (instance) {
        double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        double translation[3] = {0, 0, 0};
        instance->GetPosition(matrix, translation);
        local = QORMathTransformation(QORMath3x3Matrix(matrix),
                                      QORMathVector(translation[0], translation[1], translation[2]));
        instance->GetInstanceName(tag, instanceName);
      }
      std::string path = placed.path.empty() ? std::to_string(it->first) : placed.path + "." + std::to_string(it->first);
      stack.push_back({child, placed.placement * local, std::move(path), tag});
    }
  }
  project.WriteElements(occurrences);
  for (int i = 0; i < _Products.Size(); ++i) ProgressStep();
  return _Failure;
}

void QOREStepExportServices::ExportIfcGeometry(QORISTEPGeoRepExp_var& representation, QORStepIfcProject& project) {
  QORIExchangeInputDocument_var document;
  representation->GetInputDoc(document);
  if (!document) return;
  document->Load(QORUnicodeString());
  QORISTEPProductExp_var product;
  representation->GetFatherPrd(product);
  if (!product) {
    // Geometry without a product structure: a product of its own, named after the representation.
    QORIExchangeRepresentation_var shape;
    QORUnicodeString name;
    if (document->GetRepresentation(kQORBoundaryRepresentation, shape) == S_OK && shape) shape->GetName(name);
    auto* made = new QORSTEPProductExp(_RootLink, 0);
    product = QORISTEPProductExp_var::Adopt(made);
    made->SetThereIsGeo(1);
    made->SetThereIsOneVisibleInstance(1);
    made->SetIsRoot(1);
    AppendProduct(product);
    ++_NbProducts;
    if (int(_UniqueNames.size()) == _Products.Size() - 1) _UniqueNames.push_back(name);
    representation->SetFatherPrd(product);
  }
  QORVar<QORSTEPOutputDocGeo> output = QORMake<QORSTEPOutputDocGeo>(product);
  if (output->InitializeWithModel(_RootModel, project.BodyItems(Identity(product.Get()))) == S_OK) {
    const QORListValQORUnicodeString noOptions;
    if (output->SetConversionOptions(noOptions, noOptions) == S_OK) output->Import(document);
    output->SaveAs(nullptr);
  }
  document->Close();
}

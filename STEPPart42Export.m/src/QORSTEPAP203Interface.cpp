#include "QORSTEPAP203Interface.h"

#include "DXSdai.h"
#include "QORDXTrace.h"
#include "QORSTEPExportInterface.h"
#include "QORSdaiCreatorHelper.h"
#include "QORStepElementMapping.h"
#include "QORStepTools.h"
#include "QORTie.h"

namespace {

constexpr const char* kSeparator = "--------------------------------------------------------------------------------\n";

// Makes the builder on first use; true when this call made it.
template <class Builder, class... Args>
bool Ensure(std::unique_ptr<Builder>& builder, Args&&... args) {
  if (builder) return false;
  builder = std::make_unique<Builder>(std::forward<Args>(args)...);
  return true;
}

// Relates a conformance-class representation to the product's shape representation.
void RelateToProduct(QORSTEPExportInterface* context, const QORStepAP203ShapeRep& builder) {
  DXSdaiAppInstance* productShape = context->GetSdaiShapeRep();
  DXSdaiAppInstance* representation = builder.GetRepresentation();
  if (!productShape || !representation) return;
  QORSdaiCreatorHelper relationship(context->GetSdaiModel(), "SHAPE_REPRESENTATION_RELATIONSHIP");
  if (!relationship.Definition()) return;
  GetStepTrace().Put(2, "Entity Retrieved\n");
  if (!relationship) return;
  GetStepTrace().Put(2, "Instance created\n");
  const bool asSelect = QORStepTools::IsAP242Requested();
  relationship.String("NAME", " ")
      .String("DESCRIPTION", " ")
      .EntityOrSelect("REP_1", productShape, asSelect)
      .EntityOrSelect("REP_2", representation, asSelect);
  GetStepTrace().Put(2, "Attributes valuated\n");
}

}  // namespace

QORSTEPAP203Interface::QORSTEPAP203Interface() {
  GetStepTrace().Put(2, "QORStepAP203 INTERFACE :: Default constructor\n");
}
QORSTEPAP203Interface::~QORSTEPAP203Interface() { GetStepTrace().Put(2, "QORStepAP203 INTERFACE :: Destructor\n"); }

const QORMetaClass* QORSTEPAP203Interface::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORSTEPAP203Interface", QORExtensionAdapter::MetaObject(), "QORSTEPEnvironnement",
                   QORMetaKind::DataExtension});
}
const QORMetaClass* QORSTEPAP203Interface::GetMetaObject() const { return MetaObject(); }
QORBaseUnknown* QORSTEPAP203Interface::CreateComponent() { return new QORSTEPAP203Interface; }

QORBaseUnknown* CreateTIEQORISTEPAPInterfaceQORSTEPAP203Interface(QORBaseUnknown* impl) {
  return QORCreateTIE<QORISTEPAPInterface, QORSTEPAP203Interface>(impl);
}

HRESULT QORSTEPAP203Interface::InitializeAPMapping(QORExchangeMapping* mapping) {
  GetStepTrace().Put(2, "QORStepAP203 INTERFACE :: InitializeAPMapping\n");
  InitializeP42Mapping(mapping);
  GetStepTrace().Put(2, "End QORStepAP203 INTERFACE :: InitializeAPMapping\n");
  return S_OK;
}

void QORSTEPAP203Interface::_SearchOrCreateAP203Rep(QORSTEPExportInterface* context, DXSdaiAppInstance* item,
                                                    const QORUnicodeString& representationName) {
  QORDXTrace& trace = GetStepTrace();
  trace.Put(2, "Start QORStepAP203 INTERFACE :: _SearchOrCreateAP203Rep\n");
  trace.Put(2, kSeparator);
  // Nothing is made for nothing to file: a representation made here would stay empty.
  if (!context || !context->GetSdaiModel() || representationName.IsEmpty() || !item) return;
  DXSdaiModel* model = context->GetSdaiModel();
  DXSdaiAppInstance* representationContext = context->GetSdaiContext();
  const std::string_view name = representationName.View();
  const bool ap203 = QORStepTools::IsAP203Requested();
  const char first = name.front();
  const bool wireframeName = name.size() >= 23 && name[22] == 'W';

  QORStepAP203ShapeRep* made = nullptr;  // a builder this call made, to relate to the product
  if (first == 'F') {
    if (Ensure(_FacetedBrep, model, representationContext, QORStepAP203BrepSR::kFaceted)) made = _FacetedBrep.get();
    _FacetedBrep->AddElement(item);
  } else if (first == 'C' || ((first == 'G' || first == 'S') && wireframeName)) {
    Ensure(_SupplementalGeometry, model, representationContext, context->GetSdaiShapeRep());
    _SupplementalGeometry->AddElement(item);
  } else if (!ap203 && (first == 'A' || first == 'M' || first == 'G' || first == 'S' || first == 'E')) {
    Ensure(_ShapeRep, context);
    _ShapeRep->AddElement(item, first == 'E'   ? QORStepAP203SR::kWireframe
                                : first == 'G' || first == 'S' ? QORStepAP203SR::kGeometricSet
                                                               : QORStepAP203SR::kItems);
  } else if (first == 'A') {
    if (Ensure(_AdvancedBrep, model, representationContext, QORStepAP203BrepSR::kAdvanced)) made = _AdvancedBrep.get();
    _AdvancedBrep->AddElement(item);
  } else if (first == 'E') {
    if (Ensure(_EdgeBasedWireframe, model, representationContext)) made = _EdgeBasedWireframe.get();
    _EdgeBasedWireframe->AddElement(item);
  } else if (first == 'G' || first == 'S') {
    if (Ensure(_GeometricallyBoundedSurface, model, representationContext)) made = _GeometricallyBoundedSurface.get();
    _GeometricallyBoundedSurface->AddElement(item);
  } else if (first == 'M') {
    if (Ensure(_ManifoldSurface, model, representationContext)) made = _ManifoldSurface.get();
    _ManifoldSurface->AddElement(item);
  } else {
    trace.Put(2, "<E> NO correspondant Shape Rep found\n");
  }
  if (made) RelateToProduct(context, *made);
  trace.Put(2, "End QORStepAP203 INTERFACE :: _SearchOrCreateAP203Rep\n");
  trace.Put(2, kSeparator);
}

DXSdaiAppInstance* QORSTEPAP203Interface::_SearchAP203Rep(QORSTEPExportInterface* context,
                                                          const QORUnicodeString& representationName) {
  if (!context || !context->GetSdaiModel() || representationName.IsEmpty()) return nullptr;
  const auto of = [](const auto& builder) -> DXSdaiAppInstance* {
    return builder ? builder->GetRepresentation() : nullptr;
  };
  const bool ap203 = QORStepTools::IsAP203Requested();
  switch (representationName.View().front()) {
    case 'A':
      return ap203 ? of(_AdvancedBrep) : of(_ShapeRep);
    case 'E':
      return ap203 ? of(_EdgeBasedWireframe) : of(_ShapeRep);
    case 'G':
      return ap203 ? of(_GeometricallyBoundedSurface) : of(_ShapeRep);
    case 'M':
      return ap203 ? of(_ManifoldSurface) : of(_ShapeRep);
    case 'C':
      return of(_SupplementalGeometry);
    case 'F':
      return of(_FacetedBrep);
    default:
      return nullptr;
  }
}

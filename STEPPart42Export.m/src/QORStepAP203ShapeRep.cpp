#include "QORStepAP203ShapeRep.h"

#include "DXSdai.h"
#include "QORDXTrace.h"
#include "QORSTEPExportInterface.h"
#include "QORSdaiCreatorHelper.h"
#include "QORStepLayer.h"
#include "QORStepShapeCreators.h"
#include "QORStepTools.h"

namespace {

constexpr const char* kRule = "------------------------------------------------------------------------------\n";

void Trace(const char* text) { GetStepTrace().Put(2, text); }
void Banner(const char* first, const char* second = nullptr) {
  Trace(kRule);
  Trace(first);
  if (second) Trace(second);
  Trace(kRule);
}
void Line(const char* text) {
  Trace(text);
  Trace(kRule);
}

// A representation NAME "NONE" in the context with a new empty ITEMS aggregate; null when the
// model lacks the entity.
DXSdaiAppInstance* MakeRepresentation(DXSdaiModel* model, const char* entity, DXSdaiAppInstance* context,
                                      DXSdaiAggrInstance*& items) {
  QORSdaiCreatorHelper representation(model, entity);
  representation.String("NAME", "NONE").Entity("CONTEXT_OF_ITEMS", context).Aggregate("ITEMS", items);
  return representation.Instance();
}

// An item NAME "NONE" with a new empty aggregate `attr`, appended to `items`.
DXSdaiAggrInstance* MakeSet(DXSdaiModel* model, const char* entity, const char* attr, DXSdaiAggrInstance* items) {
  QORSdaiCreatorHelper set(model, entity);
  DXSdaiAggrInstance* members = nullptr;
  set.String("NAME", "NONE").Aggregate(attr, members);
  if (set && items) items->AddMember(set.Instance());
  if (set && QORStepTools::IsColorsLayersRequested() && std::string_view(entity) == "GEOMETRIC_SET") {
    DXSdaiAppInstance* geometricSet = set.Instance();
    QORStepLayer::StoreGBSSR(geometricSet);
  }
  return members;
}

void Append(DXSdaiAggrInstance* aggregate, DXSdaiAppInstance* item) {
  if (aggregate && item) aggregate->AddMember(item);
}

// A geometric set holds points, curves and surfaces: a vertex filed with the geometry goes in as
// its point.
DXSdaiAppInstance* GeometricSetMember(DXSdaiAppInstance* item) {
  if (item && item->IsKindOf("VERTEX_POINT")) return item->GetAttr("VERTEX_GEOMETRY").GetInstance();
  return item;
}

}  // namespace

void QORStepAP203ShapeRep::AddElement(DXSdaiAppInstance*) {}

const QORStepAP203BrepSR::Kind QORStepAP203BrepSR::kAdvanced{
    "ADVANCED_BREP_SHAPE_REPRESENTATION",
    nullptr,
    "Debut - Creation d'une ShapeRep de type Advanced_Brep_Shape_Rep (ABSR)\n",
    "Fin - Creation d'une ShapeRep de type Advanced_Brep_Shape_Rep (ABSR)\n",
    "        pour les MANIFOLD SOLID BREP\n",
    "<E> QORStepAP203ABSR: _BrepSetElements non cree\n",
    "QORStepAP203 ABSR :: Destructor (MANIFOLD SOLID BREP)\n",
    "Ajout d'un element dans la ShapeRep de type ABSR (MANIFOLD SOLID BREP)\n"};

const QORStepAP203BrepSR::Kind QORStepAP203BrepSR::kFaceted{
    "FACETED_BREP_SHAPE_REPRESENTATION",
    "FACETED_BREP",
    "Debut - Creation d'une ShapeRep de type Faceted_Brep_Shape_Rep (FBSR)\n",
    "Fin - Creation d'une ShapeRep de type Faceted_Brep_Shape_Rep (FBSR)\n",
    "        pour les FACETED BREP\n",
    "<E> QORStepAP203FBSR: _Items non cree\n",
    "QORStepAP203 FBSR :: Destructor (FACETED BREP)\n",
    "Ajout d'un element dans la ShapeRep de type FBSR (FACETED BREP)\n"};

QORStepAP203BrepSR::QORStepAP203BrepSR(DXSdaiModel* model, DXSdaiAppInstance* context, const Kind& kind)
    : _Kind(kind) {
  Banner(_Kind.start, _Kind.banner);
  _Representation = MakeRepresentation(model, _Kind.entity, context, _Items);
  if (!_Representation) return;
  if (!_Items) Trace(_Kind.missing);
  Banner(_Kind.end, _Kind.banner);
}
QORStepAP203BrepSR::~QORStepAP203BrepSR() { Trace(_Kind.destructor); }
void QORStepAP203BrepSR::AddElement(DXSdaiAppInstance* item) {
  Line(_Kind.adding);
  if (item && (!_Kind.admits || item->IsKindOf(_Kind.admits))) Append(_Items, item);
}

QORStepAP203EBWSR::QORStepAP203EBWSR(DXSdaiModel* model, DXSdaiAppInstance* context) {
  Banner("Debut - Creation d'une ShapeRep de type Edge Based Wireframe Shape Rep (EBWSR)\n",
         "        pour les EDGE CURVE non utilisees\n");
  DXSdaiAggrInstance* items = nullptr;
  _Representation = MakeRepresentation(model, "EDGE_BASED_WIREFRAME_SHAPE_REPRESENTATION", context, items);
  if (!_Representation) return;
  _EdgeCurveSetElements = MakeSet(model, "EDGE_BASED_WIREFRAME_MODEL", "EBWM_BOUNDARY", items);
  if (!_EdgeCurveSetElements) Trace("<E> QORStepAP203EBWSR: _EdgeCurveSetElements non cree\n");
  Banner("Fin - Creation d'une ShapeRep de type Edge Based Wireframe Shape Rep (EBWSR)\n",
         "        pour les EDGE CURVE non utilisees\n");
}
QORStepAP203EBWSR::~QORStepAP203EBWSR() { Trace("QORStepAP203 EBWSR :: Destructor (NOT USED EDGE CURVE)\n"); }
void QORStepAP203EBWSR::AddElement(DXSdaiAppInstance* item) {
  Line("Ajout d'un element dans la ShapeRep de type EBWSR (NOT USED EDGE CURVE)\n");
  Append(_EdgeCurveSetElements, item);
}

QORStepAP203GBSSR::QORStepAP203GBSSR(DXSdaiModel* model, DXSdaiAppInstance* context) {
  Banner("Debut - Creation d'une ShapeRep de type Geometrically Bounded Surface Shape Rep (GBSSR)\n",
         "        pour la Geometrie non utilisee par de la topologie\n");
  DXSdaiAggrInstance* items = nullptr;
  _Representation = MakeRepresentation(model, "GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION", context, items);
  if (!_Representation) return;
  _GeomSetElements = MakeSet(model, "GEOMETRIC_SET", "ELEMENTS", items);
  if (!_GeomSetElements) Trace("<E> QORStepAP203GBSSR: _GeomSetElements non cree\n");
  Banner("Fin - Creation d'une ShapeRep de type Geometrically Bounded Surface Shape Rep (GBSSR)\n",
         "        pour la Geometrie non utilisee par de la topologie\n");
}
QORStepAP203GBSSR::~QORStepAP203GBSSR() {
  Trace("QORStepAP203 GBSSR :: Destructor (GEOMETRICALLY BOUNDED SURFACE)\n");
}
void QORStepAP203GBSSR::AddElement(DXSdaiAppInstance* item) {
  Line("Ajout d'un element dans la ShapeRep de type GBSSR (NOT USED GEOMETRY)\n");
  Append(_GeomSetElements, GeometricSetMember(item));
}

QORStepAP203MSSR::QORStepAP203MSSR(DXSdaiModel* model, DXSdaiAppInstance* context) {
  Banner("Debut - Creation d'une ShapeRep de type Manifold Surface Shape Rep (MSSR)\n",
         "        pour les OPEN SHELL non utilisees\n");
  _Representation = MakeRepresentation(model, "MANIFOLD_SURFACE_SHAPE_REPRESENTATION", context, _Items);
  if (!_Representation) return;
  Banner("Fin - Creation d'une ShapeRep de type Manifold Surface Shape Rep (MSSR)\n",
         "        pour les OPEN SHELL non utilisees\n");
}
QORStepAP203MSSR::~QORStepAP203MSSR() { Trace("QORStepAP203 MSSR :: Destructor (OPEN SHELL)\n"); }
void QORStepAP203MSSR::AddElement(DXSdaiAppInstance* item) {
  Line("Ajout d'un element dans la ShapeRep de type MSSR (OPEN SHELL)\n");
  // The representation holds shell-based surface models only.
  if (item && item->IsKindOf("SHELL_BASED_SURFACE_MODEL")) Append(_Items, item);
}

QORStepAP203SupplementalGeometrySR::QORStepAP203SupplementalGeometrySR(DXSdaiModel* model,
                                                                       DXSdaiAppInstance* context,
                                                                       DXSdaiAppInstance* productShape) {
  _Representation = CreateSdaiConstructiveGeometryRepresentation(model, "supplemental geometry", context, _Items);
  if (_Representation)
    CreateSdaiConstructiveGeometryRelationship(model, "supplemental geometry", QORUnicodeString(), productShape,
                                               _Representation);
}
void QORStepAP203SupplementalGeometrySR::AddElement(DXSdaiAppInstance* item) { Append(_Items, item); }

QORStepAP203SR::QORStepAP203SR(QORSTEPExportInterface* context) : _Context(context) {
  _Representation = context ? context->GetSdaiShapeRep() : nullptr;
  _Items = QORDXSdaiHelper::Instance::GetAggregate(_Representation, "ITEMS");
}

void QORStepAP203SR::AddElement(DXSdaiAppInstance* item, int mode) {
  Line("Ajout d'un element dans la ShapeRep\n");
  // No set without a member: an empty one would be written.
  if (!_Items || !item) return;
  DXSdaiModel* model = _Context ? _Context->GetSdaiModel() : nullptr;
  switch (mode) {
    case kItems:
      Append(_Items, item);
      break;
    case kGeometricSet:
      if (!_GeoSetElements) {
        Trace("Debut - Creation d'un GEOMETRIC_SET pour la Geometrie non utilisee par de la topologie\n");
        _GeoSetElements = MakeSet(model, "GEOMETRIC_SET", "ELEMENTS", _Items);
        if (!_GeoSetElements) {
          Trace("<E> QORStepAP203SR: _geoSet non cree\n");
          return;
        }
        Trace("Fin - Creation d'un GEOMETRIC_SET pour la Geometrie non utilisee par de la topologie\n");
      }
      Append(_GeoSetElements, GeometricSetMember(item));
      break;
    case kWireframe:
      if (!_WireframeBoundary) {
        Trace("Debut - Creation de EDGE_BASED_WIREFRAME_MODEL pour les EDGE CURVE non utilisees\n");
        _WireframeBoundary = MakeSet(model, "EDGE_BASED_WIREFRAME_MODEL", "EBWM_BOUNDARY", _Items);
        if (!_WireframeBoundary) {
          Trace("<E> QORStepAP203SR: _EBWM non cree\n");
          return;
        }
        Trace("Fin - Creation de EDGE_BASED_WIREFRAME_MODEL pour les EDGE CURVE non utilisees\n");
      }
      Append(_WireframeBoundary, item);
      break;
    default:
      break;
  }
}

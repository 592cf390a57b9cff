#include "QORStepToolsGvp.h"

#include "DXSdai.h"
#include "QORDXGvp.h"
#include "QORStepAnnotationCreators.h"
#include "QORStepGeometryCreators.h"
#include "QORStepPropertyCreators.h"
#include "QORStepShapeCreators.h"
#include "QORStepTools.h"

namespace {

constexpr const char* kGvpName = "geometric validation property";
constexpr const char* kAvpName = "assembly validation property";

QORUnicodeString Suffixed(const char* text, const QORUnicodeString& suffix) {
  QORUnicodeString s(text);
  s += suffix;
  return s;
}

// One value as a property of its own: a representation holding `item` in `context`, the
// property of `definition` described by `description`, and the link between the two. Nothing
// without the item (a schema without its entity, AP203's count): a representation needs one.
void WriteOwnProperty(DXSdaiModel*& model, DXSdaiAppInstance* context, DXSdaiAppInstance* definition,
                      const char* propertyName, const char* representationName,
                      const QORUnicodeString& description, DXSdaiAppInstance* item) {
  if (!item) return;
  DXSdaiAppInstance* representation = CreateSdaiRepresentation(model, representationName, item, context);
  DXSdaiAppInstance* property = CreateSdaiPropertyDefinition(model, propertyName, description, definition);
  CreateSdaiPropertyDefinitionRepresentation(model, property, representation);
}

}  // namespace

void QORStepToolsGvp::CreeAvp(DXSdaiModel* model, DXSdaiAppInstance* context, QORUnicodeString& name,
                              DXSdaiAppInstance* countDefinition, int count, DXSdaiAppInstance* centroidDefinition,
                              QORDXGvp& gvp) {
  DXSdaiModel* m = model;
  const QORUnicodeString suffix = Suffixed(" of ", name);

  DXSdaiAppInstance* countItem = QORStepTools::IsAP242Requested()
                                     ? CreateSdaiIntegerRepresentationItem(m, "number of children", count)
                                     : CreateSdaiValueRepresentationItem(m, "number of children", std::int32_t(count));
  WriteOwnProperty(m, context, countDefinition, kAvpName, "number of children",
                   Suffixed("number of children", suffix), countItem);

  double centroid[3] = {0.0, 0.0, 0.0};
  gvp.GetCentroid(centroid);
  DXSdaiAppInstance* point = CreateSdaiCartesianPoint(m, "centre point", centroid);
  WriteOwnProperty(m, context, centroidDefinition, kAvpName, "notional solids centroid",
                   Suffixed("notional solids centroid", suffix), point);
}

DXSdaiAggrInstance* QORStepToolsGvp::CreeGvp(DXSdaiModel* model, DXSdaiAppInstance* context,
                                             DXSdaiAppInstance* definition, QORDXGvp& gvp, QORUnicodeString& name,
                                             int centroidsOnly, int withBox) {
  DXSdaiModel* m = model;
  DXSdaiAppInstance* ctx = context;
  const QORUnicodeString suffix = Suffixed(" of ", name);
  const double volume = gvp.GetVolume(), area = gvp.GetArea(), shellArea = gvp.GetShellArea(),
               length = gvp.GetLength();
  const bool solidCentroid = volume > 0.0 || (area > 0.0 && !QORDXGvp::GVPforIndependentSurfaceUsed);

  // AP242: one property set for all the values of the definition.
  DXSdaiAggrInstance* shared = nullptr;
  if (QORStepTools::IsAP242Requested() && (solidCentroid || shellArea > 0.0 || length > 0.0)) {
    DXSdaiAppInstance* representation = CreateSdaiRepresentation(m, "", ctx, shared);
    DXSdaiAppInstance* property = CreateSdaiPropertyDefinition(m, kGvpName, "", definition);
    CreateSdaiPropertyDefinitionRepresentation(m, property, representation);
  }
  const bool inSet = shared != nullptr;
  auto add = [&](DXSdaiAppInstance* item, const char* representationName) {
    if (inSet)
      shared->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(item));
    else
      WriteOwnProperty(m, ctx, definition, kGvpName, representationName, Suffixed(representationName, suffix), item);
  };
  auto point = [&](const char* pointName, const double xyz[3]) { return CreateSdaiCartesianPoint(m, pointName, xyz); };

  double xyz[3] = {0.0, 0.0, 0.0};
  if (solidCentroid) {
    gvp.GetCentroid(xyz);
    add(point("centre point", xyz), "centroid");
  }
  if (shellArea > 0.0) {
    double shell[3] = {0.0, 0.0, 0.0};
    gvp.GetShellCentroid(shell);
    add(point("surface centre point", shell), "independent surface centroid");
  }
  // A box that is empty, or that lost its finite corners on the way, is never written.
  if (withBox && gvp.IsBoundingBoxValid()) {
    double box[6];
    gvp.GetBoundingBox(box);
    DXSdaiAppInstance* low = point("bounding box corner point", box);
    DXSdaiAppInstance* high = point("bounding box corner point", box + 3);
    DXSdaiAggrInstance* items = shared;
    if (!inSet) {
      DXSdaiAppInstance* representation = CreateSdaiRepresentation(m, "bounding box", ctx, items);
      DXSdaiAppInstance* property = CreateSdaiPropertyDefinition(m, kGvpName, "bounding box", definition);
      CreateSdaiPropertyDefinitionRepresentation(m, property, representation);
    }
    if (items) {
      items->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(low));
      items->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(high));
    }
  }
  if (length > 0.0) {
    double wire[3] = {0.0, 0.0, 0.0};
    gvp.GetWireCentroid(wire);
    add(point("curve centre point", wire), "independent curve centroid");
  }
  if (!centroidsOnly) {
    auto measure = [&](const char* itemName, double value, int kind, const char* representationName) {
      add(CreateSdaiMeasureRepresentationItem(m, ctx, itemName, value, kind), representationName);
    };
    if (volume > 0.0) measure("volume measure", volume, 1, "volume");
    if (area > 0.0) measure("wetted area measure", area, 0, "surface area");
    if (shellArea > 0.0) measure("independent surface area measure", shellArea, 0, "independent surface area");
    if (length > 0.0) measure("curve length measure", length, 2, "independent curve length");
  }
  return shared;
}

DXSdaiAppInstance* QORStepToolsGvp::CreeShapeAspect(DXSdaiModel* model, DXSdaiAppInstance* context,
                                                    DXSdaiAppInstance* productDefinitionShape,
                                                    DXSdaiAppInstance* item, DXSdaiAppInstance* usedRepresentation) {
  DXSdaiModel* m = model;
  DXSdaiAppInstance* aspect = CreateSdaiShapeAspect(m, "", "Solid", productDefinitionShape, 0);
  if (QORStepTools::IsAP242Requested()) {
    if (!usedRepresentation) usedRepresentation = GetShapeRepFromPDS(m, productDefinitionShape);
    CreateSdaiGeometricItemSpecificUsage(m, "", "Solid", aspect, usedRepresentation, item);
  } else {
    DXSdaiAppInstance* property =
        CreateSdaiPropertyDefinition(m, "", "shape for solid data with which properties are associated", aspect);
    DXSdaiAppInstance* representation = CreateSdaiShapeRepresentation(m, "", item, context);
    CreateSdaiShapeDefinitionRepresentation(m, property, representation);
  }
  return aspect;
}

DXSdaiAppInstance* QORStepToolsGvp::GetShapeRepFromPDS(DXSdaiModel*& model,
                                                       DXSdaiAppInstance*& productDefinitionShape) {
  if (!model) return nullptr;
  DXSdaiAppInstance* candidate = nullptr;
  if (DXSdaiAggrInstance* definitions = model->GetEntityExtent("SHAPE_DEFINITION_REPRESENTATION")) {
    DXSdaiIterInstance it(definitions);
    while (it.Next()) {
      DXSdaiAppInstance* sdr = it.GetCurrentInstance();
      if (sdr && sdr->GetAttr("DEFINITION").GetInstance() == productDefinitionShape) {
        candidate = sdr->GetAttr("USED_REPRESENTATION").GetInstance();
        break;
      }
    }
  }
  // A part placed through a plain relationship keeps its geometry in the related representation.
  int counted = 0;
  DXSdaiAppInstance* related = nullptr;
  if (DXSdaiAggrInstance* relationships = model->GetEntityExtent("SHAPE_REPRESENTATION_RELATIONSHIP")) {
    DXSdaiIterInstance it(relationships);
    while (it.Next()) {
      DXSdaiAppInstance* srr = it.GetCurrentInstance();
      if (!srr || srr->GetEntityName() != "SHAPE_REPRESENTATION_RELATIONSHIP") continue;
      // Select values under AP242, references elsewhere: the instance is read the same way.
      DXSdaiAppInstance* rep1 = srr->GetAttr("REP_1").GetInstance();
      DXSdaiAppInstance* rep2 = srr->GetAttr("REP_2").GetInstance();
      if (!rep1 || !rep2 || rep1 != candidate) continue;
      const std::string_view type = rep2->GetEntityName();
      if (type == "GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION" ||
          type == "GEOMETRICALLY_BOUNDED_WIREFRAME_SHAPE_REPRESENTATION")
        continue;
      ++counted;
      related = rep2;
    }
  }
  return counted == 1 ? related : candidate;
}

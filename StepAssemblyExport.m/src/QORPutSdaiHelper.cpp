#include "QORPutSdaiHelper.h"

#include <cstdlib>

#include "DXSdaiModel.h"
#include "QORStepTools.h"
#include "QORTime.h"

namespace {

// The AP203 group: neither AP214, nor AP203 second edition, nor AP242.
bool IsAP203Group() {
  return !QORStepTools::IsAP214Requested() && !QORStepTools::IsAP203Ed2Requested() &&
         !QORStepTools::IsAP242Requested();
}

// Creates an instance of `entity` when the model's schema has it; the IFC family has none of
// these entities, and they are skipped there.
DXSdaiAppInstance* Create(DXSdaiModel* model, const char* entity) {
  if (!model) return nullptr;
  DXSdaiEntityDefinition* def = model->GetEntityDefinition(entity);
  return def ? model->CreateEntityInstance(def) : nullptr;
}

void PutString(DXSdaiAppInstance* inst, const char* attr, const char* text) {
  if (inst) inst->PutAttr(attr, sdaiSTRING, DXSdaiPrimitiveH(DXSdaiString(text)));
}
void PutInstance(DXSdaiAppInstance* inst, const char* attr, DXSdaiAppInstance* value) {
  if (inst && value) inst->PutAttr(attr, sdaiINSTANCE, DXSdaiPrimitiveH(value));
}
void PutInt(DXSdaiAppInstance* inst, const char* attr, int value) {
  if (inst) inst->PutAttr(attr, sdaiINTEGER, DXSdaiPrimitiveH(value));
}

}  // namespace

void PutSdaiApplicationProtocolData(DXSdaiModel*& model, DXSdaiAppInstance*& productContext,
                                    DXSdaiAppInstance*& productDefinitionContext, DXSdaiAppInstance*& designContext,
                                    DXSdaiAppInstance*& applicationContext) {
  const bool ap203Group = IsAP203Group();

  DXSdaiAppInstance* application = Create(model, "APPLICATION_CONTEXT");
  const char* applicationText = "automotive design";
  if (ap203Group)
    applicationText = "configuration controlled 3D design of mechanical parts and assemblies";
  else if (QORStepTools::IsAP242Requested())
    applicationText = "managed model based 3d engineering";
  else if (QORStepTools::IsAP203Ed2Requested())
    applicationText = "configuration controlled 3D design of mechanical parts and assemblies";
  PutString(application, "APPLICATION", applicationText);
  applicationContext = application;

  DXSdaiAppInstance* product = Create(model, ap203Group ? "MECHANICAL_CONTEXT" : "PRODUCT_CONTEXT");
  PutString(product, "NAME", " ");
  PutInstance(product, "FRAME_OF_REFERENCE", application);
  PutString(product, "DISCIPLINE_TYPE", "mechanical");
  productContext = product;

  if (ap203Group) {
    DXSdaiAppInstance* design = Create(model, "DESIGN_CONTEXT");
    PutString(design, "NAME", " ");
    PutInstance(design, "FRAME_OF_REFERENCE", application);
    PutString(design, "LIFE_CYCLE_STAGE", "design");
    designContext = design;
  } else {
    DXSdaiAppInstance* definition = Create(model, "PRODUCT_DEFINITION_CONTEXT");
    PutString(definition, "NAME", "part definition");
    PutInstance(definition, "FRAME_OF_REFERENCE", application);
    PutString(definition, "LIFE_CYCLE_STAGE", " ");
    productDefinitionContext = definition;
  }

  struct ProtocolRow {
    const char* status;
    const char* schema;
    int year;
  };
  ProtocolRow row{"international standard", "config_control_design", 1994};
  if (QORStepTools::IsAP214Ed3Requested())
    row = {"international standard", "automotive_design", 2010};
  else if (QORStepTools::IsAP214Requested())
    row = {"international standard", "automotive_design", 2001};
  else if (QORStepTools::IsAP203Ed2Requested())
    row = {"draft international standard", "configuration_control_3d_design_ed2_mim", 2004};
  else if (QORStepTools::IsAP242Requested())
    row = {"international standard", "ap242_managed_model_based_3d_engineering", 2014};
  else if (QORStepTools::IsAP203ExtRequested())
    row = {"international standard", "ccd_cla_gvp_ast_asd", 1994};

  DXSdaiAppInstance* protocol = Create(model, "APPLICATION_PROTOCOL_DEFINITION");
  PutString(protocol, "STATUS", row.status);
  PutString(protocol, "APPLICATION_INTERPRETED_MODEL_SCHEMA_NAME", row.schema);
  PutInt(protocol, "APPLICATION_PROTOCOL_YEAR", row.year);
  PutInstance(protocol, "APPLICATION", application);
}

void PutSdaiPRPC(DXSdaiModel*& model, int kind, DXSdaiAggrInstance*& partProducts,
                 DXSdaiAggrInstance*& assemblyProducts) {
  const bool ap203Group = IsAP203Group();

  DXSdaiAppInstance* category = Create(model, "PRODUCT_CATEGORY");
  PutString(category, "NAME", "part");
  if (!ap203Group) PutString(category, "DESCRIPTION", "specification");

  DXSdaiAppInstance* related = Create(model, "PRODUCT_RELATED_PRODUCT_CATEGORY");
  PutString(related, "NAME", (kind != 1 && ap203Group) ? "detail" : "part");
  DXSdaiAggrInstance* products = related ? related->CreateAggrInstance("PRODUCTS") : nullptr;
  (kind == 0 ? partProducts : assemblyProducts) = products;

  if (model && model->GetEntityDefinition("PRODUCT_CATEGORY_RELATIONSHIP")) {
    DXSdaiAppInstance* relation = Create(model, "PRODUCT_CATEGORY_RELATIONSHIP");
    PutString(relation, "NAME", " ");
    PutString(relation, "DESCRIPTION", " ");
    PutInstance(relation, "CATEGORY", category);
    PutInstance(relation, "SUB_CATEGORY", related);
  }
}

DXSdaiAppInstance* PutSdaiTimeAndDate(DXSdaiModel*& model) {
  if (!model) return nullptr;
  const QORTime now;

  // HOUR_OFFSET and MINUTE_OFFSET hold magnitudes; the sense says on which side of UTC we are.
  const int offset = now.GetUTCOffsetMinutes();
  DXSdaiAppInstance* zone = Create(model, "COORDINATED_UNIVERSAL_TIME_OFFSET");
  PutInt(zone, "HOUR_OFFSET", std::abs(offset) / 60);
  PutInt(zone, "MINUTE_OFFSET", std::abs(offset) % 60);
  if (zone) zone->PutAttr("SENSE", sdaiENUMERATION, DXSdaiPrimitiveH(QORStepTools::GetSdaiEnum(
                                                         offset < 0 ? "BEHIND" : "AHEAD",
                                                         zone->GetEntityDefinition()->AttrDefinition("SENSE"))));

  DXSdaiAppInstance* date = Create(model, "CALENDAR_DATE");
  PutInt(date, "DAY_COMPONENT", now.GetDay());
  PutInt(date, "MONTH_COMPONENT", now.GetMonth());
  PutInt(date, "YEAR_COMPONENT", now.GetYear());

  DXSdaiAppInstance* time = Create(model, "LOCAL_TIME");
  PutInt(time, "HOUR_COMPONENT", now.GetHour());
  PutInt(time, "MINUTE_COMPONENT", now.GetMinute());
  if (time) time->PutAttr("SECOND_COMPONENT", sdaiREAL, DXSdaiPrimitiveH(double(now.GetSecond())));
  PutInstance(time, "ZONE", zone);

  DXSdaiAppInstance* dateAndTime = Create(model, "DATE_AND_TIME");
  PutInstance(dateAndTime, "DATE_COMPONENT", date);
  PutInstance(dateAndTime, "TIME_COMPONENT", time);
  return dateAndTime;
}

#pragma once
// Fixture of the property, unit, user-attribute and material tests: the creator fixture (models
// per protocol, written and read back by the schema check) and a representation context with
// global units built here by hand, as the writers of a save would have made it.
#include <cstdlib>
#include <string>
#include <vector>

#include "module/creators/CreatorTestSupport.h"
#include "DXSdai.h"
#include "QORDXEnvironmentVariable.h"
#include "module/ScopedEnv.h"

namespace propertytest {

using namespace creatortest;

// An SI unit of the complex entity `entity` named `name`, with `prefix` when not null.
inline DXSdaiAppInstance* HandMadeSiUnit(DXSdaiModel* model, const char* entity, const char* name,
                                         const char* prefix = nullptr) {
  DXSdaiEntityDefinition* def = model->GetEntityDefinition(entity);
  EXPECT_NE(def, nullptr) << entity;
  if (!def) return nullptr;
  DXSdaiAppInstance* unit = model->CreateEntityInstance(def);
  // SI_UNIT declares NAME and PREFIX last.
  const DXSdaiAttrDefinition* nameAttr = nullptr;
  const DXSdaiAttrDefinition* prefixAttr = nullptr;
  for (int i = 0; i < def->GetAttrCount(); ++i) {
    const DXSdaiAttrDefinition* a = def->GetAttr(i);
    if (a->Def().owner && a->Def().owner->name == "SI_UNIT") (a->GetName() == "NAME" ? nameAttr : prefixAttr) = a;
  }
  EXPECT_EQ(unit->PutAttr(nameAttr, sdaiENUMERATION, DXSdaiPrimitiveH(QORStepTools::GetSdaiEnum(name, nameAttr))), S_OK);
  if (prefix) {
    EXPECT_EQ(unit->PutAttr(prefixAttr, sdaiENUMERATION, DXSdaiPrimitiveH(QORStepTools::GetSdaiEnum(prefix, prefixAttr))),
              S_OK);
  }
  return unit;
}

// A geometric context with global units `units` (in that order) and an uncertainty-free setup.
inline DXSdaiAppInstance* HandMadeContext(DXSdaiModel* model, const std::vector<DXSdaiAppInstance*>& units) {
  DXSdaiAppInstance* context = model->CreateEntityInstance(
      "GEOMETRIC_REPRESENTATION_CONTEXT+GLOBAL_UNIT_ASSIGNED_CONTEXT+REPRESENTATION_CONTEXT");
  EXPECT_NE(context, nullptr);
  if (!context) return nullptr;
  EXPECT_EQ(context->PutAttr("CONTEXT_IDENTIFIER", sdaiSTRING, DXSdaiPrimitiveH(DXSdaiString("3D"))), S_OK);
  EXPECT_EQ(context->PutAttr("CONTEXT_TYPE", sdaiSTRING, DXSdaiPrimitiveH(DXSdaiString("design"))), S_OK);
  EXPECT_EQ(context->PutAttr("COORDINATE_SPACE_DIMENSION", sdaiINTEGER, DXSdaiPrimitiveH(3)), S_OK);
  DXSdaiAggrInstance* aggr = context->CreateAggrInstance("UNITS");
  EXPECT_NE(aggr, nullptr);
  for (DXSdaiAppInstance* unit : units) aggr->AddMember(sdaiINSTANCE, DXSdaiPrimitiveH(unit));
  return context;
}

// The usual context: millimetre, radian, steradian.
inline DXSdaiAppInstance* MillimetreContext(DXSdaiModel* model, DXSdaiAppInstance** millimetre = nullptr) {
  DXSdaiAppInstance* mm = HandMadeSiUnit(model, "LENGTH_UNIT+NAMED_UNIT+SI_UNIT", "METRE", "MILLI");
  if (millimetre) *millimetre = mm;
  return HandMadeContext(model, {mm, HandMadeSiUnit(model, "NAMED_UNIT+PLANE_ANGLE_UNIT+SI_UNIT", "RADIAN"),
                                 HandMadeSiUnit(model, "NAMED_UNIT+SI_UNIT+SOLID_ANGLE_UNIT", "STERADIAN")});
}

using testenv::ScopedEnv;

// The written instances of an entity (complex ones including it), rendered.
inline std::vector<std::string> AllWritten(const stepcheck::File& file, std::string_view entity) {
  std::vector<std::string> out;
  for (const stepcheck::Instance* i : file.ByEntity(entity)) out.push_back(Render(*i));
  return out;
}

}  // namespace propertytest

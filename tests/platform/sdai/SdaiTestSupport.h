#pragma once
// Fixture of the SDAI run-time tests: a model in the volatile repository and an error handler
// that fails the test on any error event it was not told to expect.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DXSdai.h"

namespace sdaitest {

inline constexpr const char* kAP214 = "AUTOMOTIVE_DESIGN { 1 0 10303 214 3 1 1 }";
inline constexpr const char* kAP242 = "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF { 1 0 10303 442 1 1 4 }";

// Error events raised so far; the handler appends, tests take what they expect.
inline std::vector<DXSdaiEvent>& Events() {
  static std::vector<DXSdaiEvent> events;
  return events;
}

class SdaiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Events().clear();
    previous_ = DXSdaiErrorEvent::SetErrorHandler([](int id, const char* text) { Events().push_back({id, text}); });
    repo_ = DXSdaiSession::CurrentSession()->OpenVolatileModelRepo("REPO");
    model_ = NewModel(kAP214);
  }
  void TearDown() override {
    for (const DXSdaiEvent& e : Events()) ADD_FAILURE() << "unexpected SDAI error " << e.errorId << ": " << e.text;
    for (DXSdaiModel* m : models_) repo_->DeleteModel(m);
    DXSdaiErrorEvent::SetErrorHandler(previous_);
  }

  DXSdaiModel* NewModel(const char* schema) {
    DXSdaiModel* m = repo_->CreateModel("Name_" + std::to_string(models_.size()), schema, 0);
    if (m) models_.push_back(m);
    return m;
  }

  // Passes when exactly one error event with that identifier was raised since the last call.
  static void ExpectError(int id, const char* what) {
    ASSERT_EQ(Events().size(), 1u) << what << ": expected one error event " << id;
    EXPECT_EQ(Events()[0].errorId, id) << what << ": " << Events()[0].text;
    Events().clear();
  }

  DXSdaiAppInstance* New(const char* entity, DXSdaiModel* m = nullptr) {
    DXSdaiAppInstance* i = (m ? m : model_)->CreateEntityInstance(entity);
    EXPECT_NE(i, nullptr) << entity;
    return i;
  }
  DXSdaiAppInstance* Point(double x, double y, double z, DXSdaiModel* m = nullptr) {
    DXSdaiAppInstance* p = New("CARTESIAN_POINT", m);
    EXPECT_EQ(p->PutAttr("NAME", sdaiSTRING, DXSdaiString("")), S_OK);
    DXSdaiAggrInstance* c = p->CreateAggrInstance("COORDINATES");
    for (double v : {x, y, z}) EXPECT_EQ(c->AddMember(v), S_OK);
    return p;
  }

  DXSdaiErrorEvent::Handler previous_;
  DXSdaiRepo* repo_ = nullptr;
  DXSdaiModel* model_ = nullptr;
  std::vector<DXSdaiModel*> models_;
};

// A value holder as text, for comparisons: "$", "7", "2.5", ".T.", "'text'", ".ITEM.", "#3",
// "(a,b)", "TYPE(v)" for select values put under a named type.
inline std::string Render(const DXSdaiPrimitiveH& v) {
  if (v.IsSelect() && v.GetUnderlyingTypeDef())
    return std::string(v.GetUnderlyingTypeDef()->name) + "(" + Render(v.Inner()) + ")";
  char text[64];
  switch (v.GetValueType()) {
    case sdaiINTEGER: return std::to_string(v.GetInteger());
    case sdaiREAL: std::snprintf(text, sizeof text, "%.17g", v.GetReal()); return text;
    case sdaiBOOLEAN:
    case sdaiLOGICAL: {
      const DXSdaiLogical l = v.GetLogical();
      return l == THEsdaiTRUE ? ".T." : l == THEsdaiFALSE ? ".F." : ".U.";
    }
    case sdaiSTRING: return "'" + std::string(v.GetString().View()) + "'";
    case sdaiENUMERATION: return "." + std::string(v.GetEnum().GetName()) + ".";
    case sdaiINSTANCE: return "#" + std::to_string(v.GetInstance()->GetInstanceId());
    case sdaiAGGR: {
      std::string s = "(";
      DXSdaiAggrInstance* a = v.GetAggregate();
      for (int i = 1; i <= a->GetMemberCount(); ++i) s += (i > 1 ? "," : "") + Render(a->GetMember(i));
      return s + ")";
    }
    default: return "$";
  }
}

// Every attribute of an instance, rendered in parameter order.
inline std::string RenderAll(const DXSdaiAppInstance* inst) {
  std::string s;
  const DXSdaiEntityDefinition* e = inst->GetEntityDefinition();
  for (int i = 0; i < e->GetAttrCount(); ++i) s += (i ? "," : "") + Render(inst->GetAttr(e->GetAttr(i)));
  return s;
}

}  // namespace sdaitest

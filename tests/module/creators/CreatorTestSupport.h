#pragma once
// Fixture of the entity-creator tests: models of the protocol under test, closed into Part 21
// files that the schema check reads back and validates, and the written instances as text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

#include "DXSdai.h"
#include "QORStepIdentificationAttributes.h"
#include "QORStepProductCreators.h"
#include "QORStepSettings.h"
#include "QORStepTools.h"
#include "checks/StepCheck.h"

namespace creatortest {

namespace fs = std::filesystem;

// The protocols whose variants of the creators differ.
inline constexpr const char* kProtocols[] = {"AP203", "AP214", "AP242E1", "AP242E2"};

inline bool IsAP203(const char* protocol) { return std::string_view(protocol) == "AP203"; }
inline bool IsAP242(const char* protocol) { return std::string_view(protocol).starts_with("AP242"); }

// "#n" of an instance, as the file refers to it.
inline std::string Ref(const DXSdaiAppInstance* instance) {
  return instance ? "#" + std::to_string(instance->GetInstanceId()) : "(null)";
}

// A parameter as Part 21 text: strings decoded and quoted, reals with their point.
inline std::string Render(const stepcheck::Value& v) {
  if (v.Is<stepcheck::Unset>()) return "$";
  if (v.Is<stepcheck::Derived>()) return "*";
  if (v.Is<std::int64_t>()) return std::to_string(v.As<std::int64_t>());
  if (v.Is<double>()) {
    char buf[32];
    std::string s(buf, std::to_chars(buf, buf + sizeof buf, v.As<double>()).ptr);
    return s.find_first_of(".e") == std::string::npos ? s + "." : s;
  }
  if (v.Is<std::string>()) return "'" + v.As<std::string>() + "'";
  if (v.Is<stepcheck::Enum>()) return "." + v.As<stepcheck::Enum>().item + ".";
  if (v.Is<stepcheck::Ref>()) return "#" + std::to_string(v.As<stepcheck::Ref>().id);
  if (v.Is<stepcheck::Typed>()) return v.As<stepcheck::Typed>().type + "(" + Render(v.As<stepcheck::Typed>().Inner()) + ")";
  if (v.Is<stepcheck::List>()) {
    std::string s = "(";
    for (const stepcheck::Value& item : v.As<stepcheck::List>().items) s += (s.size() > 1 ? "," : "") + Render(item);
    return s + ")";
  }
  return "?";
}

inline std::string Render(const stepcheck::Record& r) {
  std::string s = r.entity + "(";
  for (std::size_t i = 0; i < r.params.size(); ++i) s += (i ? "," : "") + Render(r.params[i]);
  return s + ")";
}

// An instance as written: "ENTITY(params)", or "(A(...)B(...))" for a complex one.
inline std::string Render(const stepcheck::Instance& instance) {
  if (!instance.complex) return Render(instance.records.front());
  std::string s = "(";
  for (const stepcheck::Record& r : instance.records) s += Render(r);
  return s + ")";
}

class CreatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QORStepSettings::Instance().Reset();
    previous_ = DXSdaiErrorEvent::SetErrorHandler(
        [this](int id, const char* text) { events_.push_back(std::to_string(id) + ": " + text); });
    repo_ = DXSdaiSession::CurrentSession()->OpenVolatileModelRepo("REPO");
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("creators_" + std::to_string(::getpid()) + "_" + test->test_suite_name() + "_" + test->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    for (const std::string& e : events_) ADD_FAILURE() << "unexpected SDAI error " << e;
    for (DXSdaiModel* m : models_) {
      CreateUUIDAttribute_discard(m);
      repo_->DeleteModel(m);
    }
    DXSdaiErrorEvent::SetErrorHandler(previous_);
    QORStepSettings::Instance().Reset();
    fs::remove_all(dir_);
  }

  // A new empty model of `protocol`, which becomes the protocol the settings request.
  DXSdaiModel*& Open(const char* protocol) {
    EXPECT_EQ(QORStepSettings::Instance().Set("protocol", protocol), S_OK);
    DXSdaiModel* m = repo_->CreateModel("Creators_" + std::to_string(models_.size()), QORStepTools::GetWriteSchemaName());
    EXPECT_NE(m, nullptr) << protocol;
    models_.push_back(m);
    model_ = m;
    return model_;
  }
  // A model of a schema given by its text (one no protocol of the settings names).
  DXSdaiModel*& OpenSchema(const char* schemaText) {
    DXSdaiModel* m = repo_->CreateModel("Creators_" + std::to_string(models_.size()), schemaText);
    EXPECT_NE(m, nullptr) << schemaText;
    models_.push_back(m);
    model_ = m;
    return model_;
  }

  // Writes the current model to "<name>.stp", reads it back and expects the schema check to
  // find no fault.
  stepcheck::File Write(const std::string& name) {
    const std::string path = (dir_ / (name + ".stp")).string();
    EXPECT_EQ(QORStepTools::WriteExchangeStructure(model_, path), 1) << path;
    stepcheck::File file = stepcheck::ReadFile(path);
    for (const std::string& fault : stepcheck::Check(file)) ADD_FAILURE() << name << ": " << fault;
    return file;
  }

  // The instance as the file holds it.
  static std::string Written(const stepcheck::File& file, const DXSdaiAppInstance* instance) {
    if (!instance) return "(null)";
    const stepcheck::Instance* written = file.Find(instance->GetInstanceId());
    return written ? Render(*written) : "(absent)";
  }

  // Error events raised since the last call, which the test expected.
  std::vector<std::string> TakeEvents() { return std::exchange(events_, {}); }

  DXSdaiModel* model_ = nullptr;
  DXSdaiRepo* repo_ = nullptr;
  std::vector<DXSdaiModel*> models_;
  std::vector<std::string> events_;
  DXSdaiErrorEvent::Handler previous_;
  fs::path dir_;
};

// A product with its formation and definition, the items most assignments apply to.
struct ProductStructure {
  DXSdaiAppInstance* application = nullptr;
  DXSdaiAppInstance* productContext = nullptr;
  DXSdaiAppInstance* definitionContext = nullptr;
  DXSdaiAppInstance* product = nullptr;
  DXSdaiAppInstance* formation = nullptr;
  DXSdaiAppInstance* definition = nullptr;
};

inline ProductStructure MakeProduct(DXSdaiModel*& model, const char* id) {
  ProductStructure p;
  p.application = CreateSdaiApplicationContext(model, "mechanical design");
  p.productContext = CreateSdaiProductContext(model, "mechanical", "product context", p.application);
  p.definitionContext = CreateSdaiProductDefinitionContext(model, "design", "part definition", p.application);
  p.product = CreateSdaiProduct(model, id, id, "a part", p.productContext);
  p.formation = CreateSdaiProductDefinitionFormation(model, "A", "first version", p.product);
  p.definition = CreateSdaiProductDefinition(model, "design", "definition", p.formation, p.definitionContext);
  return p;
}

}  // namespace creatortest

#pragma once
// Fixture of the PMI export tests: the host's components (semantic-PMI writer and engines,
// annotation-set exporter) loaded beside the module as a host loads them, designs exported through
// the export task, and the written files read back by the schema check.
#include <string>

#include "QORExchangeDesignFile.h"
#include "QORModule.h"
#include "module/FileReadBack.h"
#include "module/part42/Part42TestSupport.h"

namespace pmitest {

namespace fs = std::filesystem;

inline fs::path DesignPath(const std::string& name) {
  return fs::path(__FILE__).parent_path() / "../../../examples/designs" / (name + ".json");
}

class PmiExport : public part42test::Part42Export {
 protected:
  void SetUp() override {
    Part42Export::SetUp();
    std::string error;
    components_ = QORLoadModule(STEPEXPORT_HOST_COMPONENTS_PATH, &error);
    ASSERT_TRUE(components_) << error;
  }
  void TearDown() override {
    UnloadComponents();
    Part42Export::TearDown();
  }
  // A host without its components.
  void UnloadComponents() {
    if (components_) EXPECT_EQ(QORUnloadModule(components_), S_OK);
    components_ = nullptr;
  }

  HRESULT ExportDesign(const QORDXDesign& design, const std::string& name) {
    QORBaseUnknown_var document(design.Get()), none;
    auto task = QORMake<QORBrylToStep>();
    task->Initialize(document, none, {}, Path(name).string().c_str());
    return task->PerformDXTask();
  }
  HRESULT ExportText(std::string_view text, const std::string& name) {
    std::string error;
    const QORDXDesign design = ReadDesignText(text, error);
    EXPECT_TRUE(design) << error;
    return design ? ExportDesign(design, name) : E_FAIL;
  }
  HRESULT ExportFile(const std::string& design, const std::string& name) {
    std::string error;
    const QORDXDesign loaded = LoadDesignFile(DesignPath(design).string(), error);
    EXPECT_TRUE(loaded) << error;
    return loaded ? ExportDesign(loaded, name) : E_FAIL;
  }

  void* components_ = nullptr;
};

}  // namespace pmitest

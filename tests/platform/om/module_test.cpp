// The module object, exit callbacks and loading modules as the host does.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <time.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "QORDictionary.h"
#include "QORModule.h"

namespace {

std::vector<int> g_ran;
void First() { g_ran.push_back(1); }
void Second() { g_ran.push_back(2); }
void Third() { g_ran.push_back(3); }

const void* AddressInThisProgram() { return reinterpret_cast<const void*>(&First); }

TEST(QORExitCallbacks, RunInReverseOrderOfRegistrationEachOnce) {
  g_ran.clear();
  ASSERT_EQ(QORRegisterExitCallback(&First), S_OK);
  ASSERT_EQ(QORRegisterExitCallback(&Second, 3), S_OK);
  ASSERT_EQ(QORRegisterExitCallback(&Third), S_OK);
  ASSERT_EQ(QORRegisterExitCallback(&Second), S_OK);  // a second registration runs again
  EXPECT_EQ(QORRegisterExitCallback(nullptr), E_INVALIDARG);
  QORRunExitCallbacks();
  EXPECT_EQ(g_ran, (std::vector<int>{2, 3, 2, 1}));
  EXPECT_EQ(QORPendingExitCallbacks(), 0u);
  QORRunExitCallbacks();
  EXPECT_EQ(g_ran.size(), 4u);
}

TEST(QORExitCallbacks, ModuleRunsOnlyTheCallbacksItHolds) {
  g_ran.clear();
  const std::size_t before = QORPendingExitCallbacks();
  ASSERT_EQ(QORRegisterExitCallback(&First), S_OK);
  ASSERT_EQ(QORRegisterExitCallback(&tzset), S_OK);  // code of the C library, another module
  ASSERT_EQ(QORRegisterExitCallback(&Second), S_OK);
  QORRunModuleExitCallbacks(AddressInThisProgram());
  EXPECT_EQ(g_ran, (std::vector<int>{2, 1}));
  EXPECT_EQ(QORPendingExitCallbacks(), before + 1);
  QORRunModuleExitCallbacks(nullptr);  // no library: nothing runs
  EXPECT_EQ(QORPendingExitCallbacks(), before + 1);

  // Unloading a library by its handle runs its callbacks (the C library stays loaded).
  void* libc = QORLoadModule("libc.so.6");
  ASSERT_NE(libc, nullptr);
  EXPECT_EQ(QORUnloadModule(libc), S_OK);
  EXPECT_EQ(QORPendingExitCallbacks(), before);
  EXPECT_EQ(g_ran.size(), 2u);
}

HRESULT RegisterModuleCreator() {
  return QORDictionary::RegisterCreator("QORTestModuleComponent", [] { return new QORBaseUnknown; });
}
HRESULT RegisterTakenName() {
  return QORDictionary::RegisterCreator("QORTestModuleComponent", [] { return (QORBaseUnknown*)nullptr; });
}
HRESULT FailingRow() { return E_UNEXPECTED; }
HRESULT RegisterOtherCreator() {
  return QORDictionary::RegisterCreator("QORTestModuleOther", [] { return new QORBaseUnknown; });
}

TEST(QORModule, RunsItsTableAndDropsItsRegistrationsWhenItGoes) {
  const QORRegistrationFunction rows[] = {&RegisterModuleCreator, &RegisterTakenName, &FailingRow,
                                          &RegisterOtherCreator};
  {
    QORModule module("QORTestModule", rows);
    EXPECT_EQ(module.Registrations(), 4u);
    EXPECT_EQ(module.Result(), E_UNEXPECTED);  // the first failure; later rows still ran
    EXPECT_STREQ(module.Name(), "QORTestModule");
    EXPECT_EQ(QORModule::Find("QORTestModule"), &module);
    void* out = nullptr;
    ASSERT_EQ(QORInstantiateComponent("QORTestModuleOther", IID_QORBaseUnknown, &out), S_OK);
    static_cast<QORBaseUnknown*>(out)->Release();
    EXPECT_NE(QORDictionary::FindCreator("QORTestModuleComponent"), nullptr);
  }
  EXPECT_EQ(QORModule::Find("QORTestModule"), nullptr);
  EXPECT_EQ(QORDictionary::FindCreator("QORTestModuleComponent"), nullptr);
  EXPECT_EQ(QORDictionary::FindCreator("QORTestModuleOther"), nullptr);
}

TEST(QORModule, TakenNamesGiveSFalse) {
  ASSERT_EQ(QORDictionary::RegisterCreator("QORTestPlatformComponent", [] { return new QORBaseUnknown; }), S_OK);
  const std::array<QORRegistrationFunction, 1> rows{
      [] { return QORDictionary::RegisterCreator("QORTestPlatformComponent", [] { return new QORBaseUnknown; }); }};
  {
    QORModule module("QORTestLateModule", rows);
    EXPECT_EQ(module.Result(), S_FALSE);
  }
  // Registered outside any module's table, so it outlives the module object.
  EXPECT_NE(QORDictionary::FindCreator("QORTestPlatformComponent"), nullptr);
}

TEST(QORLoadModule, LoadsTheExportModuleLikeAHost) {
  std::string error;
  void* handle = QORLoadModule(STEPEXPORT_MODULE_PATH, &error);
  ASSERT_NE(handle, nullptr) << error;
  const auto* name = static_cast<const char*>(dlsym(handle, "QORStepExportModuleName"));
  ASSERT_NE(name, nullptr) << dlerror();
  EXPECT_STREQ(name, "QORStepExport");
  const QORModule* module = QORModule::Find("QORStepExport");
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(SUCCEEDED(module->Result()));

  // The bare module name finds the same library in the platform's module folder.
  void* byName = QORLoadModule("QORStepExport", &error);
  ASSERT_NE(byName, nullptr) << error;
  EXPECT_EQ(byName, handle);
  EXPECT_EQ(QORUnloadModule(byName), S_OK);
  EXPECT_EQ(QORUnloadModule(handle), S_OK);
}

TEST(QORLoadModule, ReportsWhatCannotBeLoaded) {
  std::string error;
  EXPECT_EQ(QORLoadModule("/nonexistent/libQORNothing.so", &error), nullptr);
  EXPECT_NE(error.find("libQORNothing"), std::string::npos) << error;
  EXPECT_EQ(QORLoadModule("", &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(QORLoadModule(nullptr), nullptr);
  EXPECT_EQ(QORUnloadModule(nullptr), E_INVALIDARG);
}

}  // namespace

#include "QORModule.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "QORDictionary.h"
#include "QORMetaClass.h"

namespace {

struct ExitEntry {
  QORExitCallback callback;
  int level;
  const void* library;  // load address of the library holding the callback
};

struct ModuleData {
  std::vector<ExitEntry> exits;
  std::vector<const QORModule*> modules;
  bool atExitInstalled = false;
};

// Never destroyed: exit callbacks may still be asked for while the process ends.
ModuleData& Data() {
  static ModuleData* data = new ModuleData;
  return *data;
}

const void* LibraryBase(const void* address) {
  Dl_info info{};
  return address && dladdr(address, &info) ? info.dli_fbase : nullptr;
}

// The folder of the platform library itself: modules are installed beside it, in the build tree
// as under an install prefix.
std::filesystem::path PlatformLibraryFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&PlatformLibraryFolder), &info) || !info.dli_fname) return {};
  std::error_code ec;
  const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, ec);
  return ec ? std::filesystem::path(info.dli_fname).parent_path() : library.parent_path();
}

// Takes the last pending callback that `match` accepts off the list and runs it outside the
// guard, so that a callback may register or run others. False when none is left.
template <class Match>
bool RunLast(Match match) {
  QORExitCallback callback = nullptr;
  {
    std::lock_guard lock(QORObjectModellerGuard());
    auto& exits = Data().exits;
    const auto it = std::find_if(exits.rbegin(), exits.rend(), match);
    if (it == exits.rend()) return false;
    callback = it->callback;
    exits.erase(std::next(it).base());
  }
  callback();
  return true;
}

void RunAllAtExit() { QORRunExitCallbacks(); }

}  // namespace

QORModule::QORModule(const char* name, std::span<const QORRegistrationFunction> table) : name_(name ? name : "") {
  {
    QORRegistrationScope scope(this);
    for (const QORRegistrationFunction row : table) {
      if (!row) continue;
      ++registrations_;
      const HRESULT hr = row();
      if (FAILED(hr) && SUCCEEDED(result_))
        result_ = hr;
      else if (hr == S_FALSE && result_ == S_OK)
        result_ = S_FALSE;
    }
  }
  std::lock_guard lock(QORObjectModellerGuard());
  Data().modules.push_back(this);
}

QORModule::~QORModule() {
  {
    std::lock_guard lock(QORObjectModellerGuard());
    std::erase(Data().modules, this);
  }
  QORRunModuleExitCallbacks(this);
  QORDictionary::ForgetOwner(this);
}

const QORModule* QORModule::Find(std::string_view name) {
  std::lock_guard lock(QORObjectModellerGuard());
  for (const QORModule* module : Data().modules)
    if (module->name_ == name) return module;
  return nullptr;
}

HRESULT QORRegisterExitCallback(QORExitCallback callback, int level) {
  if (!callback) return E_INVALIDARG;
  const void* library = LibraryBase(reinterpret_cast<const void*>(callback));
  std::lock_guard lock(QORObjectModellerGuard());
  ModuleData& data = Data();
  data.exits.push_back({callback, level, library});
  if (!data.atExitInstalled) {
    std::atexit(&RunAllAtExit);
    data.atExitInstalled = true;
  }
  return S_OK;
}

void QORRunExitCallbacks() {
  while (RunLast([](const ExitEntry&) { return true; })) {
  }
}

void QORRunModuleExitCallbacks(const void* addressInLibrary) {
  const void* library = LibraryBase(addressInLibrary);
  if (!library) return;
  while (RunLast([library](const ExitEntry& e) { return e.library == library; })) {
  }
}

std::size_t QORPendingExitCallbacks() {
  std::lock_guard lock(QORObjectModellerGuard());
  return Data().exits.size();
}

void* QORLoadModule(const char* path, std::string* error) {
  if (!path || !*path) {
    if (error) *error = "no module path";
    return nullptr;
  }
  std::string file = path;
  if (file.find('/') == std::string::npos) {
    const std::filesystem::path candidate = PlatformLibraryFolder() / ("lib" + file + ".so");
    std::error_code ec;
    if (std::filesystem::exists(candidate, ec)) file = candidate.string();
  }
  dlerror();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle && error) {
    const char* message = dlerror();
    *error = message ? message : "cannot load " + file;
  }
  return handle;
}

HRESULT QORUnloadModule(void* handle) {
  if (!handle) return E_INVALIDARG;
  // The library's dynamic section lies inside it, which names the library to the callbacks.
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map) QORRunModuleExitCallbacks(map->l_ld);
  return dlclose(handle) == 0 ? S_OK : E_FAIL;
}

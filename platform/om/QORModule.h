#pragma once
// The module object, exit callbacks and the loading of modules as the host does it.
//
// A module holds one QORModule as a static object over its registration table; constructing it
// runs the table, each row making one dictionary call:
//   const QORRegistrationFunction kRows[] = {
//       [] { return QORDictionary::RegisterCreator("STEPGenExp", &CreateOutputDoc); },
//       [] { return QORRegisterTie<QORIFoo, QORFoo>(&CreateTIEQORIFooQORFoo); },
//   };
//   const QORModule kModule("QORStepExport", kRows);
// What the rows registered is dropped again when the module object goes (at unload).
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "QORHResult.h"

using QORRegistrationFunction = HRESULT (*)();
using QORExitCallback = void (*)();

class QOR_EXPORT QORModule {
 public:
  QORModule(const char* name, std::span<const QORRegistrationFunction> table);
  ~QORModule();
  QORModule(const QORModule&) = delete;
  QORModule& operator=(const QORModule&) = delete;

  const char* Name() const { return name_.c_str(); }
  std::size_t Registrations() const { return registrations_; }
  // The first failure among the rows, else S_OK (S_FALSE when a row found its name taken).
  HRESULT Result() const { return result_; }

  // The module object of that name while it is alive, else null.
  static const QORModule* Find(std::string_view name);

 private:
  std::string name_;
  std::size_t registrations_ = 0;
  HRESULT result_ = S_OK;
};

// Registers a function to run once when the library that holds it is unloaded, or at process
// exit, or at QORRunExitCallbacks; callbacks run in reverse order of registration. The level is
// kept for callers that group their callbacks; it does not change the order.
QOR_EXPORT HRESULT QORRegisterExitCallback(QORExitCallback callback, int level = 0);
// Runs every pending callback, last registered first.
QOR_EXPORT void QORRunExitCallbacks();
// Runs the pending callbacks whose code lies in the library holding `addressInLibrary`.
QOR_EXPORT void QORRunModuleExitCallbacks(const void* addressInLibrary);
QOR_EXPORT std::size_t QORPendingExitCallbacks();

// Loads a module with RTLD_NOW | RTLD_GLOBAL, running its static initialisers (and so its
// registration table). A bare name ("QORStepExport") is looked for as lib<name>.so in the
// folder of the platform library first (modules lie beside it, built or installed). Null on failure, with the loader's message in *error.
QOR_EXPORT void* QORLoadModule(const char* path, std::string* error = nullptr);
// Runs the module's pending exit callbacks, then closes it.
QOR_EXPORT HRESULT QORUnloadModule(void* handle);

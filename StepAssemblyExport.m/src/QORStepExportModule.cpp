// The module object over the module's registration table: one row per dictionary registration,
// run when the library is loaded.
#include <array>

#include "QORDictionary.h"
#include "QORModule.h"

// Names the module to hosts that look for it with dlsym.
extern "C" QOR_EXPORT const char QORStepExportModuleName[] = "QORStepExport";

namespace {

// Rows land with their components.
constexpr std::array<QORRegistrationFunction, 0> kRegistrations{};

const QORModule kModule(QORStepExportModuleName, kRegistrations);

}  // namespace

// The module object over the module's registration table: one row per dictionary registration,
// run when the library is loaded.
#include <array>
#include <span>

#include "QORBrylToStep.h"
#include "QORDictionary.h"
#include "QORIExchangeProgressTask.h"
#include "QORIStepExportServices.h"
#include "QORModule.h"
#include "QORSTEPOutputDoc.h"
#include "QORStepXMLOutputDocument.h"
#include "STEPCreateGeometry.h"

// Names the module to hosts that look for it with dlsym.
extern "C" QOR_EXPORT const char QORStepExportModuleName[] = "QORStepExport";

// The rows of the table, for a host that has to register them again after dropping them.
QOR_EXPORT std::span<const QORRegistrationFunction> QORStepExportRegistrationTable();

namespace {

constexpr std::array<QORRegistrationFunction, 12> kRegistrations{
    // Components created by name.
    [] { return QORDictionary::RegisterCreator("STEPGenExp", &QORSTEPOutputDoc::CreateComponent); },
    [] { return QORDictionary::RegisterCreator("stpexpxml", &QORStepXMLOutputDocument::CreateComponent); },
    [] { return QORDictionary::RegisterCreator("StepGeomWriter", &CreateSTEPCreateGeometry); },
    // Classes and the interfaces they answer through forwarding objects.
    [] {
      return QORRegisterTie<QORIExchangeProgressTask, QORBrylToStep>(&CreateTIEQORIExchangeProgressTaskQORBrylToStep);
    },
    [] {
      return QORRegisterTie<QORIExchangeOutputDocument, QORSTEPOutputDoc>(
          &CreateTIEQORIExchangeOutputDocumentQORSTEPOutputDoc, &QORSTEPOutputDoc::CreateComponent);
    },
    [] {
      return QORRegisterTie<QORIExchangeTranslator, QORSTEPOutputDoc>(&CreateTIEQORIExchangeTranslatorQORSTEPOutputDoc,
                                                                      &QORSTEPOutputDoc::CreateComponent);
    },
    [] {
      return QORRegisterTie<QORIExchangeOutputDocument, QORStepXMLOutputDocument>(
          &CreateTIEQORIExchangeOutputDocumentQORStepXMLOutputDocument, &QORStepXMLOutputDocument::CreateComponent);
    },
    [] {
      return QORRegisterTie<QORISDAIWriteGeometry, STEPCreateGeometry>(
          &CreateTIEQORISDAIWriteGeometrySTEPCreateGeometry, &CreateSTEPCreateGeometry);
    },
    // The interfaces the module defines.
    [] { return QORRegisterInterface<QORIStepExportServices>(); },
    [] { return QORRegisterInterface<QORISTEPProductExp>(); },
    [] { return QORRegisterInterface<QORISTEPInstPrdExp>(); },
    [] { return QORRegisterInterface<QORISTEPGeoRepExp>(); },
};

const QORModule kModule(QORStepExportModuleName, kRegistrations);

}  // namespace

std::span<const QORRegistrationFunction> QORStepExportRegistrationTable() { return kRegistrations; }

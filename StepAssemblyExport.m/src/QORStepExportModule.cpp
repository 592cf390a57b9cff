// The module object over the module's registration table: one row per dictionary registration,
// run when the library is loaded.
#include <span>

#include "QORBrylToStep.h"
#include "QORDictionary.h"
#include "QORIExchangeProgressTask.h"
#include "QORIStepExportServices.h"
#include "QORModule.h"
#include "QORTie.h"
#include "QOREStepExportServices.h"
#include "QORSTEPGeoRepExp.h"
#include "QORSTEPInstPrdExp.h"
#include "QORSTEPProductExp.h"
#include "QORSTEPOutputDoc.h"
#include "QORStepOutputDocTmp.h"
#include "QORStepXMLOutputDocument.h"
#include "QORExchangeAnnotationSetEngineTmp.h"
#include "QORStepXMLAnnotationSetWriter.h"
#include "QORStepCreateTopology.h"
#include "IFCCreateGeometry.h"
#include "IFCCreateTopology.h"
#include "STEPCreateGeometry.h"
#include "QORSTEPAP203Interface.h"
#include "QORSTEPExportInterface.h"
#include "QORSTEPOutputDocGeo.h"
#include "QORSTEPOutputDocStreamGeo.h"
#include "QORStepElement.h"
#include "QORStepTopology.h"

// Names the module to hosts that look for it with dlsym.
extern "C" QOR_EXPORT const char QORStepExportModuleName[] = "QORStepExport";

// The rows of the table, for a host that has to register them again after dropping them.
QOR_EXPORT std::span<const QORRegistrationFunction> QORStepExportRegistrationTable();

namespace {

// Sized by its rows: a component added here needs no count kept by hand.
constexpr QORRegistrationFunction kRegistrations[] = {
    // Components created by name.
    [] { return QORDictionary::RegisterCreator("STEPGenExp", &QORSTEPOutputDoc::CreateComponent); },
    [] { return QORDictionary::RegisterCreator("stpexpxml", &QORStepXMLOutputDocument::CreateComponent); },
    [] { return QORDictionary::RegisterCreator("StepGeomWriter", &CreateSTEPCreateGeometry); },
    [] { return QORDictionary::RegisterCreator("IfcGeomWriter", &CreateIFCCreateGeometry); },
    [] { return QORDictionary::RegisterCreator("STEPTopologyWriter", &CreateQORStepCreateTopology); },
    [] { return QORDictionary::RegisterCreator("IfcTopologyWriter", &CreateIFCCreateTopology); },
    [] { return QORDictionary::RegisterCreator("StepExpServices", &QOREStepExportServices::CreateComponent); },
    [] {
      return QORDictionary::RegisterCreator("TempAnnoSetConversionEngine",
                                            &QORExchangeAnnotationSetEngineTmp::CreateComponent);
    },
    [] {
      return QORDictionary::RegisterCreator("STEPXMLAnnotationSetWriter", &QORStepXMLAnnotationSetWriter::CreateComponent);
    },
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
      return QORRegisterTie<QORIExchangeTranslator, QORStepXMLOutputDocument>(
          &CreateTIEQORIExchangeTranslatorQORStepXMLOutputDocument, &QORStepXMLOutputDocument::CreateComponent);
    },
    [] {
      return QORRegisterTie<QORIExchangeConfigMngtTranslator, QORStepXMLOutputDocument>(
          &CreateTIEQORIExchangeConfigMngtTranslatorQORStepXMLOutputDocument, &QORStepXMLOutputDocument::CreateComponent);
    },
    [] {
      return QORRegisterTie<QORIExchangeTranslatorTmp, QORStepXMLOutputDocument>(
          &CreateTIEQORIExchangeTranslatorTmpQORStepXMLOutputDocument, &QORStepXMLOutputDocument::CreateComponent);
    },
    [] {
      return QORRegisterTie<QORIExchangeAnnotationSetGenericEngine, QORExchangeAnnotationSetEngineTmp>(
          &CreateTIEQORIExchangeAnnotationSetGenericEngineQORExchangeAnnotationSetEngineTmp,
          &QORExchangeAnnotationSetEngineTmp::CreateComponent);
    },
    [] {
      return QORRegisterTie<QORIExchangeAnnotationSetWriter, QORStepXMLAnnotationSetWriter>(
          &CreateTIEQORIExchangeAnnotationSetWriterQORStepXMLAnnotationSetWriter,
          &QORStepXMLAnnotationSetWriter::CreateComponent);
    },
    [] {
      return QORRegisterTie<QORISDAIWriteGeometry, STEPCreateGeometry>(
          &CreateTIEQORISDAIWriteGeometrySTEPCreateGeometry, &CreateSTEPCreateGeometry);
    },
    [] {
      return QORRegisterTie<QORISDAIWriteTopology, QORStepCreateTopology>(
          &CreateTIEQORISDAIWriteTopologyQORStepCreateTopology, &CreateQORStepCreateTopology);
    },
    // The element writers (their mapping makes them) and the application-protocol interface,
    // an extension of every STEP environment.
    [] { return QORRegisterTie<QORIExchangeElement, QORStepElement>(&CreateTIEQORIExchangeElementQORStepElement); },
    [] { return QORRegisterTie<QORIExchangeElement, QORStepTopology>(&CreateTIEQORIExchangeElementQORStepTopology); },
    [] {
      return QORRegisterTie<QORIExchangeOutputDocument, QORSTEPOutputDocGeo>(
          &CreateTIEQORIExchangeOutputDocumentQORSTEPOutputDocGeo);
    },
    [] {
      return QORRegisterTie<QORIExchangeOutputDocument, QORSTEPOutputDocStreamGeo>(
          &CreateTIEQORIExchangeOutputDocumentQORSTEPOutputDocStreamGeo);
    },
    [] {
      return QORRegisterTie<QORISTEPAPInterface, QORSTEPAP203Interface>(
          &CreateTIEQORISTEPAPInterfaceQORSTEPAP203Interface, &QORSTEPAP203Interface::CreateComponent);
    },
    // Classes that answer their interface by derivation.
    [] {
      return QORRegisterBOA<QORIStepExportServices, QOREStepExportServices>(
          &QORCreateBOA<QORIStepExportServices, QOREStepExportServices>, &QOREStepExportServices::CreateComponent);
    },
    [] {
      return QORRegisterBOA<QORISTEPProductExp, QORSTEPProductExp>(&CreateBOAQORISTEPProductExpQORSTEPProductExp);
    },
    [] {
      return QORRegisterBOA<QORISTEPInstPrdExp, QORSTEPInstPrdExp>(&CreateBOAQORISTEPInstPrdExpQORSTEPInstPrdExp);
    },
    [] { return QORRegisterBOA<QORISTEPGeoRepExp, QORSTEPGeoRepExp>(&CreateBOAQORISTEPGeoRepExpQORSTEPGeoRepExp); },
    // The export context, an extension of the documents of late types "stp" and "step".
    [] {
      const HRESULT hr = QORRegisterBOA<QORIExchangeInterface, QORSTEPExportInterface>(
          &CreateBOAQORIExchangeInterfaceQORSTEPExportInterface, &QORSTEPExportInterface::CreateItself);
      return FAILED(hr) ? hr : QORDictionary::DeclareExtension(QORSTEPExportInterface::MetaObject(), "step");
    },
    // The representation carrier answers no interface of its own.
    [] { return QORRegisterBOA<QORBaseUnknown, QORStepOutputDocTmp>(); },
    // The interfaces the module defines.
    [] { return QORRegisterInterface<QORIStepExportServices>(); },
    [] { return QORRegisterInterface<QORISTEPProductExp>(); },
    [] { return QORRegisterInterface<QORISTEPInstPrdExp>(); },
    [] { return QORRegisterInterface<QORISTEPGeoRepExp>(); },
};

const QORModule kModule(QORStepExportModuleName, kRegistrations);

}  // namespace

std::span<const QORRegistrationFunction> QORStepExportRegistrationTable() { return kRegistrations; }

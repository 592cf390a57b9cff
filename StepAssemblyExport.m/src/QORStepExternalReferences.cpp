#include "QORStepExternalReferences.h"

#include "DXSdaiModel.h"
#include "QORDXEnvironmentVariable.h"
#include "QORDXFileServices.h"
#include "QORStepDocumentCreators.h"
#include "QORStepPDMCreators.h"
#include "QORStepProductCreators.h"
#include "QORStepPropertyCreators.h"
#include "QORStepShapeCreators.h"

namespace {

// The last instance of an entity in the model, null when there is none.
DXSdaiAppInstance* LastOf(DXSdaiModel* model, const char* entity) {
  DXSdaiAggrInstance* extent = model->GetEntityExtent(entity);
  return extent && extent->GetMemberCount() > 0 ? extent->GetMember(extent->GetMemberCount()).GetInstance() : nullptr;
}

// A schema without DOCUMENT_FILE (AP203 first edition) has no way to name a file: every entity
// of the reference would dangle, so none is written.
bool CanReferToFiles(DXSdaiModel* model) { return model && model->GetEntityDefinition("DOCUMENT_FILE"); }

QORUnicodeString SourceText(const QORUnicodeString& externalName) {
  return QORGetEnv("QORDXExtRefOld") ? externalName : QORUnicodeString();
}

// What both forms write after the document file and its reference: the role of the reference,
// the file's representation type, the "external definition" linking the file to the shape and
// the "document property" carrying its data format.
void PutReferenceProperties(DXSdaiModel*& model, DXSdaiAppInstance* documentFile, DXSdaiAppInstance* reference,
                            DXSdaiAppInstance* shapeRepresentation, const QORUnicodeString& source,
                            const QORUnicodeString& dataFormat) {
  CreateSdaiRoleAssociation(model, reference);
  CreateSdaiDocumentRepresentationType(model, "digital", documentFile);
  DXSdaiAppInstance* definition = CreateSdaiPropertyDefinition(model, "external definition", source, documentFile);
  CreateSdaiPropertyDefinitionRepresentation(model, definition, shapeRepresentation);
  DXSdaiAppInstance* format = CreateSdaiDescriptiveRepresentationItem(model, "data format", dataFormat);
  DXSdaiAppInstance* context = CreateSdaiRepresentationContext(model, "", "document parameters");
  DXSdaiAppInstance* representation = CreateSdaiRepresentation(model, "document format", format, context);
  DXSdaiAppInstance* property = CreateSdaiPropertyDefinition(model, "document property", source, documentFile);
  CreateSdaiPropertyDefinitionRepresentation(model, property, representation);
}

}  // namespace

void PutSdaiExternalReference(QORUnicodeString externalName, QORUnicodeString dataFormat,
                              QORUnicodeString documentFileName, DXSdaiAppInstance*& productDefinition,
                              DXSdaiAppInstance*& shapeRepresentation, DXSdaiModel*& model) {
  if (!CanReferToFiles(model)) return;
  const QORUnicodeString source = SourceText(externalName);
  DXSdaiAppInstance* externalSource = CreateSdaiExternalSource(model, source);
  DXSdaiAppInstance* documentFile = CreateSdaiDocumentFile(model, externalName, documentFileName, source);
  CreateSdaiAppliedExternalIdentificationAssignment(model, externalSource, documentFile, externalName);
  DXSdaiAppInstance* reference = CreateSdaiAppliedDocumentReference(model, documentFile, source, productDefinition);
  PutReferenceProperties(model, documentFile, reference, shapeRepresentation, source, dataFormat);
}

void PutSdaiDocumentReference(DocumentReferenceRecord record) {
  DXSdaiModel*& model = record.model;
  if (!CanReferToFiles(model)) return;
  const QORUnicodeString source = SourceText(record.externalName);
  DXSdaiAppInstance* externalSource = CreateSdaiExternalSource(model, source);
  QORUnicodeString folder, name, extension;
  QORDXFileServices::SplitFilePath(record.externalName, folder, name, extension);
  // The split keeps the dot with the extension; a name without extension gets none.
  const QORUnicodeString fileName =
      extension.IsEmpty() ? name : (extension.StartsWith(".") ? name + extension : name + "." + extension);
  DXSdaiAppInstance* documentFile = CreateSdaiDocumentFile(model, fileName, record.documentFileName, source);

  DXSdaiAppInstance* kind = CreateSdaiDocumentType(model, record.documentType);
  DXSdaiAppInstance* document = CreateSdaiDocument(model, "", "", "", kind);
  DXSdaiAppInstance* productContext = LastOf(model, "PRODUCT_CONTEXT");
  DXSdaiAppInstance* product = CreateSdaiProduct(model, record.documentId, record.documentName,
                                                 record.documentDescription, productContext);
  CreateSdaiProductRelatedProductCategory(model, "document", "", product);
  DXSdaiAppInstance* formation = CreateSdaiProductDefinitionFormation(model, record.documentFormationId, "", product);

  DXSdaiAppInstance* status = CreateSdaiApprovalStatus(model, record.approvalStatus);
  DXSdaiAppInstance* approval = CreateSdaiApproval(model, record.approvalLevel, status);
  DXSdaiAggrInstance* items = nullptr;
  CreateSdaiAppliedApprovalAssignment(model, approval, items);
  if (items && formation) items->AddMember(formation);
  if (record.day && record.month && record.year) {
    DXSdaiAppInstance* date = CreateSdaiCalendarDate(model, record.day, record.month, record.year);
    DXSdaiAppInstance* offset = CreateSdaiCoordinateUniversalTimeOffset(model, 0, 0);
    DXSdaiAppInstance* time = CreateSdaiLocalTime(model, record.hour, record.minute, record.seconds, offset);
    DXSdaiAppInstance* dateAndTime = CreateSdaiDateAndTime(model, date, time);
    DXSdaiAppInstance* role = CreateSdaiDateTimeRole(model, "update");
    items = nullptr;
    CreateSdaiAppliedDateAndTimeAssignment(model, dateAndTime, role, items);
    if (items && formation) items->AddMember(formation);
  }
  CreateSdaiDocumentProductEquivalence(model, "equivalence", "", document, formation);
  // The definition context needs an application context (a mandatory attribute): the model's.
  DXSdaiAppInstance* definitionContext = CreateSdaiProductDefinitionContext(
      model, "digital document definition", "digital document definition", LastOf(model, "APPLICATION_CONTEXT"));
  CreateSdaiPDWAD(model, "", "", formation, definitionContext, documentFile);
  DXSdaiAppInstance* reference = CreateSdaiAppliedDocumentReference(model, document, source, record.productDefinition);
  CreateSdaiAppliedExternalIdentificationAssignment(model, externalSource, documentFile, fileName);
  PutReferenceProperties(model, documentFile, reference, record.shapeRepresentation, source, record.documentFormat);
}

#include "QORStepDocumentCreators.h"

#include "QORSdaiCreatorHelper.h"

namespace {
// The role of every external identification these creators write.
const QORUnicodeString kExternalIdentificationRole("external document id and location");
}  // namespace

DXSdaiAppInstance* CreateSdaiDocumentType(DXSdaiModel*& model, const QORUnicodeString& productDataType) {
  return QORSdaiCreatorHelper(model, "DOCUMENT_TYPE").String("PRODUCT_DATA_TYPE", productDataType).Instance();
}

DXSdaiAppInstance* CreateSdaiDocument(DXSdaiModel*& model, const QORUnicodeString& id, const QORUnicodeString& name,
                                      const QORUnicodeString& description, DXSdaiAppInstance* kind) {
  return QORSdaiCreatorHelper(model, "DOCUMENT")
      .String("ID", id)
      .String("NAME", name)
      .StringIfNotEmpty("DESCRIPTION", description)
      .Entity("KIND", kind)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiDocumentFile(DXSdaiModel*& model, const QORUnicodeString& id,
                                          const QORUnicodeString& name, const QORUnicodeString& description) {
  QORSdaiCreatorHelper file(model, "DOCUMENT_FILE");
  if (!file) return nullptr;
  file.String("ID", id).String("NAME", name).String("DESCRIPTION", description);
  return file.Entity("KIND", CreateSdaiDocumentType(model, "geometry")).String("NAME_CO", "").Instance();
}

DXSdaiAppInstance* CreateSdaiDocumentRepresentationType(DXSdaiModel*& model, const QORUnicodeString& name,
                                                        DXSdaiAppInstance* const& representedDocument) {
  return QORSdaiCreatorHelper(model, "DOCUMENT_REPRESENTATION_TYPE")
      .String("NAME", name)
      .Entity("REPRESENTED_DOCUMENT", representedDocument)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiDocumentProductEquivalence(DXSdaiModel*& model, const QORUnicodeString& name,
                                                        const QORUnicodeString& description,
                                                        DXSdaiAppInstance* const& relatingDocument,
                                                        DXSdaiAppInstance* const& relatedProduct) {
  QORSdaiCreatorHelper equivalence(model, "DOCUMENT_PRODUCT_EQUIVALENCE");
  if (!equivalence) return nullptr;
  equivalence.String("NAME", name)
      .StringIfNotEmpty("DESCRIPTION", description)
      .Entity("RELATING_DOCUMENT", relatingDocument);
  // The select value carries its own kind: put without a type code.
  const DXSdaiAttrDefinition* related = equivalence.Attr("RELATED_PRODUCT");
  equivalence.Instance()->PutAttr(related, DXSdaiPrimitiveH(equivalence.MakeSelect(related, relatedProduct)));
  return equivalence.Instance();
}

DXSdaiAppInstance* CreateSdaiDocumentProductEquivalent(DXSdaiModel*& model, const QORUnicodeString& name,
                                                       const QORUnicodeString& description,
                                                       DXSdaiAppInstance*& relatingDocument,
                                                       DXSdaiAppInstance*& relatedProduct) {
  return QORSdaiCreatorHelper(model, "DOCUMENT_PRODUCT_EQUIVALENCE")
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Entity("RELATING_DOCUMENT", relatingDocument)
      .Select("RELATED_PRODUCT", relatedProduct)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiExternalSource(DXSdaiModel*& model, const QORUnicodeString& sourceId) {
  // SOURCE_ITEM offers IDENTIFIER and, in the later schemas, MESSAGE, both texts: the source id
  // is an identifier.
  return QORSdaiCreatorHelper(model, "EXTERNAL_SOURCE")
      .Select("SOURCE_ID", DXSdaiPrimitiveH(DXSdaiString(sourceId)), "IDENTIFIER")
      .Instance();
}

DXSdaiAppInstance* CreateSdaiAppliedDocumentReference(DXSdaiModel*& model, DXSdaiAppInstance* const& assignedDocument,
                                                      const QORUnicodeString& source,
                                                      DXSdaiAppInstance* const& item) {
  return QORSdaiCreatorHelper(model, "APPLIED_DOCUMENT_REFERENCE")
      .Entity("ASSIGNED_DOCUMENT", assignedDocument)
      .String("SOURCE", source)
      .Members("ITEMS", {item})
      .Instance();
}

DXSdaiAppInstance* CreateSdaiAppliedExternalIdentificationAssignment(DXSdaiModel*& model,
                                                                     DXSdaiAppInstance* const& source,
                                                                     DXSdaiAppInstance* const& item,
                                                                     const QORUnicodeString& assignedId) {
  QORSdaiCreatorHelper assignment(model, "APPLIED_EXTERNAL_IDENTIFICATION_ASSIGNMENT");
  if (!assignment) return nullptr;
  assignment.String("ASSIGNED_ID", assignedId);
  return assignment.Entity("ROLE", CreateSdaiIdentificationRole(model, kExternalIdentificationRole, {}))
      .Entity("SOURCE", source)
      .Members("ITEMS", {item})
      .Instance();
}

DXSdaiAppInstance* CreateSdaiIdentificationRole(DXSdaiModel*& model, const QORUnicodeString& name,
                                                const QORUnicodeString& /*description*/) {
  return QORSdaiCreatorHelper(model, "IDENTIFICATION_ROLE").String("NAME", name).Instance();
}

DXSdaiAppInstance* CreateSdaiGroup(DXSdaiModel*& model, const QORUnicodeString& name,
                                   const QORUnicodeString& description) {
  return QORSdaiCreatorHelper(model, "GROUP").String("NAME", name).String("DESCRIPTION", description).Instance();
}

DXSdaiAggrInstance* CreateSdaiAppliedGroupAssignment(DXSdaiModel*& model, const QORUnicodeString& name,
                                                     const QORUnicodeString& description) {
  QORSdaiCreatorHelper assignment(model, "APPLIED_GROUP_ASSIGNMENT");
  if (!assignment) return nullptr;
  DXSdaiAggrInstance* items = nullptr;
  assignment.Aggregate("ITEMS", items);
  if (items) assignment.Put("ITEMS", sdaiAGGR, DXSdaiPrimitiveH(items));
  assignment.Entity("ASSIGNED_GROUP", CreateSdaiGroup(model, name, description));
  return items;
}

#pragma once
// Creators of the document and reference entities (ISO 10303-41): document types, documents and
// document files, the representation type of a document, document-product equivalences,
// external sources, applied document references, applied external-identification assignments
// with their identification role, and groups with their applied group assignment. Part of the
// library's programming interface.
//
// Each call creates new instances, subordinate ones included (the document type of a document
// file, the role of an external identification, the group of a group assignment), and returns
// the main one, or null when the model's schema lacks the entity.
#include "QORHResult.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiAggrInstance;

QOR_EXPORT DXSdaiAppInstance* CreateSdaiDocumentType(DXSdaiModel*& model, const QORUnicodeString& productDataType);

// DESCRIPTION stays unset when `description` is empty.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiDocument(DXSdaiModel*& model, const QORUnicodeString& id,
                                                 const QORUnicodeString& name, const QORUnicodeString& description,
                                                 DXSdaiAppInstance* kind);

// Every string is written, also when empty; KIND is a DOCUMENT_TYPE "geometry" of its own and
// the characterized object's name is empty.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiDocumentFile(DXSdaiModel*& model, const QORUnicodeString& id,
                                                     const QORUnicodeString& name,
                                                     const QORUnicodeString& description);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiDocumentRepresentationType(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                   DXSdaiAppInstance* const& representedDocument);

// DESCRIPTION stays unset when `description` is empty; the related product is a select value.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiDocumentProductEquivalence(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                   const QORUnicodeString& description,
                                                                   DXSdaiAppInstance* const& relatingDocument,
                                                                   DXSdaiAppInstance* const& relatedProduct);
// The same entity with DESCRIPTION always written.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiDocumentProductEquivalent(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                  const QORUnicodeString& description,
                                                                  DXSdaiAppInstance*& relatingDocument,
                                                                  DXSdaiAppInstance*& relatedProduct);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiExternalSource(DXSdaiModel*& model, const QORUnicodeString& sourceId);

// With `item` as the one member of ITEMS.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAppliedDocumentReference(DXSdaiModel*& model,
                                                                 DXSdaiAppInstance* const& assignedDocument,
                                                                 const QORUnicodeString& source,
                                                                 DXSdaiAppInstance* const& item);

// With a new IDENTIFICATION_ROLE "external document id and location" and `item` as the one
// member of ITEMS.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiAppliedExternalIdentificationAssignment(DXSdaiModel*& model,
                                                                                DXSdaiAppInstance* const& source,
                                                                                DXSdaiAppInstance* const& item,
                                                                                const QORUnicodeString& assignedId);

// `description` is not written.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiIdentificationRole(DXSdaiModel*& model, const QORUnicodeString& name,
                                                           const QORUnicodeString& description);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiGroup(DXSdaiModel*& model, const QORUnicodeString& name,
                                              const QORUnicodeString& description);

// An APPLIED_GROUP_ASSIGNMENT of a new GROUP; returns its ITEMS aggregate, not the assignment,
// for the caller to append the grouped items to. Null when the assignment cannot be created.
QOR_EXPORT DXSdaiAggrInstance* CreateSdaiAppliedGroupAssignment(DXSdaiModel*& model, const QORUnicodeString& name,
                                                                const QORUnicodeString& description);

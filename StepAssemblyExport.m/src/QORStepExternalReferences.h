#pragma once
// External document references: how a file that holds a product refers to the file that holds
// the product's geometry (or a sub-assembly). The plain form names the referenced file by a
// DOCUMENT_FILE attached to the product definition, with its data format; the managed form of
// assembly mode 6 also writes the document as a product of its own, with its formation,
// approval, date and document definition.
//
// Every entity is made by the creators of the product, PDM, document, property and shape
// families in the model given; nothing is reported and a failing creator leaves its instance
// out. Read once per call: when the environment variable "QORDXExtRefOld" is set, the source
// texts (external source, file description, reference source, property descriptions) hold the
// referenced file's name; else they are empty.
#include "QORHResult.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;

// What the managed form writes. Passed by value: the callee owns its copy.
struct QOR_EXPORT DocumentReferenceRecord {
  QORUnicodeString externalName;      // path or file name of the referenced file
  QORUnicodeString dataFormat;        // not read: the document format below is
  QORUnicodeString documentFileName;  // NAME of the DOCUMENT_FILE
  DXSdaiAppInstance* productDefinition = nullptr;
  DXSdaiAppInstance* shapeRepresentation = nullptr;
  DXSdaiModel* model = nullptr;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;  // 0 when not known
  double seconds = 0.0;
  QORUnicodeString documentId, documentFormationId, documentName, documentDescription;
  QORUnicodeString documentFormat, documentType, approvalLevel, approvalStatus;
};

// The plain reference: identifies the file by `externalName` as given.
QOR_EXPORT void PutSdaiExternalReference(QORUnicodeString externalName, QORUnicodeString dataFormat,
                                         QORUnicodeString documentFileName, DXSdaiAppInstance*& productDefinition,
                                         DXSdaiAppInstance*& shapeRepresentation, DXSdaiModel*& model);

// The managed reference: identifies the file by its name without folder. The date is written
// only when day, month and year are all known.
QOR_EXPORT void PutSdaiDocumentReference(DocumentReferenceRecord record);

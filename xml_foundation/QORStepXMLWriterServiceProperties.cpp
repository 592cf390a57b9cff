// The property definitions of the document.
#include "QORStepXMLWriterService.h"

HRESULT QORStepXMLWriterService::CreatePropertyDefinition(const QORUnicodeString& identifier,
                                                          const QORUnicodeString& type, QORDXUnicodeString& uid) {
  // Identifier and type joined without separator: the key the document's other definitions use.
  QORDXUnicodeString key = identifier;
  key += type;
  if (const QORDXUnicodeString* found = FindUid(QORStepXMLKey::PropertyDefinition, key)) {
    uid = *found;
    return S_OK;
  }
  const QORStepXMLNode definition = CreateElement(_DataContainer, "PropertyDefinition", "PD");
  if (definition.IsNull()) return E_FAIL;
  uid = RegisterUid(QORStepXMLKey::PropertyDefinition, key, definition.GetAttribute("uid"));
  AddChildWithAttribute(definition, "Id", "id", identifier);
  AddClassString(CreateElement(definition, "PropertyType"), type);
  return S_OK;
}

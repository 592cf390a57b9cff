#pragma once
// Additional identification of the items of a Part 21 file: identifier and name attributes,
// written at once, and name-based UUID attributes, gathered in a process-wide queue while
// products and geometry are written and written together when the queue is flushed. Part of
// the library's programming interface.
//
// The callers compose each UUID name from an entity-type word and the identifiers of the object
// ("PRODUCT" followed by the product's identifier), so that the name, and with it the UUID,
// depends only on the object. A flush writes one V5_UUID_ATTRIBUTE per distinct name, in the
// order of the first request of each name, identifying every item queued under that name.
//
// The queue is unguarded: requests and flushes run on the export thread, one export at a time.
#include "QORHResult.h"
#include "QORIExchange.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiAggrInstance;

// ID_ATTRIBUTE and NAME_ATTRIBUTE of `item`; null when the schema lacks the entity.
QOR_EXPORT DXSdaiAppInstance* CreateIDAttribute(DXSdaiModel*& model, const QORUnicodeString& value,
                                                DXSdaiAppInstance*& item);
QOR_EXPORT DXSdaiAppInstance* CreateNameAttribute(DXSdaiModel*& model, const QORUnicodeString& value,
                                                  DXSdaiAppInstance*& item);

// Queues a UUID attribute request: nothing unless generic naming is enabled, `item` is not null
// and `name` is not empty. The first request accepted after a flush fixes the model of the
// queue; requests for another model (or for none) are dropped until the next flush.
QOR_EXPORT void CreateUUIDAttribute(DXSdaiModel*& model, const QORUnicodeString& name, DXSdaiAppInstance*& item);

// Queues a request named `prefix` followed by the identifier of `idProperty`; nothing when
// generic naming is disabled, the prefix is empty, or the property yields no identifier.
// Releases the property on every path.
QOR_EXPORT void CreateUUIDAttributeFromIdProperty(DXSdaiModel*& model, const QORUnicodeString& prefix,
                                                  QORIExchangeIdProperty_var idProperty, DXSdaiAppInstance*& item);

// Flushes the queue: writes its attributes into the model of the queue (`model` only has to be
// an open model; with a null one the queue keeps its requests) and empties it.
QOR_EXPORT void CreateUUIDAttribute_apply(DXSdaiModel*& model);

// Writes one V5_UUID_ATTRIBUTE whose IDENTIFIER is the name-based (version 5) UUID of `name`, and
// hands back its empty set of identified items for the caller to fill. `items` is left alone
// when the schema lacks the entity.
QOR_EXPORT void CreateUUIDAttribute_exec(DXSdaiModel*& model, const QORUnicodeString& name,
                                         DXSdaiAggrInstance*& items);

// Forgets the queued requests when they were made for `model`: for a caller that closes the
// model without a flush, since the queue holds plain pointers into it.
QOR_EXPORT void CreateUUIDAttribute_discard(DXSdaiModel* model);

#pragma once
// What several element writers do alike around the entity they write: the settings they read,
// the name of an element, the registration of a written item under its modeller identifier (and
// the link from a tessellated item registered there earlier), its groups and its user-defined
// attributes. Each runs in constant time per element.
#include "DXSdai.h"
#include "QORIExchangeTopology.h"
#include "QORUnicodeString.h"

class QORDXError;
class QORSTEPExportInterface;
class QORStepElement;

namespace QORStepWriterTools {

// The validation-property level of the export's options; 0 without options.
QOR_EXPORT int ValidationLevel();
// Whether written items are registered under their modeller identifiers for later links: when
// composites data is exported, annotations are exported or the tessellation mode is 1.
QOR_EXPORT bool RegistersGeometry();
// Whether the element is written with tessellated geometry under its topology: polyhedral
// geometry allowed and the element's geometry tessellated.
QOR_EXPORT bool IsPolyhedral(const QORBaseUnknown_var& element);

// The NAME of an edge, face or solid: the element's name, or with the environment variable
// "QORDXSTEP_REPNAME_IS_ZorbID" set the decimal text of its modeller identifier (-1 when it has
// none). Empty without a property.
QOR_EXPORT QORUnicodeString ElementName(const QORBaseUnknown_var& element);

// The element's modeller identifier; false when it has none.
QOR_EXPORT bool ModellerId(const QORBaseUnknown_var& element, int& identifier);

// Links the item registered earlier under the element's modeller identifier (a tessellated item
// of the same model) to `item` through its GEOMETRIC_LINK, as a select value, then registers
// `item` and the element under the identifier. Nothing for an element without identifier.
QOR_EXPORT void LinkAndRegister(DXSdaiModel* model, DXSdaiAppInstance* item, const QORBaseUnknown_var& element);

// Puts `item` into the GEOMETRIC_LINK of `tessellated` when its entity has that attribute, as a
// select value (`asSelect`) or as a plain reference, under `attribute`.
QOR_EXPORT bool PutLink(DXSdaiAppInstance* tessellated, const char* attribute, DXSdaiAppInstance* item, bool asSelect);

// With groups requested: `item` joins the groups of the element's QORIExchangeGroupProperty (none
// without one); nothing when the query fails.
QOR_EXPORT void ExportGroups(DXSdaiModel* model, DXSdaiAppInstance* item, const QORBaseUnknown_var& element);

// With user-defined attributes exported: the element's user properties, written for a new shape
// aspect of the context's product definition shape with `item` as their item.
QOR_EXPORT void ExportUserProperties(QORSTEPExportInterface* context, DXSdaiAppInstance* item,
                                     const QORBaseUnknown_var& element);

// The corners of the element's bounding box as the host gives them; false when it gives none.
QOR_EXPORT bool ValidationBox(const QORBaseUnknown_var& element, double minimum[3], double maximum[3]);
// Whether the element lets its validation values be composed into the running ones (true when it
// does not say).
QOR_EXPORT bool ComposesValidation(const QORBaseUnknown_var& element);

// Records that the writer did not write the element: traces `text` (when given) at `level`,
// records and reports `code`, and answers null.
QOR_EXPORT DXSdaiAppInstance* Refuse(QORStepElement& writer, const QORBaseUnknown_var& element, int code, int level,
                                     const char* text);

// A list an exchange object hands out, disposed of as its owner wants when it goes out of scope.
// An owner that raises an error instead of taking its list back has not taken it: the list is
// deleted here (a destructor lets no error through).
template <class List>
class HandedList {
 public:
  explicit HandedList(QORBaseUnknown* owner) : owner_(owner) {}
  ~HandedList() {
    try {
      QORExchangeDisposeList(owner_, list_);
    } catch (...) {
      if (list_) list_->Clear();
      delete list_;
    }
  }
  HandedList(const HandedList&) = delete;
  HandedList& operator=(const HandedList&) = delete;
  List*& Out() { return list_; }
  List* operator->() const { return list_; }
  List& operator*() const { return *list_; }
  explicit operator bool() const { return list_ != nullptr; }
  int Size() const { return list_ ? list_->Size() : 0; }

 private:
  QORBaseUnknown* owner_;
  List* list_ = nullptr;
};

// The element as messages name it: its kind ("Body", "Geometrical set", "Volume", "Shell", "Face",
// "Loop", "Edge", "Wire", "Vertex", "Curve", "Surface", "Point", "Axis system", else "Element")
// and, when it gives one, its name in quotes. Without a name (none, or its query raises) and with
// a `position` in an `owner` (as Describe names it), the element is named by that place:
// "Volume 2 of Body 'block'".
QOR_EXPORT QORUnicodeString Describe(const QORBaseUnknown_var& element, int position = 0,
                                     const QORUnicodeString& owner = {});
// The host raised `error` while an element was written: puts "QORStepMsg.Exp.ElementError" into
// the exchange error sink, naming what is left out (`what`, the element as Describe names it by
// default) and the error.
QOR_EXPORT void ReportHostError(const QORUnicodeString& what, const QORDXError& error);
QOR_EXPORT void ReportHostError(const QORBaseUnknown_var& element, const QORDXError& error);

// "#n", the text of an instance in the descriptions of its validation properties.
QOR_EXPORT QORUnicodeString InstanceText(const DXSdaiAppInstance* instance);

}  // namespace QORStepWriterTools

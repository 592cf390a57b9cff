// The writer service's uids, registries, element primitives and look-ups.
#include "QORStepXMLWriterService.h"

#include "QORStepXMLRealToString.h"

namespace {

// The enumerator's value is the position of its registry in _Uids and _Nodes. Both arrays are
// sized by Count, which must therefore stay the last enumerator and is no valid kind itself.
constexpr std::size_t Index(QORStepXMLKey kind) { return static_cast<std::size_t>(kind); }

// Separates the texts of a registry key; no text the writers register holds it.
constexpr char kKeySeparator = '\x1F';

// The value registered under the key, null when there is none.
template <class Registry>
const typename Registry::mapped_type* FindIn(const Registry& registry, const QORDXUnicodeString& key) {
  // Uses find rather than operator[], so a look-up never adds an empty entry. The pointer leads
  // into the map itself: it survives later insertions, but the value it shows changes when the
  // same key is registered again.
  const auto it = registry.find(key);
  return it == registry.end() ? nullptr : &it->second;
}

}  // namespace

const QORMetaClass* QORStepXMLWriterService::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepXMLWriterService", QORBaseUnknown::MetaObject()});
}

const QORMetaClass* QORStepXMLWriterService::GetMetaObject() const { return MetaObject(); }

QORStepXMLWriterService::~QORStepXMLWriterService() = default;

// The counter is read before it is raised, so the first number is 0: prefix "a" gives "a__0", and
// a following prefix "b" gives "b__1". Uniqueness rests on the number alone, which is why all
// prefixes draw from one counter.
QORDXUnicodeString QORStepXMLWriterService::MakeUniqueUid(const QORStepXMLNode& element, const QORUnicodeString& prefix) {
  QORDXUnicodeString number;
  number.BuildFromNum(_UidCounter++, "%u");
  QORDXUnicodeString uid = prefix;
  uid += "__";
  uid += number;
  if (!element.IsNull()) element.SetAttribute("uid", uid);
  return uid;
}

// The returned reference designates the stored copy, not the argument, and stays valid while other
// keys are added.
const QORDXUnicodeString& QORStepXMLWriterService::RegisterUid(QORStepXMLKey kind, const QORDXUnicodeString& key,
                                                               const QORDXUnicodeString& uid) {
  return _Uids[Index(kind)][key] = uid;
}

const QORDXUnicodeString* QORStepXMLWriterService::FindUid(QORStepXMLKey kind, const QORDXUnicodeString& key) const {
  return FindIn(_Uids[Index(kind)], key);
}

const QORStepXMLNode& QORStepXMLWriterService::RegisterNode(QORStepXMLKey kind, const QORDXUnicodeString& key,
                                                            const QORStepXMLNode& element) {
  return _Nodes[Index(kind)][key] = element;
}

// A null pointer means the key was never registered, while a pointer to a null handle means it was
// registered without an element. Callers must tell the two apart, as effectivities that produce
// nothing are recorded in the second way.
const QORStepXMLNode* QORStepXMLWriterService::FindNode(QORStepXMLKey kind, const QORDXUnicodeString& key) const {
  return FindIn(_Nodes[Index(kind)], key);
}

const QORDXUnicodeString& QORStepXMLWriterService::RegisterFileUid(const QORDXUnicodeString& key,
                                                                   const QORDXUnicodeString& uid) {
  return _FileUids[key] = uid;
}

const QORDXUnicodeString* QORStepXMLWriterService::FindFileUid(const QORDXUnicodeString& key) const {
  return FindIn(_FileUids, key);
}

// Without separators {"ab", "c"} and {"a", "bc"} would both become "abc". Empty parts keep their
// separator, and the flag, not a test for an empty key, decides when one is due: {"", "x"} must
// differ from {"x"}.
QORDXUnicodeString QORStepXMLWriterService::JoinKey(std::initializer_list<QORUnicodeString> parts) {
  QORDXUnicodeString key;
  bool first = true;
  for (const QORUnicodeString& part : parts) {
    if (!first) key += std::string_view(&kKeySeparator, 1);
    key += part;
    first = false;
  }
  return key;
}

// Unlike CreateElement, this accepts a null parent and gives no uid: the new element is then
// simply left detached in the output, and the result is still S_OK.
HRESULT QORStepXMLWriterService::CreateChild(const QORUnicodeString& name, const QORStepXMLNode& parent,
                                             QORStepXMLNode& out, bool append) {
  out = QORStepXMLNode(name);
  if (append && !parent.IsNull()) parent.AddChild(out);
  return S_OK;
}

QORStepXMLNode QORStepXMLWriterService::CreateElement(const QORStepXMLNode& parent, const QORUnicodeString& name,
                                                      const QORUnicodeString& prefix) {
  // Tested before anything is made, so a refused call draws no number from the uid counter.
  if (parent.IsNull() || name.IsEmpty()) return {};
  QORStepXMLNode element(name);
  if (!prefix.IsEmpty()) MakeUniqueUid(element, prefix);
  // Appending drops any text the parent held, since an element has either a text or children.
  parent.AddChild(element);
  return element;
}

HRESULT QORStepXMLWriterService::AddChildWithValue(const QORStepXMLNode& parent, const QORUnicodeString& name,
                                                   const QORUnicodeString& text) {
  if (parent.IsNull() || name.IsEmpty()) return E_INVALIDARG;
  CreateElement(parent, name).SetText(text);
  return S_OK;
}

HRESULT QORStepXMLWriterService::AddChildWithNestedValue(const QORStepXMLNode& parent, const QORUnicodeString& name,
                                                         const QORUnicodeString& innerName,
                                                         const QORUnicodeString& text) {
  // All names are checked before the outer element is made; otherwise an empty inner name would
  // leave an empty outer element in the tree.
  if (parent.IsNull() || name.IsEmpty() || innerName.IsEmpty()) return E_INVALIDARG;
  return AddChildWithValue(CreateElement(parent, name), innerName, text);
}

HRESULT QORStepXMLWriterService::AddChildWithAttribute(const QORStepXMLNode& parent, const QORUnicodeString& name,
                                                       const QORUnicodeString& attribute,
                                                       const QORUnicodeString& value) {
  if (parent.IsNull() || name.IsEmpty() || attribute.IsEmpty()) return E_INVALIDARG;
  CreateElement(parent, name).SetAttribute(attribute, value);
  return S_OK;
}

HRESULT QORStepXMLWriterService::AddNumericValue(const QORStepXMLNode& parent, const QORUnicodeString& name,
                                                 double value) {
  // Notation 3 is the general one, and 16 significant digits write 0.1 as "0.1", where 17 would
  // give "0.10000000000000001".
  const QORDXUnicodeString text = QORStepXMLRealToString(value, 3, 16);
  // An infinity or a NaN is no xs:double: nothing is written rather than a text no reader takes.
  if (text.IsEmpty()) return E_INVALIDARG;
  return AddChildWithValue(parent, name, text);
}

HRESULT QORStepXMLWriterService::SetAttribute(const QORStepXMLNode& element, const QORUnicodeString& name,
                                              const QORUnicodeString& value) {
  // The node itself accepts a null handle silently, so this test is what lets the caller learn
  // that nothing was set.
  if (element.IsNull()) return E_FAIL;
  element.SetAttribute(name, value);
  return S_OK;
}

HRESULT QORStepXMLWriterService::SetText(const QORStepXMLNode& element, const QORUnicodeString& text) {
  if (element.IsNull()) return E_FAIL;
  element.SetText(text);
  return S_OK;
}

QORStepXMLNode QORStepXMLWriterService::GetOrCreateItems(const QORStepXMLNode& parent) {
  QORStepXMLNode found;
  // The handle starts null because FindChild reports success for any non-null output. With a null
  // parent the search fails and CreateElement returns a null handle in turn.
  if (FindChild(parent, "Items", found) == S_OK) return found;
  return CreateElement(parent, "Items");
}

QORStepXMLNode QORStepXMLWriterService::GetOrCreateRepresentations(const QORStepXMLNode& parent) {
  QORStepXMLNode found;
  if (FindChild(parent, "Representations", found) == S_OK) return found;
  return CreateElement(parent, "Representations");
}

HRESULT QORStepXMLWriterService::GetAttributeValue(const QORStepXMLNode& element, const QORUnicodeString& name,
                                                   QORUnicodeString& value) {
  if (element.IsNull()) return E_FAIL;
  // An absent attribute overwrites the output with an empty text and still gives S_OK, so the
  // result code does not tell whether the attribute exists.
  value = element.GetAttribute(name);
  return S_OK;
}

void QORStepXMLWriterService::GetElementText(const QORStepXMLNode& element, QORUnicodeString& text) {
  if (!element.IsNull()) text = element.GetText();
}

HRESULT QORStepXMLWriterService::GetChildrenByName(const QORStepXMLNode& element, const QORUnicodeString& name,
                                                   QORListValQORStepXMLNode& children) {
  children = element.GetChildren(name);
  return S_OK;
}

HRESULT QORStepXMLWriterService::GetFirstChild(const QORStepXMLNode& element, QORStepXMLNode& child) {
  if (element.IsNull()) return E_INVALIDARG;
  if (!element.HasChildren()) return E_FAIL;
  child = element.GetFirstChild();
  return S_OK;
}

HRESULT QORStepXMLWriterService::FindChild(const QORStepXMLNode& element, const QORUnicodeString& name,
                                           QORStepXMLNode& child) {
  if (element.IsNull() || name.IsEmpty()) return E_INVALIDARG;
  // The output is written only on a match, but the result tests the output itself. A handle that
  // already designates an element would thus give S_OK without a match, so callers pass a null
  // one.
  if (QORStepXMLNode found = element.GetChild(name); !found.IsNull()) child = std::move(found);
  return child.IsNull() ? E_FAIL : S_OK;
}

HRESULT QORStepXMLWriterService::GetParent(const QORStepXMLNode& element, QORStepXMLNode& parent) {
  if (element.IsNull()) return E_FAIL;
  // An element without a parent gives S_OK and a null handle; test the handle before going further
  // up.
  parent = element.GetParent();
  return S_OK;
}

HRESULT QORStepXMLWriterService::FindAncestor(const QORStepXMLNode& element, const QORUnicodeString& name,
                                              QORStepXMLNode& ancestor) {
  if (element.IsNull() || name.IsEmpty()) return E_INVALIDARG;
  // The walk starts at the element itself, so one that carries the name stops it at once and
  // yields E_FAIL, even if an outer element has the same name. After a failure the output holds
  // the element or null, not its former value.
  ancestor = element;
  while (!ancestor.IsNull() && !ancestor.GetName().Compare(name)) ancestor = ancestor.GetParent();
  return ancestor.IsNull() || ancestor == element ? E_FAIL : S_OK;
}

QORUnicodeString QORStepXMLWriterService::GetAncestorIdentifier(const QORStepXMLNode& element,
                                                                const QORUnicodeString& tag) {
  QORStepXMLNode ancestor;
  if (FindAncestor(element, tag, ancestor) != S_OK) return {};
  QORStepXMLNode id;
  if (FindChild(ancestor, "Id", id) != S_OK) return {};
  // The attribute on "Id" takes precedence; only when it is empty is the first "Identifier" child
  // consulted, and later ones are not looked at.
  QORUnicodeString identifier = id.GetAttribute("id");
  if (QORStepXMLNode first; identifier.IsEmpty() && FindChild(id, "Identifier", first) == S_OK)
    identifier = first.GetAttribute("id");
  return identifier;
}

HRESULT QORStepXMLWriterService::GetPartVersionId(const QORStepXMLNode& element, QORUnicodeString& identifier) {
  identifier = GetAncestorIdentifier(element, "Part");
  if (identifier.IsEmpty()) return E_UNEXPECTED;
  // Both searches start from the same element, which must lie below the "PartVersion". Part "P1"
  // with version "A" gives "P1-A"; with version "/NULL" it stays "P1" and the result is S_FALSE.
  const QORUnicodeString version = GetAncestorIdentifier(element, "PartVersion");
  if (version.IsEmpty() || version.Compare("/NULL")) return S_FALSE;
  identifier += "-";
  identifier += version;
  return S_OK;
}

HRESULT QORStepXMLWriterService::GetOccurrenceName(const QORStepXMLNode& view, QORUnicodeString& name) {
  // The view's part: view, "Views", "PartVersion", "Versions", "Part".
  QORStepXMLNode part = view;
  // Four steps lead from the view to its part. A view that is not nested that deeply ends on a
  // null handle, and the name is left as it was.
  for (int up = 0; up < 4 && !part.IsNull(); ++up) part = part.GetParent();
  if (part.IsNull()) return S_OK;
  // The name is taken from the first child of "Name", not from "Name" itself. Missing elements
  // need no test along the way, because a null handle accepts these calls.
  if (const QORStepXMLNode label = part.GetChild("Name").GetFirstChild(); !label.IsNull()) name = label.GetText();
  if (const QORStepXMLNode first = part.GetChild("Id").GetFirstChild(); name.IsEmpty() && !first.IsNull())
    name = first.GetAttribute("id");
  QORUnicodeString count;
  // The count covers the occurrences already in the view: a part named "Bolt" whose view holds
  // three gives "Bolt.3".
  count.BuildFromNum(static_cast<unsigned>(view.GetNbChildren("Occurrence")), "%u");
  name += ".";
  name += count;
  return S_OK;
}

// Value holders, and enumeration values by item name for QORStepTools.
#include "DXSdaiValues.h"

#include <utility>

#include "QORStepTools.h"

namespace {

using sdai::dict::TypeDef;
using sdai::dict::TypeKind;

// The type of an attribute's values, through defined types and aggregates.
const TypeDef* ValueType(const DXSdaiAttrDefinition* attr) {
  // Null means that no type is known; the enum and select constructors then keep a null type of
  // their own.
  if (!attr || !attr->GetType()) return nullptr;
  const TypeDef* t = attr->GetType()->Resolved();
  while (t && t->IsAggregate() && t->element) t = t->element->Resolved();
  return t;
}

}  // namespace

// --- DXSdaiString -------------------------------------------------------------------------

DXSdaiString::DXSdaiString(const char* text, int length) {
  // Set before the null test, so that null text leaves a valid empty string in the inline buffer.
  inline_[0] = '\0';
  if (text) Assign(length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(length)));
}

DXSdaiString::DXSdaiString(std::string_view text) {
  inline_[0] = '\0';
  Assign(text);
}

DXSdaiString::DXSdaiString(DXSdaiString&& o) noexcept {
  // A heap buffer changes hands, but inline text has to be copied: its address lies inside the
  // other object. Either way the source ends up empty and on its own inline buffer, so its
  // destructor frees nothing.
  if (o.data_ != o.inline_) {
    data_ = o.data_;
    size_ = o.size_;
    inline_[0] = '\0';
    o.data_ = o.inline_;
  } else {
    std::memcpy(inline_, o.inline_, o.size_ + 1);
    size_ = o.size_;
  }
  o.size_ = 0;
  o.inline_[0] = '\0';
}

DXSdaiString& DXSdaiString::operator=(const DXSdaiString& o) {
  if (this != &o) Assign(o.View());
  return *this;
}

DXSdaiString& DXSdaiString::operator=(DXSdaiString&& o) noexcept {
  if (this == &o) return *this;
  // Nothing below can throw, so the old buffer can go first.
  if (data_ != inline_) delete[] data_;
  data_ = inline_;
  if (o.data_ != o.inline_) {
    data_ = o.data_;
    o.data_ = o.inline_;
  } else {
    std::memcpy(inline_, o.inline_, o.size_ + 1);
  }
  size_ = o.size_;
  o.size_ = 0;
  o.inline_[0] = '\0';
  return *this;
}

DXSdaiString::~DXSdaiString() {
  if (data_ != inline_) delete[] data_;
}

// The text may be a view of this very string, so the old buffer is freed only after the copy, and
// the inline case uses memmove. With kInline at 48, 47 bytes stay inline with the zero in the last
// place; 48 bytes go to the heap.
void DXSdaiString::Assign(std::string_view text) {
  if (text.size() < kInline) {
    std::memmove(inline_, text.data(), text.size());
    inline_[text.size()] = '\0';
    if (data_ != inline_) delete[] data_;
    data_ = inline_;
  } else {
    char* p = new char[text.size() + 1];
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    if (data_ != inline_) delete[] data_;
    data_ = p;
  }
  size_ = text.size();
}

// --- DXSdaiEnum ---------------------------------------------------------------------------

DXSdaiEnum::DXSdaiEnum(const DXSdaiAttrDefinition* attr, int index) : index_(index) {
  // An attribute of another kind gives a null type. The index is stored unchecked; IsValid tests
  // it against the items.
  const TypeDef* t = ValueType(attr);
  type_ = t && t->kind == TypeKind::Enumeration ? t : nullptr;
}

DXSdaiEnum::DXSdaiEnum(const DXSdaiEnumerationType* type, int index)
    : type_(type ? &type->Def() : nullptr), index_(index) {}

DXSdaiEnumerationType* DXSdaiEnum::GetEnumType() const {
  DXSdaiNamedType* t = DXSdaiNamedType::Of(type_);
  return t ? t->AsEnumerationType() : nullptr;
}

DXSdaiEnum QORStepTools::GetSdaiEnum(const QORUnicodeString& upperItemName, const DXSdaiAttrDefinition* attr) {
  // This value serves only to resolve the attribute's type; its index is not used. An unknown item
  // name gives index -1 with the type kept, which IsValid rejects.
  const DXSdaiEnum any(attr, 0);
  const TypeDef* t = any.GetTypeDef();
  return DXSdaiEnum(t, t ? t->ItemIndex(upperItemName.View()) : -1);
}

// --- DXSdaiPrimitiveH and DXSdaiSelectH -----------------------------------------------------

DXSdaiPrimitiveH::DXSdaiPrimitiveH(const DXSdaiSelectH& v) : DXSdaiPrimitiveH(v.value_) {
  // The delegated constructor copied the inner value with its kind_, so only the outer code
  // changes: an integer in a select has code_ 8 and kind_ 1, and GetInteger still answers.
  code_ = sdaiSELECT;
  selectType_ = v.select_;
  named_ = v.named_;
}

DXSdaiPrimitiveH DXSdaiPrimitiveH::Inner() const {
  DXSdaiPrimitiveH v(*this);
  // For a plain value the two codes are equal already, so this changes nothing.
  v.code_ = v.kind_;
  v.selectType_ = nullptr;
  v.named_ = nullptr;
  return v;
}

DXSdaiSelectH DXSdaiPrimitiveH::GetSelect() const {
  DXSdaiSelectH s(selectType_);
  s.named_ = named_;
  s.value_ = Inner();
  return s;
}

DXSdaiSelectH::DXSdaiSelectH(const DXSdaiAttrDefinition* attr) {
  const TypeDef* t = ValueType(attr);
  select_ = t && t->kind == TypeKind::Select ? t : nullptr;
}

DXSdaiSelectH::DXSdaiSelectH(const DXSdaiAttrDefinition* attr, const DXSdaiPrimitiveH& value) : DXSdaiSelectH(attr) {
  set(value);
}

DXSdaiSelectH::DXSdaiSelectH(const DXSdaiSelectType* type) : select_(type ? &type->Def() : nullptr) {}

DXSdaiSelectType* DXSdaiSelectH::GetSelectType() const {
  DXSdaiNamedType* t = DXSdaiNamedType::Of(select_);
  return t ? t->AsSelectType() : nullptr;
}

void DXSdaiSelectH::set(const DXSdaiPrimitiveH& value) {
  // Only a select that names a type replaces named_; otherwise a type given earlier through
  // SetUnderlyingType stays. Inner then strips the wrapper, which keeps value_ from being a
  // select, and select_ is left as it was.
  if (value.IsSelect() && value.named_) named_ = value.named_;
  value_ = value.Inner();
}

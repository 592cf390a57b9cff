#pragma once
// Value holders of the SDAI run-time: what callers put into attributes and aggregate members
// and what they read back. They are temporaries; a put copies the value into the model.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "DXSdaiDefinitions.h"

class DXSdaiAppInstance;
class DXSdaiAggrInstance;
class DXSdaiSelectH;

// Primitive type codes of a put.
enum DXSdaiPrimitiveType : int {
  sdaiUNSET = 0,
  sdaiINTEGER = 1,
  sdaiREAL = 2,
  sdaiBOOLEAN = 3,
  sdaiLOGICAL = 4,
  sdaiSTRING = 5,
  sdaiBINARY = 6,
  sdaiENUMERATION = 7,
  sdaiSELECT = 8,
  sdaiINSTANCE = 9,
  sdaiAGGR = 10,
};

class DXSdaiLogical {
 public:
  enum Value : std::uint8_t { False = 0, True = 1, Unknown = 2 };
  constexpr DXSdaiLogical() = default;
  constexpr DXSdaiLogical(Value v) : v_(v) {}
  constexpr Value GetValue() const { return v_; }
  constexpr bool IsTrue() const { return v_ == True; }
  friend constexpr bool operator==(DXSdaiLogical a, DXSdaiLogical b) { return a.v_ == b.v_; }

 private:
  Value v_ = Unknown;
};

// A logical restricted to TRUE and FALSE by use: holders made from it carry code 3.
class DXSdaiBoolean : public DXSdaiLogical {
 public:
  constexpr DXSdaiBoolean() : DXSdaiLogical(False) {}
  constexpr DXSdaiBoolean(DXSdaiLogical v) : DXSdaiLogical(v) {}
  constexpr explicit DXSdaiBoolean(bool b) : DXSdaiLogical(b ? True : False) {}
};

struct QORDXSdaiStaticGlobalData {
  static constexpr DXSdaiLogical THEsdaiTRUE{DXSdaiLogical::True};
  static constexpr DXSdaiLogical THEsdaiFALSE{DXSdaiLogical::False};
  static constexpr DXSdaiLogical THEsdaiUNKNOWN{DXSdaiLogical::Unknown};
};
inline constexpr DXSdaiLogical THEsdaiTRUE = QORDXSdaiStaticGlobalData::THEsdaiTRUE;
inline constexpr DXSdaiLogical THEsdaiFALSE = QORDXSdaiStaticGlobalData::THEsdaiFALSE;
inline constexpr DXSdaiLogical THEsdaiUNKNOWN = QORDXSdaiStaticGlobalData::THEsdaiUNKNOWN;

// UTF-8 text of a string value. Short texts (names, labels) stay inline, so making one
// allocates nothing.
class QOR_EXPORT DXSdaiString {
 public:
  DXSdaiString() { inline_[0] = '\0'; }
  // `length` bytes of `text`; -1 takes the text up to its terminating zero. Null is empty.
  DXSdaiString(const char* text, int length = -1);
  DXSdaiString(const QORUnicodeString& text) : DXSdaiString(text.View()) {}
  explicit DXSdaiString(std::string_view text);
  DXSdaiString(const DXSdaiString& o) : DXSdaiString(o.View()) {}
  DXSdaiString(DXSdaiString&& o) noexcept;
  DXSdaiString& operator=(const DXSdaiString& o);
  DXSdaiString& operator=(DXSdaiString&& o) noexcept;
  ~DXSdaiString();

  std::string_view View() const { return {data_, size_}; }
  const char* c_str() const { return data_; }
  std::size_t Length() const { return size_; }
  bool IsEmpty() const { return size_ == 0; }
  QORUnicodeString ConvertToUnicode() const { return QORUnicodeString(View()); }
  HRESULT ConvertToUnicode(QORUnicodeString& out) const {
    out = QORUnicodeString(View());
    return S_OK;
  }
  friend bool operator==(const DXSdaiString& a, const DXSdaiString& b) { return a.View() == b.View(); }

 private:
  void Assign(std::string_view text);
  static constexpr std::size_t kInline = 48;
  char* data_ = inline_;
  std::size_t size_ = 0;
  char inline_[kInline];
};

// An enumeration value: an item of an enumeration type by 0-based index.
class QOR_EXPORT DXSdaiEnum {
 public:
  DXSdaiEnum() = default;
  // Item `index` of the enumeration type of `attr` (through defined types and aggregates).
  DXSdaiEnum(const DXSdaiAttrDefinition* attr, int index);
  DXSdaiEnum(const DXSdaiEnumerationType* type, int index);
  DXSdaiEnum(const sdai::dict::TypeDef* enumType, int index) : type_(enumType), index_(index) {}

  // Null when the attribute had no enumeration type.
  DXSdaiEnumerationType* GetEnumType() const;
  const sdai::dict::TypeDef* GetTypeDef() const { return type_; }
  int GetIndex() const { return index_; }
  bool IsValid() const { return type_ && index_ >= 0 && std::size_t(index_) < type_->items.size(); }
  // The item's name, empty when the value is not valid.
  std::string_view GetName() const { return IsValid() ? type_->items[std::size_t(index_)] : std::string_view(); }
  friend bool operator==(const DXSdaiEnum& a, const DXSdaiEnum& b) { return a.type_ == b.type_ && a.index_ == b.index_; }

 private:
  const sdai::dict::TypeDef* type_ = nullptr;
  int index_ = -1;
};

// Any value of a put or a read, with its primitive type code. A select value (code 8)
// carries its inner value, which the plain getters read through.
class QOR_EXPORT DXSdaiPrimitiveH {
 public:
  DXSdaiPrimitiveH() = default;
  DXSdaiPrimitiveH(std::nullptr_t) {}
  DXSdaiPrimitiveH(bool) = delete;  // booleans are THEsdaiTRUE / THEsdaiFALSE, not 1 and 0
  DXSdaiPrimitiveH(int v) : code_(sdaiINTEGER), kind_(sdaiINTEGER) { u_.i = v; }
  DXSdaiPrimitiveH(double v) : code_(sdaiREAL), kind_(sdaiREAL) { u_.r = v; }
  DXSdaiPrimitiveH(DXSdaiBoolean v) : code_(sdaiBOOLEAN), kind_(sdaiBOOLEAN) { u_.logical = v.GetValue(); }
  DXSdaiPrimitiveH(DXSdaiLogical v) : code_(sdaiLOGICAL), kind_(sdaiLOGICAL) { u_.logical = v.GetValue(); }
  DXSdaiPrimitiveH(const DXSdaiString& v) : code_(sdaiSTRING), kind_(sdaiSTRING), text_(v) {}
  DXSdaiPrimitiveH(DXSdaiString&& v) : code_(sdaiSTRING), kind_(sdaiSTRING), text_(std::move(v)) {}
  DXSdaiPrimitiveH(const QORUnicodeString& v) : code_(sdaiSTRING), kind_(sdaiSTRING), text_(v) {}
  DXSdaiPrimitiveH(const DXSdaiEnum& v) : code_(sdaiENUMERATION), kind_(sdaiENUMERATION), enumType_(v.GetTypeDef()) {
    u_.i = v.GetIndex();
  }
  DXSdaiPrimitiveH(DXSdaiAppInstance* v) : code_(v ? sdaiINSTANCE : sdaiUNSET), kind_(code_) { u_.inst = v; }
  DXSdaiPrimitiveH(DXSdaiAggrInstance* v) : code_(v ? sdaiAGGR : sdaiUNSET), kind_(code_) { u_.aggr = v; }
  DXSdaiPrimitiveH(const DXSdaiSelectH& v);

  // The code the value was made with: 0 when unset, 8 for a select value.
  int GetType() const { return code_; }
  // The code of the value itself; that of the inner value for a select.
  int GetValueType() const { return kind_; }
  bool IsSet() const { return kind_ != sdaiUNSET; }
  bool IsSelect() const { return code_ == sdaiSELECT; }

  // Getters read through a select. A getter of another kind answers 0, empty or null.
  int GetInteger() const { return kind_ == sdaiINTEGER ? u_.i : 0; }
  double GetReal() const { return kind_ == sdaiREAL ? u_.r : kind_ == sdaiINTEGER ? double(u_.i) : 0.0; }
  DXSdaiLogical GetLogical() const {
    return kind_ == sdaiBOOLEAN || kind_ == sdaiLOGICAL ? DXSdaiLogical(DXSdaiLogical::Value(u_.logical))
                                                        : THEsdaiUNKNOWN;
  }
  DXSdaiBoolean GetBoolean() const { return GetLogical() == THEsdaiTRUE ? DXSdaiBoolean(true) : DXSdaiBoolean(false); }
  const DXSdaiString& GetString() const { return text_; }
  DXSdaiEnum GetEnum() const { return kind_ == sdaiENUMERATION ? DXSdaiEnum(enumType_, u_.i) : DXSdaiEnum(); }
  DXSdaiAppInstance* GetInstance() const { return kind_ == sdaiINSTANCE ? u_.inst : nullptr; }
  DXSdaiAggrInstance* GetAggregate() const { return kind_ == sdaiAGGR ? u_.aggr : nullptr; }
  // The value as a select (a plain value becomes a select without select type).
  DXSdaiSelectH GetSelect() const;
  // Select values: the select type and the named type the value was put under (may be null).
  const sdai::dict::TypeDef* GetSelectTypeDef() const { return selectType_; }
  const sdai::dict::TypeDef* GetUnderlyingTypeDef() const { return named_; }
  // The value without its select wrapper.
  DXSdaiPrimitiveH Inner() const;

 private:
  friend class DXSdaiSelectH;
  int code_ = sdaiUNSET;
  int kind_ = sdaiUNSET;
  union {
    int i;
    double r;
    std::uint8_t logical;
    DXSdaiAppInstance* inst;
    DXSdaiAggrInstance* aggr;
  } u_{};
  const sdai::dict::TypeDef* enumType_ = nullptr;
  const sdai::dict::TypeDef* selectType_ = nullptr;
  const sdai::dict::TypeDef* named_ = nullptr;
  DXSdaiString text_;
};

// A select value: a value and, when it is reached through a named type of the select (a
// defined type such as LENGTH_MEASURE, an enumeration or a nested select), that type.
class QOR_EXPORT DXSdaiSelectH {
 public:
  DXSdaiSelectH() = default;
  // Of the select type of `attr` (through defined types and aggregates).
  explicit DXSdaiSelectH(const DXSdaiAttrDefinition* attr);
  DXSdaiSelectH(const DXSdaiAttrDefinition* attr, const DXSdaiPrimitiveH& value);
  explicit DXSdaiSelectH(const DXSdaiSelectType* type);
  explicit DXSdaiSelectH(const sdai::dict::TypeDef* selectType) : select_(selectType) {}

  void SetUnderlyingType(const DXSdaiNamedType* type) { named_ = type ? &type->Def() : nullptr; }
  void SetUnderlyingType(const sdai::dict::TypeDef* type) { named_ = type; }
  DXSdaiNamedType* GetUnderlyingType() const { return DXSdaiNamedType::Of(named_); }
  DXSdaiSelectType* GetSelectType() const;

  // Sets the value; a select value given here passes on its value and underlying type.
  void set(const DXSdaiPrimitiveH& value);
  DXSdaiPrimitiveH getValue() const { return value_; }

 private:
  friend class DXSdaiPrimitiveH;
  const sdai::dict::TypeDef* select_ = nullptr;
  const sdai::dict::TypeDef* named_ = nullptr;
  DXSdaiPrimitiveH value_;  // never a select itself
};

#pragma once
// The JSON reader of design files (not part of their interface). It reads the text in one pass
// and builds the values of one record at a time (a product, a representation, one element of a
// body array ...) in an arena that is reused for the next record: no tree of the whole file, no
// map per object, no copy of a text without escapes and none of a number. Values keep where they
// stand in the text, so that the line of a field is counted only when a message needs it.
//
// Syntax errors read as the JSON library the format was first read with wrote them ("parse error
// at line 5, column 5: syntax error while parsing array - unexpected '{'; expected ']'").
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Internal to the platform library: calls within the reader are direct, and inlined where
// the compiler sees fit (no symbol of it can be interposed).
#pragma GCC visibility push(hidden)
namespace qor_design {

// The same text. Keys are short: up to 16 bytes are compared as two words that overlap, which
// beats a loop over the bytes and a call of memcmp.
inline bool SameText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char *x = a.data(), *y = b.data();
  const auto same = [&](auto word) {
    decltype(word) u, v, s, t;
    std::memcpy(&u, x, sizeof u), std::memcpy(&v, y, sizeof v);
    std::memcpy(&s, x + n - sizeof s, sizeof s), std::memcpy(&t, y + n - sizeof t, sizeof t);
    return ((u ^ v) | (s ^ t)) == 0;
  };
  if (n >= 8) return n <= 16 ? same(std::uint64_t()) : std::memcmp(x, y, n) == 0;
  if (n >= 4) return same(std::uint32_t());
  if (n >= 2) return same(std::uint16_t());
  return n == 0 || *x == *y;
}

struct Entry;

// One JSON value. Texts point into the design's text, or into the reader's arena where escapes
// were undone; arrays and objects into the arena.
class Value {
 public:
  enum class Type : std::uint8_t { Null, Boolean, Integer, Unsigned, Real, String, Array, Object };

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::Null; }
  bool is_boolean() const { return type_ == Type::Boolean; }
  bool is_number() const { return type_ == Type::Integer || type_ == Type::Unsigned || type_ == Type::Real; }
  // Written without a fraction or an exponent (and within 64 bits).
  bool is_number_integer() const { return type_ == Type::Integer || type_ == Type::Unsigned; }
  bool is_string() const { return type_ == Type::String; }
  bool is_array() const { return type_ == Type::Array; }
  bool is_object() const { return type_ == Type::Object; }
  // Where the value starts in the text.
  std::size_t Offset() const { return offset_; }

  // The elements of an array or the members of an object; 0 for any other value.
  std::size_t size() const { return type_ == Type::Array || type_ == Type::Object ? size_ : 0; }
  bool empty() const { return size() == 0; }
  const Value& operator[](std::size_t i) const { return items_[i]; }
  std::span<const Value> Items() const { return is_array() ? std::span<const Value>(items_, size_) : std::span<const Value>(); }
  std::span<const Entry> Members() const;
  // The member `key` of an object; null when absent (or not an object).
  const Entry* FindEntry(std::string_view key) const;
  const Value* Find(std::string_view key) const;
  bool contains(std::string_view key) const { return Find(key) != nullptr; }
  // The member `key`, which the caller knows to be present.
  const Value& at(std::string_view key) const { return *Find(key); }

  bool Bool() const { return boolean_; }
  // An integer as the nearest real, a real as it is.
  double Number() const {
    return type_ == Type::Real ? real_ : type_ == Type::Integer ? static_cast<double>(integer_) : static_cast<double>(unsigned_);
  }
  // An integer (one beyond the range of long long wraps round, as a cast would).
  long long Integer() const { return type_ == Type::Unsigned ? static_cast<long long>(unsigned_) : integer_; }
  // Whether the value is an integer from `low` to `high`.
  bool IntegerIn(long long low, long long high) const {
    return type_ == Type::Integer ? integer_ >= low && integer_ <= high
                                  : type_ == Type::Unsigned && high >= 0 && unsigned_ <= static_cast<std::uint64_t>(high);
  }
  std::string_view Text() const { return is_string() ? std::string_view(text_, size_) : std::string_view(); }
  std::string String() const { return std::string(Text()); }

 private:
  friend class Parser;
  friend class Arena;
  union {
    bool boolean_;
    std::int64_t integer_;
    std::uint64_t unsigned_;
    double real_;
    const char* text_;
    const Value* items_;
    const Entry* members_ = nullptr;
  };
  std::uint32_t size_ = 0;
  Type type_ = Type::Null;
  std::size_t offset_ = 0;
};

struct Entry {
  std::string_view key;
  std::size_t keyOffset;  // where the key starts: the line of a member is its key's
  Value value;
};

inline std::span<const Entry> Value::Members() const {
  return is_object() ? std::span<const Entry>(members_, size_) : std::span<const Entry>();
}

inline const Entry* Value::FindEntry(std::string_view key) const {
  if (!is_object()) return nullptr;
  for (std::uint32_t i = 0; i < size_; ++i)
    if (SameText(members_[i].key, key)) return &members_[i];
  return nullptr;
}

inline const Value* Value::Find(std::string_view key) const {
  const Entry* entry = FindEntry(key);
  return entry ? &entry->value : nullptr;
}

// Memory for values, in blocks that are kept for reuse when the arena goes back to a mark.
class Arena {
 public:
  struct Mark {
    std::size_t block = 0, used = 0;
  };
  // Blocks start at `firstBlock` bytes and double up to kBlock: an arena that keeps little (the
  // records of a small representation) takes little.
  static constexpr std::size_t kBlock = 64 * 1024;
  explicit Arena(std::size_t firstBlock = kBlock) : firstBlock_(firstBlock) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void* Allocate(std::size_t bytes, std::size_t align = alignof(std::max_align_t)) {
    if (block_ < blocks_.size()) {
      const std::size_t at = (used_ + align - 1) & ~(align - 1);
      if (at + bytes <= blocks_[block_].size) {
        used_ = at + bytes;
        return blocks_[block_].data.get() + at;
      }
    }
    return AllocateBeyond(bytes, align);
  }
  Mark Now() const { return {block_, used_}; }
  void Rewind(Mark mark) { block_ = mark.block, used_ = mark.used; }
  // A copy of `value` and all it holds here; texts within `text` stay where they are.
  Value Copy(const Value& value, std::string_view text);

 private:
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t size;
  };
  // The next block that holds `bytes`, kept or new.
  void* AllocateBeyond(std::size_t bytes, std::size_t align);
  std::vector<Block> blocks_;
  std::size_t block_ = 0, used_ = 0;
  std::size_t firstBlock_;
};

// Where a field stands: a member or an element (or both, "key[i]") of the field it is made from,
// which must outlive it. A path is anchored at the value it names (a record being read) so that
// the lines of the fields below it can be found; its text is made only for a message.
class Path {
 public:
  static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);

  Path() = default;  // the top level
  Path(const Path& parent, std::string_view key) : parent_(&parent), key_(key) {}
  Path(const Path& parent, std::size_t index) : parent_(&parent), index_(index) {}
  Path(const Path& parent, std::string_view key, std::size_t index) : parent_(&parent), key_(key), index_(index) {}
  // A path given whole (`text`, which must outlive it), anchored at `value` at `offset`.
  Path(std::string_view text, const Value* value, std::size_t offset)
      : key_(text), value_(value), offset_(offset), anchored_(true), whole_(true) {}

  // Anchors the path at the value it names; `offset` gives its line (a member's key).
  Path& At(const Value* value, std::size_t offset) {
    value_ = value, offset_ = offset, anchored_ = true;
    return *this;
  }

  bool IsTop() const;
  std::string Text() const;
  // Where the field stands in the text, else its nearest enclosing field; 0 when none is known.
  std::size_t Offset() const;

 private:
  const Path* parent_ = nullptr;
  std::string_view key_;
  std::size_t index_ = kNoIndex;
  const Value* value_ = nullptr;
  std::size_t offset_ = 0;
  bool anchored_ = false, whole_ = false;
};

inline Path Member(const Path& path, std::string_view key) { return Path(path, key); }
inline Path Index(const Path& path, std::size_t i) { return Path(path, i); }
inline Path Index(const Path& path, std::string_view key, std::size_t i) { return Path(path, key, i); }

// Lines of byte offsets, counted forward from the last one asked for.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text) : text_(text) {}
  int LineOf(std::size_t offset) const;
  std::string_view Source() const { return text_; }

 private:
  std::string_view text_;
  mutable std::size_t scanned_ = 0;
  mutable int line_ = 1;
};

// What the design reader makes of the records of the text. Kinds are the reader's; 0 is a value
// of no interest, whose contents are of no interest either.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // The kind of an array or object that opens as the member `key` (an element: `element`) of a
  // container of kind `parent` (-1: the top-level value).
  virtual int KindOf(int parent, std::string_view key, bool element, bool array) = 0;
  // Whether the elements of a container of `kind` are records, handed over as they end.
  virtual bool Streams(int kind) const = 0;
  // A container of `kind` opens.
  virtual void Opened(int kind) = 0;
  // An element of a container of `kind` (the member `key` of its parent) has ended; it is dropped
  // once this returns.
  virtual void Record(int kind, std::string_view key, const Value& value, const Path& path) = 0;
};

// A syntax error, its message complete with the line and the field.
struct SyntaxError {
  std::string message;
};

class Parser {
 public:
  // Nesting deeper than this is refused.
  static constexpr std::size_t kMaxDepth = 64;

  Parser(std::string_view text, RecordSink& sink);
  ~Parser();
  // Called with the offset of the record that starts next, every so many bytes read: the text
  // before it is no longer read but for messages.
  void OnProgress(std::function<void(std::size_t)> release) { release_ = std::move(release); }
  // Reads the whole text; the top-level value lives as long as the parser.
  const Value& Parse();
  std::string_view Source() const { return text_; }

 private:
  struct Frame;
  struct Lexed;

  void ParseValue(Value& out, int parentKind, std::string_view key, bool element);
  void ParseArray(Value& out, int kind, std::string_view key, bool element);
  void ParseObject(Value& out, int kind, std::string_view key, bool element);
  void ParseNumber(Value& out);
  // A number of the common forms (up to 19 digits, a finite value) at `q`, `q` past it; false,
  // and nothing read, for any other: ParseNumber then reads it, or names its fault.
  inline bool LexNumber(const char*& q, Value& out);
  // An array that holds numbers only, read without a frame; false, and nothing read, for any
  // other (or a fault): the general path then reads it, or names the fault.
  bool NumberArray(Value& out, std::size_t offset);
  void ParseLiteral(Value& out, const char* word, std::size_t length);
  // The text of the string at p_ (a key or a value, for messages), p_ past its closing quote.
  std::string_view StringAt(const char* context, int expected);
  void Push(int kind, std::string_view key, bool element, bool object, std::size_t offset);
  // After an element or member: true when a comma follows, false at `close` (both read).
  bool More(char close, const char* context, int expected) {
    SkipSpace();
    if (p_ < end_ && *p_ == ',') {
      ++p_;
      SkipSpace();
      return true;
    }
    if (p_ >= end_ || *p_ != close) Unexpected(p_, context, expected);
    ++p_;
    return false;
  }
  // The elements or members of the container that ends, moved from the scratch list to the arena.
  template <class T>
  const T* Settle(std::vector<T>& scratch, std::size_t base);
  static bool IsSpace(char c) {
    constexpr std::uint64_t kSpaces = (1ull << ' ') | (1ull << '\n') | (1ull << '\r') | (1ull << '\t');
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' && ((kSpaces >> u) & 1) != 0;
  }
  // Most tokens follow one another directly; the rest mostly a line's indentation, a run of
  // spaces looked through eight bytes at a time.
  static const char* SkipSpace(const char* p, const char* end) {
    while (p < end && IsSpace(*p)) {
      ++p;
      while (end - p >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        const std::uint64_t other = v ^ 0x2020202020202020ull;  // non-zero bytes: not a space
        if (other != 0) {
          p += std::countr_zero(other) / 8;
          break;
        }
        p += 8;
      }
    }
    return p;
  }
  void SkipSpace() { p_ = SkipSpace(p_, end_); }

  // Messages: the token at `at` is not what `context` expects (`expected`, said after it).
  Lexed Lex(const char* at) const;
  [[noreturn]] void Unexpected(const char* at, const char* context, int expected);
  [[noreturn]] void Report(const Lexed& token, const char* context, int expected);
  [[noreturn]] void Fail(std::size_t errorEnd, const std::string& what);
  std::string Field() const;
  // The path of the open container at `depth` (and of its member `key`, when given), as text.
  std::string FrameText(std::size_t depth, const std::string_view* key = nullptr) const;

  std::string_view text_;
  const char *begin_, *p_, *end_;
  const char* lastReset_;  // where the last text or number began: messages quote from there
  LineIndex lines_;
  RecordSink& sink_;
  Arena arena_;
  std::unique_ptr<Frame[]> frames_;  // the open containers, kMaxDepth at most
  std::size_t depth_ = 0;
  std::vector<std::unordered_set<std::string_view>> keySets_;  // of the large objects open, by depth
  std::vector<Value> values_;     // elements of the open arrays
  std::vector<Entry> members_;    // members of the open objects
  std::string scratch_;           // a text whose escapes are being undone
  Value root_;
  std::function<void(std::size_t)> release_;
  std::size_t released_ = 0;
};

}  // namespace qor_design
#pragma GCC visibility pop

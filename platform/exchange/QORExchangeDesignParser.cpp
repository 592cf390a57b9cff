/*
 * Turns JSON text into a tree of values held in an arena, and words the message when the text is
 * faulty. Parse descends through ParseValue, ParseArray and ParseObject; finished items gather in
 * shared scratch lists, and Settle moves each container's run of them into the arena. Arrays the
 * sink wants streamed hand over one record at a time instead and reuse its memory. Fast scans
 * handle sound text, and Lex reads a faulty token again just for the message. Texts without
 * escapes point into the source, which must therefore outlive the values.
 */
#include "QORExchangeDesignParser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>
#include <new>
#include <unordered_set>

namespace qor_design {

// ---------------------------------------------------------------------------------------------
// Values

void* Arena::AllocateBeyond(std::size_t bytes, std::size_t align) {
  // Goes round until a block has room: the current one is tried, then the one after it, and
  // failing both a new block is made from which the next round takes the piece.
  for (;;) {
    if (block_ < blocks_.size()) {
      const Block& block = blocks_[block_];
      // Rounds the position up to a multiple of `align`, which must be a power of two: with 13
      // bytes used and an alignment of 8, (13 + 7) & ~7 gives 16.
      const std::size_t at = (used_ + align - 1) & ~(align - 1);
      if (at + bytes <= block.size) {
        used_ = at + bytes;
        return block.data.get() + at;
      }
      // A following block exists when the arena was rewound to an earlier one. Its old content is
      // given up, and as it is filled from offset 0, its size need only cover `bytes`.
      if (block_ + 1 < blocks_.size() && blocks_[block_ + 1].size >= bytes) {
        ++block_, used_ = 0;
        continue;
      }
    }
    // A new block after the current one; those after it stay for later.
    const std::size_t size = std::max(std::min(kBlock, firstBlock_ << std::min<std::size_t>(blocks_.size(), 16)), bytes);
    // Inserting may move the Block records but not the storage they own, so pointers already
    // handed out stay good. The new size doubles with the number of blocks up to a cap, yet is at
    // least `bytes`, so the next round is sure to succeed at offset 0.
    block_ = blocks_.empty() ? 0 : block_ + 1;
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block_), Block{std::unique_ptr<char[]>(new char[size]), size});
    used_ = 0;
  }
}

// Copies a value with everything below it into this arena, so that it can outlast the arena it
// came from. Texts and keys lying within `text` are not copied and still point there; those made
// while decoding escapes are.
Value Arena::Copy(const Value& value, std::string_view text) {
  const auto inText = [&](const char* p) { return p >= text.data() && p <= text.data() + text.size(); };
  const auto copyText = [&](const char* p, std::size_t n) -> const char* {
    if (n == 0 || inText(p)) return p;
    char* made = static_cast<char*>(Allocate(n, 1));
    std::memcpy(made, p, n);
    return made;
  };
  Value copy = value;
  if (value.is_string()) {
    copy.text_ = copyText(value.text_, value.size_);
  } else if (value.is_array()) {
    // The row is reserved before its items are copied. Their own copies take further pieces of the
    // arena but do not move this one.
    auto* items = static_cast<Value*>(Allocate(sizeof(Value) * value.size_, alignof(Value)));
    for (std::uint32_t i = 0; i < value.size_; ++i) new (items + i) Value(Copy(value.items_[i], text));
    copy.items_ = items;
  } else if (value.is_object()) {
    auto* members = static_cast<Entry*>(Allocate(sizeof(Entry) * value.size_, alignof(Entry)));
    for (std::uint32_t i = 0; i < value.size_; ++i) {
      const Entry& from = value.members_[i];
      // Placement new, since the arena hands out raw bytes with no objects in them yet.
      // `keyOffset` is carried over, so messages about the copy can still find their line.
      new (members + i) Entry{std::string_view(copyText(from.key.data(), from.key.size()), from.key.size()),
                              from.keyOffset, Copy(from.value, text)};
    }
    copy.members_ = members;
  }
  return copy;
}

// ---------------------------------------------------------------------------------------------
// Paths and lines

bool Path::IsTop() const {
  // Climbs towards the root and answers false at the first step that carries a key or an index. A
  // whole path holds its complete text in `key_`, so its parents need not be looked at.
  for (const Path* p = this; p; p = p->parent_) {
    if (p->whole_) return p->key_.empty();
    if (!p->key_.empty() || p->index_ != kNoIndex) return false;
  }
  return true;
}

// Builds the readable form, such as `items[2].name`, by collecting the steps upwards and writing
// them in reverse. Climbing stops at a whole path, whose key already stands for everything above
// it.
std::string Path::Text() const {
  std::vector<const Path*> chain;
  for (const Path* p = this; p; p = p->whole_ ? nullptr : p->parent_) chain.push_back(p);
  std::string text;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Path& p = **it;
    if (p.whole_) {
      text = p.key_;
      continue;
    }
    // A step with a parent but with neither key nor index is a member whose name is empty, and
    // must still show: below `a` it gives `a.`. The root has no parent and adds nothing.
    if (!p.key_.empty() || (p.index_ == kNoIndex && p.parent_)) {
      if (!text.empty()) text += '.';
      text += p.key_;
    }
    if (p.index_ != kNoIndex) text += "[" + std::to_string(p.index_) + "]";
  }
  return text;
}

// Finds where the path stands in the source. It climbs to the nearest step with a known offset and
// value, then walks down from there through the parsed values; if a step is missing, the offset of
// the last one found is returned, so a message about an absent field points to its container.
std::size_t Path::Offset() const {
  std::vector<const Path*> below;
  const Path* anchor = this;
  for (; anchor && !anchor->anchored_; anchor = anchor->parent_) below.push_back(anchor);
  // Without an anchor there is nothing to count from, and the start of the text is given.
  if (!anchor) return 0;
  std::size_t offset = anchor->offset_;
  const Value* value = anchor->value_;
  for (auto it = below.rbegin(); it != below.rend() && value; ++it) {
    const Path& p = **it;
    // One step may carry both a key and an index, as `values[2]` does: the member is found first,
    // then the element within it. A member's place is that of its key, an element's that of its
    // value.
    if (!p.key_.empty() || p.index_ == kNoIndex) {
      const Entry* entry = value->FindEntry(p.key_);
      if (!entry) break;
      offset = entry->keyOffset;
      value = &entry->value;
    }
    if (p.index_ != kNoIndex) {
      if (!value->is_array() || p.index_ >= value->size()) break;
      value = &(*value)[p.index_];
      offset = value->Offset();
    }
  }
  return offset;
}

int LineIndex::LineOf(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  if (offset < scanned_) scanned_ = 0, line_ = 1;
  const char* p = text_.data() + scanned_;
  const char* const end = text_.data() + offset;
  while (p < end) {
    p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (!p) break;
    ++line_, ++p;
  }
  scanned_ = offset;
  return line_;
}

// ---------------------------------------------------------------------------------------------
// The parser


struct Parser::Frame {
  // What the sink calls this container. Once it is 0, ParseValue gives 0 to everything below
  // without asking the sink.
  int kind = 0;
  // `pending` holds from the reading of a key until its value is finished; Field then names that
  // member, and otherwise the container.
  bool object = false, pending = false;
  bool element = false;      // an element of its parent (at `index`), else its member `key`
  bool hashed = false;       // a large object: its keys are in the set of its depth
  bool hasPath = false;      // `path` is made: the top, and the containers the sink knows
  std::string_view key;      // the member it stands at, for the records of a streamed array
  std::string_view pendingKey;
  std::size_t index = 0;
  // Raised before the item itself is parsed, so the item being read has the index `count - 1`.
  std::size_t count = 0;     // elements or members so far
  Path path;
};

namespace {

// Tokens, for messages.
enum Token : int {
  // Used as an index into the names of TokenName, so both must keep the same order.
  kNone,
  kBeginObject,
  kEndObject,
  kBeginArray,
  kEndArray,
  kNameSeparator,
  kValueSeparator,
  kString,
  kNumber,
  kTrue,
  kFalse,
  kNull,
  kEndOfInput,
  kLiteralOrValue,
  kError,
};

// For example, kNumber is 8 and the entry at 8 is "number literal". The index is not checked, so
// `token` must be one of Token.
const char* TokenName(int token) {
  static const char* const kNames[] = {"<uninitialized>", "'{'", "'}'", "'['", "']'", "':'", "','",
                                       "string literal", "number literal", "true literal", "false literal",
                                       "null literal", "end of input", "'[', '{', or a literal", "<parse error>"};
  return kNames[token];
}

// Indexed by the byte itself, which the caller has found to be below 0x20.
const char* const kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF",
                                       "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                       "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }



// Gives -1 for a character that is no hexadecimal digit, which callers test before using the
// result.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the well-formed UTF-8 sequence at `p` (before `end`), 0 when it is ill-formed;
// `bad` is then the byte at fault (`end` when the text ends first).
std::size_t Utf8Sequence(const unsigned char* p, const unsigned char* end, const unsigned char*& bad) {
  const unsigned char c = *p;
  unsigned char low = 0x80, high = 0xBF;
  std::size_t n;
  // The first byte sets the length and may narrow the range of the second. 0xC0 and 0xC1 would
  // start overlong forms and are left out; after 0xE0 and 0xF0 the raised lower bound excludes
  // overlong forms too, after 0xED the lowered upper bound excludes surrogates, and after 0xF4 it
  // excludes code points beyond U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
  else {
    bad = p;
    return 0;
  }
  for (std::size_t k = 1; k < n; ++k) {
    // Tested before the byte is read, so a sequence cut off by the end of the text is not read
    // past it.
    if (p + k >= end) {
      bad = end;
      return 0;
    }
    if (p[k] < low || p[k] > high) {
      bad = p + k;
      return 0;
    }
    // The narrowed range applies to the second byte alone; later ones may be anything from 0x80 to
    // 0xBF.
    low = 0x80, high = 0xBF;
  }
  return n;
}

// Expects a code point up to 0x10FFFF that is no surrogate, which StringAt has made sure of.
// U+20AC, for instance, takes the third branch and becomes the bytes E2 82 AC.
void AppendUtf8(std::string& out, unsigned codepoint) {
  if (codepoint < 0x80) {
    out += static_cast<char>(codepoint);
  } else if (codepoint < 0x800) {
    out += static_cast<char>(0xC0 | (codepoint >> 6));
    out += static_cast<char>(0x80 | (codepoint & 0x3F));
  } else if (codepoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codepoint >> 12));
    out += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codepoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codepoint >> 18));
    out += static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codepoint & 0x3F));
  }
}

// The real a number's text gives, beyond the fast conversion's range (a result below the
// smallest subnormal, or an overflow), in the C locale whatever the process's.
double SlowReal(const char* first, const char* last) {
  // Made once, at the first call, and kept for the life of the process.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  // strtod_l needs a terminating NUL, which the source text does not have after a number.
  const std::string text(first, last);
  return strtod_l(text.c_str(), nullptr, c);
}

}  // namespace

// One token as the library the format was first read with scans it, for messages only: its
// kind, where the reader stood after it, the fault of a token that is none.
struct Parser::Lexed {
  int token;
  std::size_t end;             // characters read, the end of input counting as one
  std::string error = {};      // the fault of a token that is none
  const char* from = nullptr;  // where the token's text, as the message quotes it, starts
  bool ungotNewline = false;   // a number ended by a newline: the column reads 0
};

Parser::Parser(std::string_view text, RecordSink& sink)
    : text_(text),
      begin_(text.data()),
      p_(text.data()),
      end_(text.data() + text.size()),
      lastReset_(text.data()),
      lines_(text),
      sink_(sink) {
  // The frames are made once at full size and do not move. ParseArray and ParseObject hold a
  // reference to their frame while deeper ones are pushed, and the paths of frames refer to those
  // above them.
  frames_ = std::make_unique<Frame[]>(kMaxDepth + 1);
  keySets_.resize(kMaxDepth + 1);
  values_.reserve(256);
  members_.reserve(256);
}

// Defined here because deleting the frames needs the complete Frame, which this file defines.
Parser::~Parser() = default;

// Reads one value and then expects the end of the text. The reference returned is to a member of
// the parser and lasts as long as the parser does.
const Value& Parser::Parse() {
  if (p_ < end_ && static_cast<unsigned char>(*p_) == 0xEF) {
    if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[1]) == 0xBB && static_cast<unsigned char>(p_[2]) == 0xBF) {
      p_ += 3;
    } else {
      // The bytes read up to the first that is not the mark's.
      std::size_t read = 1;
      while (read < 3 && p_ + read < end_ && static_cast<unsigned char>(p_[read]) == (read == 1 ? 0xBB : 0xBF)) ++read;
      // The end given counts the byte at fault as read. After EF BB 41 two bytes match, so the end
      // is 3; if the text stops first, the end of input counts as one more.
      Report({kError, p_ + read < end_ ? read + 1 : text_.size() + 1, "invalid BOM; must be 0xEF 0xBB 0xBF if given",
              begin_},
             "value", kNone);
    }
  }
  SkipSpace();
  // The top value has the parent kind -1 and not 0, since 0 would keep the sink from being asked
  // about anything.
  ParseValue(root_, -1, {}, true);
  SkipSpace();
  // A NUL character ends the input, as it did for the first reader.
  if (p_ < end_ && *p_ != '\0') Unexpected(p_, "value", kEndOfInput);
  return root_;
}

// Expects `p_` at the first character of the value, with space already skipped, and leaves it just
// after the last one. Each case fills `out` with its type, content and offset; a fault ends in a
// throw from Fail, so there is no result to test.
void Parser::ParseValue(Value& out, int parentKind, std::string_view key, bool element) {
  if (p_ >= end_) Unexpected(p_, "value", kLiteralOrValue);
  switch (*p_) {
    case '{':
    case '[': {
      const bool array = *p_ == '[';
      // A container the sink has no use for makes its whole content unknown to the sink as well.
      const int kind = parentKind == 0 ? 0 : sink_.KindOf(parentKind, key, element, array);
      if (array)
        ParseArray(out, kind, key, element);
      else
        ParseObject(out, kind, key, element);
      return;
    }
    case '"': {
      // Taken before StringAt moves `p_`, so the value's offset is that of its opening quote.
      const std::size_t offset = static_cast<std::size_t>(p_ - begin_);
      const std::string_view text = StringAt("value", kLiteralOrValue);
      out.type_ = Value::Type::String;
      out.text_ = text.data();
      out.size_ = static_cast<std::uint32_t>(text.size());
      out.offset_ = offset;
      return;
    }
    case 't': return ParseLiteral(out, "true", 4);
    case 'f': return ParseLiteral(out, "false", 5);
    case 'n': return ParseLiteral(out, "null", 4);
    default:
      if (*p_ == '-' || IsDigit(*p_)) return ParseNumber(out);
      Unexpected(p_, "value", kLiteralOrValue);
  }
}

// Opens a frame for a container about to be read; the caller steps past the bracket afterwards and
// takes the frame off again by lowering `depth_`. Frames are used over and over, so the fields
// left by an earlier container are set anew here.
void Parser::Push(int kind, std::string_view key, bool element, bool object, std::size_t offset) {
  if (depth_ >= kMaxDepth) {
    // The message names the deepest container that still had a frame, as the new one gets none.
    const std::string at = FrameText(depth_ - 1);
    throw SyntaxError{"line " + std::to_string(lines_.LineOf(offset)) + ": " + (at.empty() ? "(top level)" : at) +
                      ": nested deeper than " + std::to_string(kMaxDepth) + " levels"};
  }
  Frame& frame = frames_[depth_++];
  frame.kind = kind;
  frame.object = object;
  frame.pending = false;
  frame.hashed = false;
  frame.key = key;
  frame.count = 0;
  frame.element = element;
  // The parent has already counted this item, hence the minus one; the top frame has no parent and
  // gets 0.
  frame.index = depth_ > 1 ? frames_[depth_ - 2].count - 1 : 0;
  // Paths are made only where the sink is told of records (from the top down); below, a message
  // makes the text from the frames.
  frame.hasPath = depth_ == 1 || (kind != 0 && frames_[depth_ - 2].hasPath);
  if (frame.hasPath) {
    if (depth_ == 1)
      frame.path = Path();
    else
      frame.path = element ? Path(frames_[depth_ - 2].path, frame.index) : Path(frames_[depth_ - 2].path, key);
  }
  // Told last, when the frame is complete.
  if (kind != 0) sink_.Opened(kind);
}

// The path of the frame at `depth`, or of its member `key`. Frames without a path of their own are
// filled in from the nearest one above that has it; the top frame does, which ends the search.
// `depth` must be that of an open frame.
std::string Parser::FrameText(std::size_t depth, const std::string_view* key) const {
  std::size_t anchor = depth;
  while (!frames_[anchor].hasPath) --anchor;
  std::vector<Path> chain;
  // Each Path made below refers to the one before it, so the vector must not grow and move them:
  // room for the whole chain is taken first.
  chain.reserve(depth - anchor + 1);
  const Path* at = &frames_[anchor].path;
  for (std::size_t i = anchor + 1; i <= depth; ++i) {
    const Frame& f = frames_[i];
    chain.push_back(f.element ? Path(*at, f.index) : Path(*at, f.key));
    at = &chain.back();
  }
  return key ? Member(*at, *key).Text() : at->Text();
}

// Three ways lead through here: NumberArray for arrays of plain numbers, the streaming loop for
// arrays the sink takes record by record, and the gathering loop for the others.
void Parser::ParseArray(Value& out, int kind, std::string_view key, bool element) {
  const std::size_t offset = static_cast<std::size_t>(p_ - begin_);
  // Most arrays hold a few numbers (coordinates, indices): read without a frame.
  if (kind == 0 && NumberArray(out, offset)) return;
  Push(kind, key, element, false, offset);
  ++p_;
  Frame& frame = frames_[depth_ - 1];
  const bool streams = kind != 0 && sink_.Streams(kind);
  // The scratch list is shared by the arrays being read. What lies below `base` belongs to outer
  // ones, and an inner array takes its items off again in Settle, so the items from `base` on are
  // those of this array in order.
  const std::size_t base = values_.size();
  SkipSpace();
  if (p_ < end_ && *p_ == ']') {
    ++p_;
  } else {
    for (;;) {
      ++frame.count;
      Value item;
      if (streams) {
        // Marks the arena before the record is read, and Rewind frees everything the record took
        // once the sink has seen it. Memory thus stays at the size of one record, and a sink that
        // keeps part of a record must copy it, for which Arena::Copy is there.
        const Arena::Mark mark = arena_.Now();
        ParseValue(item, kind, {}, true);
        Path path(frame.path, frame.count - 1);
        // Anchors the path at this record, so that Path::Offset can find the fields inside it
        // while the sink works on it.
        path.At(&item, item.offset_);
        sink_.Record(kind, frame.key, item, path);
        arena_.Rewind(mark);
        const std::size_t at = static_cast<std::size_t>(p_ - begin_);
        // Reports progress when at least 4 MiB of text (4 x 1048576 bytes) have been read since
        // the last report, and not after each record.
        if (release_ && at - released_ >= (std::size_t(4) << 20)) release_(released_ = at);
      } else {
        // Most arrays hold numbers: read without the dispatch of ParseValue.
        if (p_ < end_ && (*p_ == '-' || IsDigit(*p_)))
          ParseNumber(item);
        else
          ParseValue(item, kind, {}, true);
        values_.push_back(item);
      }
      if (!More(']', "array", kEndArray)) break;
    }
  }
  out.type_ = Value::Type::Array;
  // A streamed array has put nothing in the scratch list, so it comes out as an array of size 0.
  out.size_ = static_cast<std::uint32_t>(values_.size() - base);
  out.items_ = Settle(values_, base);
  out.offset_ = offset;
  --depth_;
}

// Reads an array made up of plain numbers without opening a frame. Whatever it can't handle (an
// empty array, another kind of item, a fault, a number too long for LexNumber) gives false with
// `p_` untouched and the scratch list as it was; ParseArray then starts over with a frame, from
// which messages get their field.
bool Parser::NumberArray(Value& out, std::size_t offset) {
  const char* q = p_ + 1;
  const auto space = [&] { q = SkipSpace(q, end_); };
  space();
  // The first numbers in place; a longer array goes on in the scratch list.
  constexpr std::size_t kFew = 16;
  // Raw bytes, so that no sixteen values have to be constructed for an array of two or three.
  alignas(Value) unsigned char room[kFew * sizeof(Value)];
  Value* const few = reinterpret_cast<Value*>(room);
  std::size_t n = 0;
  const std::size_t base = values_.size();
  const char* last = nullptr;
  for (;;) {
    last = q;
    Value item;
    if (q >= end_ || !LexNumber(q, item)) {
      // Takes back numbers that had already gone to the scratch list, which would otherwise become
      // items of the outer array.
      values_.resize(base);
      return false;
    }
    item.offset_ = static_cast<std::size_t>(last - begin_);
    if (n < kFew)
      std::memcpy(static_cast<void*>(few + n), &item, sizeof(Value));
    else
      values_.push_back(item);
    // When the sixteenth number arrives, the sixteen in place move to the scratch list, and the
    // seventeenth and later ones are appended there. An array of exactly 16 therefore ends in the
    // branch with Settle, one of 15 in the branch that copies from `few`.
    if (++n == kFew) values_.insert(values_.end(), few, few + kFew);
    space();
    if (q < end_ && *q == ',') {
      ++q;
      space();
      continue;
    }
    if (q < end_ && *q == ']') break;
    values_.resize(base);
    return false;
  }
  p_ = q + 1;
  // The start of the last number, just as ParseNumber would have left it; a later message quotes
  // the text from there.
  lastReset_ = last;
  out.type_ = Value::Type::Array;
  out.size_ = static_cast<std::uint32_t>(n);
  if (n < kFew) {
    auto* settled = static_cast<Value*>(arena_.Allocate(sizeof(Value) * n, alignof(Value)));
    std::memcpy(static_cast<void*>(settled), few, sizeof(Value) * n);
    out.items_ = settled;
  } else {
    out.items_ = Settle(values_, base);
  }
  out.offset_ = offset;
  return true;
}

// Reads the members in order and refuses a name given twice. The members gather in a shared
// scratch list above `base`, as the items do in ParseArray.
void Parser::ParseObject(Value& out, int kind, std::string_view key, bool element) {
  const std::size_t offset = static_cast<std::size_t>(p_ - begin_);
  Push(kind, key, element, true, offset);
  ++p_;
  Frame& frame = frames_[depth_ - 1];
  const std::size_t base = members_.size();
  SkipSpace();
  if (p_ < end_ && *p_ == '}') {
    ++p_;
  } else {
    for (;;) {
      // Also where a comma before the closing brace is caught: in `{"a":1,}` a key has to follow
      // the comma.
      if (p_ >= end_ || *p_ != '"') Unexpected(p_, "object key", kString);
      const std::size_t keyOffset = static_cast<std::size_t>(p_ - begin_);
      const std::string_view name = StringAt("object key", kString);
      // A duplicate: a scan of the few members read so far, a hash of them in a large object.
      bool duplicate = false;
      constexpr std::size_t kScanned = 16;
      // Up to 16 earlier members are compared one by one. The seventeenth finds `count` at 16 and
      // fills the set with the names read so far, after which each further name costs one
      // insertion.
      if (frame.count < kScanned) {
        for (std::size_t i = base; i < members_.size() && !duplicate; ++i) duplicate = SameText(members_[i].key, name);
      } else {
        // One set per depth, because an outer object still needs its own while an inner one is
        // read. It may hold names of an earlier object at this depth, hence the clear before its
        // first use.
        std::unordered_set<std::string_view>& keys = keySets_[depth_ - 1];
        if (!frame.hashed) {
          keys.clear();
          for (std::size_t i = base; i < members_.size(); ++i) keys.insert(members_[i].key);
          frame.hashed = true;
        }
        duplicate = !keys.insert(name).second;
      }
      if (duplicate)
        throw SyntaxError{"line " + std::to_string(lines_.LineOf(keyOffset)) + ": " + FrameText(depth_ - 1, &name) +
                          ": duplicate field"};
      ++frame.count;
      // From here to the end of the value, a fault is reported under this member's name.
      frame.pending = true;
      frame.pendingKey = name;
      SkipSpace();
      if (p_ >= end_ || *p_ != ':') Unexpected(p_, "object separator", kNameSeparator);
      ++p_;
      SkipSpace();
      // Held in a local until its value is complete. Inner objects use the same scratch list, so
      // an entry pushed earlier would be followed by their members instead of its own next one.
      Entry entry{name, keyOffset, Value()};
      ParseValue(entry.value, kind, name, false);
      frame.pending = false;
      members_.push_back(entry);
      if (!More('}', "object", kEndObject)) break;
    }
  }
  out.type_ = Value::Type::Object;
  out.size_ = static_cast<std::uint32_t>(members_.size() - base);
  out.members_ = Settle(members_, base);
  out.offset_ = offset;
  --depth_;
}

// Moves the items from `base` on into one row of the arena and cuts the scratch list back to what
// the outer containers had. An empty container still asks for room for one item, so the allocation
// is not of zero bytes.
template <class T>
const T* Parser::Settle(std::vector<T>& scratch, std::size_t base) {
  const std::size_t n = scratch.size() - base;
  auto* settled = static_cast<T*>(arena_.Allocate(sizeof(T) * std::max<std::size_t>(n, 1), alignof(T)));
  std::uninitialized_copy(scratch.begin() + static_cast<std::ptrdiff_t>(base), scratch.end(), settled);
  scratch.resize(base);
  return settled;
}

// Reads the text at `p_`, which must be a quote, in three stages: eight bytes at a time over plain
// characters, then byte by byte to the end of a short plain text, and the full loop once an escape
// or a byte beyond ASCII turns up. The view returned points into the source or, when there were
// escapes, into the arena.
std::string_view Parser::StringAt(const char* context, int expected) {
  const char* const quote = p_;
  const char* q = p_ + 1;
  // Most texts are plain: printable ASCII without escapes, looked through eight bytes at a time.
  while (end_ - q >= 8) {
    std::uint64_t v;
    std::memcpy(&v, q, 8);
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    // The XOR turns a byte equal to the one sought into zero, and (x - 1) & ~x sets the high bit
    // of a zero byte.
    const std::uint64_t quotes = v ^ (kOnes * '"'), slashes = v ^ (kOnes * '\\');
    // A byte's high bit marks a quote, a backslash, a control character or a byte beyond ASCII.
    const std::uint64_t special =
        ((quotes - kOnes) & ~quotes) | ((slashes - kOnes) & ~slashes) | ((v - kOnes * 0x20) & ~v) | v;
    if ((special & kHigh) == 0) {
      q += 8;
      continue;
    }
    // The lowest mark is the first special byte, as the first byte in memory is the lowest of the
    // word on a little-endian machine. In `abc"defg` it is bit 31, and 31 / 8 moves on 3 bytes to
    // the quote. A borrow can set a false mark only above a true one, so the lowest is exact.
    q += std::countr_zero(special & kHigh) / 8;
    break;
  }
  while (q < end_) {
    const auto c = static_cast<unsigned char>(*q);
    if (c == '"') {
      p_ = q + 1;
      lastReset_ = quote;
      return {quote + 1, static_cast<std::size_t>(q - quote - 1)};
    }
    // Leaves `q` at the byte that needs more care; the full loop goes on from there.
    if (c == '\\' || c < 0x20 || c >= 0x80) break;
    ++q;
  }
  bool copied = false;
  const auto copy = [&] {
    // Copying starts at the first escape, with the characters passed so far. Until then the text
    // equals its source and needs no memory of its own, even if it holds UTF-8 beyond ASCII.
    if (!copied) scratch_.assign(quote + 1, q), copied = true;
  };
  for (;;) {
    // The opening quote is passed and not `q`, because Lex scans the text again from its start to
    // find and word the fault.
    if (q >= end_) Unexpected(quote, context, expected);
    const auto c = static_cast<unsigned char>(*q);
    if (c == '"') break;
    if (c < 0x20) Unexpected(quote, context, expected);
    if (c == '\\') {
      copy();
      if (q + 1 >= end_) Unexpected(quote, context, expected);
      const char e = q[1];
      const char* simple = std::strchr("\"\\/bfnrt", e);
      // strchr also finds the terminating NUL of its list, so a NUL after the backslash has to be
      // excluded.
      if (e != '\0' && simple) {
        static const char kDecoded[] = "\"\\/\b\f\n\r\t";
        // Both lists have the same order: `n` is at position 5 in one and the newline at 5 in the
        // other.
        scratch_ += kDecoded[simple - "\"\\/bfnrt"];
        q += 2;
        continue;
      }
      if (e != 'u') Unexpected(quote, context, expected);
      const auto hex4 = [&](const char* at) -> int {
        if (end_ - at < 4) return -1;
        int value = 0;
        for (int k = 0; k < 4; ++k) {
          const int h = Hex(at[k]);
          if (h < 0) return -1;
          value = value * 16 + h;
        }
        return value;
      };
      int codepoint = hex4(q + 2);
      if (codepoint < 0) Unexpected(quote, context, expected);
      q += 6;
      // The second half of a surrogate pair may not come first.
      if (codepoint >= 0xDC00 && codepoint <= 0xDFFF) Unexpected(quote, context, expected);
      if (codepoint >= 0xD800 && codepoint <= 0xDBFF) {
        // The first half needs a second escape right behind it; -1 stands for a missing or
        // malformed one and fails the range test that follows.
        const int low = end_ - q >= 2 && q[0] == '\\' && q[1] == 'u' ? hex4(q + 2) : -1;
        if (low < 0xDC00 || low > 0xDFFF) Unexpected(quote, context, expected);
        // Joins the halves: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        codepoint = 0x10000 + ((codepoint - 0xD800) << 10) + (low - 0xDC00);
        q += 6;
      }
      AppendUtf8(scratch_, static_cast<unsigned>(codepoint));
      continue;
    }
    if (c >= 0x80) {
      const unsigned char* bad = nullptr;
      const std::size_t n = Utf8Sequence(reinterpret_cast<const unsigned char*>(q),
                                         reinterpret_cast<const unsigned char*>(end_), bad);
      if (n == 0) Unexpected(quote, context, expected);
      if (copied) scratch_.append(q, n);
      q += n;
      continue;
    }
    if (copied) scratch_ += static_cast<char>(c);
    ++q;
  }
  p_ = q + 1;
  lastReset_ = quote;
  if (!copied) return {quote + 1, static_cast<std::size_t>(q - quote - 1)};
  // `scratch_` is used again by the next text with escapes, so the decoded characters need a place
  // of their own in the arena.
  char* made = static_cast<char*>(arena_.Allocate(std::max<std::size_t>(scratch_.size(), 1), 1));
  std::memcpy(made, scratch_.data(), scratch_.size());
  return {made, scratch_.size()};
}

void Parser::ParseLiteral(Value& out, const char* word, std::size_t length) {
  // The length is tested first, so that memcmp does not read past the end. What follows the word
  // is left to the caller, which finds no separator after the `true` of `truex`.
  if (static_cast<std::size_t>(end_ - p_) < length || std::memcmp(p_, word, length) != 0)
    Unexpected(p_, "value", kLiteralOrValue);
  out.offset_ = static_cast<std::size_t>(p_ - begin_);
  if (word[0] == 'n') {
    out.type_ = Value::Type::Null;
  } else {
    out.type_ = Value::Type::Boolean;
    out.boolean_ = word[0] == 't';
  }
  p_ += length;
}

namespace {

// Whether the 8 bytes at `p` are all digits, and their value.
bool EightDigits(const char* p, std::uint64_t& value) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  // A digit is 0x30 to 0x39: its upper half must be 3, and must still be 3 after adding 6. The
  // colon, 0x3A, becomes 0x40 and fails.
  if ((((v & 0xF0F0F0F0F0F0F0F0ull) | (((v + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) !=
       0x3333333333333333ull))
    return false;
  // Joins neighbours three times, to two, four and eight digits: "12345678" becomes 12, 34, 56,
  // 78, then 1234 and 5678, then 12345678. Each factor is 10, 100 or 10000 shifted by one group,
  // plus 1. The first character must be the lowest byte, as on little-endian machines.
  v = (v & 0x0F0F0F0F0F0F0F0Full) * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
  value = (v & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32;
  return true;
}

// The powers of ten a decimal of few digits is divided by.
constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Full-precision decimals (17 to 19 digits) and short exponents: mantissa x 10^scale as the
// nearest double, through one correctly rounded operation in the 64-bit significand of the x87
// extended format, where both the mantissa and the power of ten (up to 10^27) are exact. Rounding
// that result again to a double gives the nearest double unless it lies exactly halfway between
// two doubles, where the exact value may not: false then (and on other machines), and the caller
// converts the text.
bool ExtendedReal(std::uint64_t mantissa, int scale, double& value) {
  if constexpr (std::numeric_limits<long double>::digits != 64) {
    return false;
  } else {
    // Beyond 27 the table has no power, and a zero is left to the conversion from text.
    if (scale < -27 || scale > 27 || mantissa == 0) return false;
    static constexpr auto kExtendedPowers = [] {
      std::array<long double, 28> powers{};
      long double power = 1;
      for (long double& p : powers) p = power, power *= 10;
      return powers;
    }();
    const long double x = scale < 0 ? static_cast<long double>(mantissa) / kExtendedPowers[std::size_t(-scale)]
                                    : static_cast<long double>(mantissa) * kExtendedPowers[std::size_t(scale)];
    // The significand's 11 bits below a double's: 0x400 is the halfway pattern.
    std::uint64_t significand;
    // The first eight bytes of an x87 extended value are its significand.
    std::memcpy(&significand, &x, sizeof significand);
    if ((significand & 0x7FF) == 0x400) return false;
    value = static_cast<double>(x);
    return std::isfinite(value);
  }
}

}  // namespace

// The fast way for numbers, shared by ParseNumber and NumberArray. It moves `at` and fills `out`
// only when it succeeds; false means that the number is malformed or beyond this way, and
// ParseNumber's own scan decides which. `at` must be before the end of the text.
__attribute__((always_inline)) inline bool Parser::LexNumber(const char*& at, Value& out) {
  const char* const start = at;
  const char* q = at;
  const bool negative = *q == '-';
  q += negative;
  // The digits as one integer: up to 19 of them cannot overflow; longer numbers take the
  // general way.
  std::uint64_t mantissa = 0;
  const char* const first = q;
  // A leading zero stands alone: of `012` only the 0 is taken, and the caller then meets the 1
  // where a separator should be.
  if (q < end_ && *q == '0') {
    ++q;
  } else if (q < end_ && *q >= '1' && *q <= '9') {
    do mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q++ - '0');
    while (q < end_ && IsDigit(*q));
  } else {
    return false;
  }
  std::size_t digits = static_cast<std::size_t>(q - first), decimals = 0;
  const bool dot = q < end_ && *q == '.';
  if (dot) {
    const char* const fraction = ++q;
    std::uint64_t eight;
    // Full-precision decimals: eight digits at a time (a fraction of one digit is not tried).
    while (end_ - q >= 8 && IsDigit(q[1]) && EightDigits(q, eight)) mantissa = mantissa * 100000000 + eight, q += 8;
    while (q < end_ && IsDigit(*q)) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q++ - '0');
    decimals = static_cast<std::size_t>(q - fraction);
    if (decimals == 0) return false;
    digits += decimals;
  }
  // Tested after the loops, so the integer may have wrapped by now; it is not used in that case.
  // The zero before the point counts as a digit as well.
  if (digits > 19) return false;
  bool exponent = false;
  int power = 0;  // the exponent's value, when it has few digits
  if (q < end_ && (*q == 'e' || *q == 'E')) {
    exponent = true;
    ++q;
    const bool below = q < end_ && *q == '-';
    if (q < end_ && (*q == '+' || *q == '-')) ++q;
    if (q >= end_ || !IsDigit(*q)) return false;
    const char* const digitsStart = q;
    while (q < end_ && IsDigit(*q)) {
      if (q - digitsStart < 4) power = power * 10 + (*q - '0');
      ++q;
    }
    // Four or more digits count as out of range even when they are small, as in 1e0003; such a
    // number is converted from its text below.
    if (q - digitsStart >= 4) power = 9999;  // far beyond the ranges below
    if (below) power = -power;
  }
  constexpr std::uint64_t kExact = std::uint64_t(1) << 53;
  if (!dot && !exponent) {
    // The type follows the size: 9223372036854775807 is still an Integer, and 9223372036854775808
    // becomes Unsigned.
    if (!negative && mantissa <= static_cast<std::uint64_t>(INT64_MAX)) {
      out.type_ = Value::Type::Integer;
      out.integer_ = static_cast<std::int64_t>(mantissa);
    } else if (!negative) {
      out.type_ = Value::Type::Unsigned;
      out.unsigned_ = mantissa;
    } else if (mantissa <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
      out.type_ = Value::Type::Integer;
      // Negates in unsigned arithmetic, since 2^63 has no positive counterpart in a signed
      // integer; the result is then the smallest one.
      out.integer_ = static_cast<std::int64_t>(0 - mantissa);
    } else {
      return false;
    }
    at = q;
    return true;
  }
  double value = 0;
  // For 1.5e3 the digits are 15, with one decimal and a power of 3, so the scale is 2 and the
  // value 15 x 100.
  const int scale = power - static_cast<int>(decimals);  // the value is mantissa x 10^scale
  // Up to 2^53 an integer is exact in a double, and so are the powers of ten up to 10^22. 12.25 is
  // thus 1225 / 100, rounded once.
  if (dot && !exponent && mantissa <= kExact && decimals <= 22) {
    // One correctly rounded division when both are exact in a double.
    value = static_cast<double>(mantissa) / kPowers[decimals];
    if (negative) value = -value;
  } else if (!ExtendedReal(mantissa, scale, value)) {
    // Starts at the sign, so this result is already negative where needed and must not be negated
    // again.
    const auto [end, fault] = std::from_chars(start, q, value);
    if (fault != std::errc() || end != q || !std::isfinite(value)) return false;
  } else if (negative) {
    value = -value;
  }
  out.type_ = Value::Type::Real;
  out.real_ = value;
  at = q;
  return true;
}

// Tries LexNumber first. The scan after it takes numbers of any length and is the one that reports
// a malformed number.
void Parser::ParseNumber(Value& out) {
  {
    const char* q = p_;
    if (LexNumber(q, out)) {
      out.offset_ = static_cast<std::size_t>(p_ - begin_);
      lastReset_ = p_;
      p_ = q;
      return;
    }
  }
  const char* const start = p_;
  const char* q = p_;
  const bool negative = *q == '-';
  if (negative) ++q;
  // One pass: the digits as one integer (while it is exact), the decimals after the point.
  constexpr std::uint64_t kExact = std::uint64_t(1) << 53;
  std::uint64_t mantissa = 0;
  bool overflow = false, exponent = false;
  std::size_t decimals = 0;
  const auto digits = [&](std::size_t& count) {
    for (; q < end_ && IsDigit(*q); ++q, ++count) {
      const auto digit = static_cast<std::uint64_t>(*q - '0');
      // True when ten times the integer plus the digit would pass the 64-bit limit. The integer
      // wraps from there on, so it must not be used once `overflow` is set.
      if (mantissa > (UINT64_MAX - digit) / 10) overflow = true;
      mantissa = mantissa * 10 + digit;
    }
  };
  std::size_t whole = 0;
  if (q < end_ && *q == '0')
    ++q, ++whole;
  else if (q < end_ && *q >= '1' && *q <= '9')
    digits(whole);
  else
    Unexpected(start, "value", kLiteralOrValue);
  // Taken before the decimals are read, which go on adding to `mantissa`: these two describe the
  // digits before the point.
  const bool integral = !overflow;
  const std::uint64_t magnitude = mantissa;
  const bool dot = q < end_ && *q == '.';
  if (dot) {
    ++q;
    if (q >= end_ || !IsDigit(*q)) Unexpected(start, "value", kLiteralOrValue);
    digits(decimals);
  }
  if (q < end_ && (*q == 'e' || *q == 'E')) {
    exponent = true;
    ++q;
    if (q < end_ && (*q == '+' || *q == '-')) ++q;
    if (q >= end_ || !IsDigit(*q)) Unexpected(start, "value", kLiteralOrValue);
    while (q < end_ && IsDigit(*q)) ++q;
  }
  p_ = q;
  lastReset_ = start;
  out.offset_ = static_cast<std::size_t>(start - begin_);
  if (!dot && !exponent && integral) {
    if (!negative && magnitude <= static_cast<std::uint64_t>(INT64_MAX)) {
      out.type_ = Value::Type::Integer;
      out.integer_ = static_cast<std::int64_t>(magnitude);
      return;
    }
    if (!negative) {
      out.type_ = Value::Type::Unsigned;
      out.unsigned_ = magnitude;
      return;
    }
    // An integer below -2^63 passes this test by and becomes a Real, as does a positive one of
    // more than 64 bits such as 18446744073709551616.
    if (magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
      out.type_ = Value::Type::Integer;
      out.integer_ = static_cast<std::int64_t>(0 - magnitude);
      return;
    }
  }
  // A decimal of few digits is its digits divided by a power of ten: one correctly rounded
  // division when both are exact in a double.
  double value = 0;
  if (dot && !exponent && !overflow && mantissa <= kExact && decimals <= 22) {
    value = static_cast<double>(mantissa) / kPowers[decimals];
    if (negative) value = -value;
  } else {
    const auto [end, fault] = std::from_chars(start, q, value);
    // from_chars reports a result out of range without saying on which side. SlowReal settles it:
    // 1e-400 gives 0 and is accepted, 1e400 gives infinity and fails below.
    if (fault != std::errc() || end != q) value = SlowReal(start, q);
    if (!std::isfinite(value))
      Fail(static_cast<std::size_t>(q - begin_), "number overflow parsing '" + std::string(start, q) + "'");
  }
  out.type_ = Value::Type::Real;
  out.real_ = value;
}

// ---------------------------------------------------------------------------------------------
// Messages

Parser::Lexed Parser::Lex(const char* p) const {
  // Scans one token again after a fault. The token may well be sound and merely out of place, as
  // the 1 in `{1`; Report then calls it unexpected. The rules here must agree with those of
  // StringAt and ParseNumber, or a refused text would be reported as a sound one.
  const std::size_t size = text_.size();
  const auto at = [&](const char* q) { return static_cast<std::size_t>(q - begin_); };
  const auto fault = [&](const char* q, std::string message, const char* from) {
    // The end counts the character at fault as read, and the end of input as one character past
    // the text.
    return Lexed{kError, q >= end_ ? size + 1 : at(q) + 1, std::move(message), from};
  };
  if (p >= end_) return {kEndOfInput, size + 1};
  switch (*p) {
    case '{': return {kBeginObject, at(p) + 1};
    case '}': return {kEndObject, at(p) + 1};
    case '[': return {kBeginArray, at(p) + 1};
    case ']': return {kEndArray, at(p) + 1};
    case ':': return {kNameSeparator, at(p) + 1};
    case ',': return {kValueSeparator, at(p) + 1};
    case '\0': return {kEndOfInput, at(p) + 1};
    case 't':
    case 'f':
    case 'n': {
      // The first letter decides which word was meant, and the first character that differs from
      // it is the fault.
      const char* word = *p == 't' ? "true" : *p == 'f' ? "false" : "null";
      const std::size_t n = std::strlen(word);
      for (std::size_t i = 1; i < n; ++i)
        if (p + i >= end_ || p[i] != word[i]) return fault(p + i, "invalid literal", lastReset_);
      return {*p == 't' ? kTrue : *p == 'f' ? kFalse : kNull, at(p) + n};
    }
    case '"': {
      for (const char* q = p + 1;;) {
        if (q >= end_) return fault(q, "invalid string: missing closing quote", p);
        const auto c = static_cast<unsigned char>(*q);
        if (c == '"') return {kString, at(q) + 1};
        if (c < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "%.4X", c);
          std::string message = std::string("invalid string: control character U+") + code + " (" + kControlNames[c] +
                    ") must be escaped to \\u" + code;
          // These five have a short escape. The list is indexed from 0x08, so a tab picks the `t`;
          // its question mark stands for 0x0B, which the condition leaves out.
          if (c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D)
            message += std::string(" or \\") + "btn?fr"[c - 0x08];
          return fault(q, std::move(message), p);
        }
        if (c == '\\') {
          ++q;
          if (q < end_ && *q != '\0' && std::strchr("\"\\/bfnrt", *q)) {
            ++q;
            continue;
          }
          if (q >= end_ || *q != 'u') return fault(q, "invalid string: forbidden character after backslash", p);
          // Moves `q` along with the digits, so on failure it stands at the character that is no
          // digit, and the message gives that place.
          const auto hex4 = [&](const char*& h, int& value) -> bool {
            value = 0;
            for (int k = 0; k < 4; ++k, ++h) {
              if (h >= end_ || Hex(*h) < 0) return false;
              value = value * 16 + Hex(*h);
            }
            return true;
          };
          ++q;
          int codepoint = 0;
          if (!hex4(q, codepoint)) return fault(q, "invalid string: '\\u' must be followed by 4 hex digits", p);
          if (codepoint >= 0xD800 && codepoint <= 0xDBFF) {
            const char* surrogate = "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF";
            if (q >= end_ || *q != '\\') return fault(q, surrogate, p);
            if (++q >= end_ || *q != 'u') return fault(q, surrogate, p);
            ++q;
            int low = 0;
            if (!hex4(q, low)) return fault(q, "invalid string: '\\u' must be followed by 4 hex digits", p);
            // Here `q` is already past the escape, so the fault is placed at its last digit.
            if (low < 0xDC00 || low > 0xDFFF) return fault(q - 1, surrogate, p);
          } else if (codepoint >= 0xDC00 && codepoint <= 0xDFFF) {
            return fault(q - 1, "invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF", p);
          }
          continue;
        }
        if (c >= 0x80) {
          const unsigned char* bad = nullptr;
          const std::size_t n = Utf8Sequence(reinterpret_cast<const unsigned char*>(q),
                                             reinterpret_cast<const unsigned char*>(end_), bad);
          if (n == 0) return fault(reinterpret_cast<const char*>(bad), "invalid string: ill-formed UTF-8 byte", p);
          q += n;
          continue;
        }
        ++q;
      }
    }
    default: {
      if (*p != '-' && !IsDigit(*p)) return fault(p, "invalid literal", lastReset_);
      const char* q = p;
      const auto digits = [&] {
        while (q < end_ && IsDigit(*q)) ++q;
      };
      if (*q == '-') {
        ++q;
        if (q >= end_ || !IsDigit(*q)) return fault(q, "invalid number; expected digit after '-'", p);
      }
      // As in ParseNumber, nothing may follow a leading zero but a point or an exponent; further
      // digits belong to the next token.
      if (*q == '0')
        ++q;
      else
        digits();
      if (q < end_ && *q == '.') {
        ++q;
        if (q >= end_ || !IsDigit(*q)) return fault(q, "invalid number; expected digit after '.'", p);
        digits();
      }
      if (q < end_ && (*q == 'e' || *q == 'E')) {
        ++q;
        if (q < end_ && (*q == '+' || *q == '-')) {
          ++q;
          if (q >= end_ || !IsDigit(*q)) return fault(q, "invalid number; expected digit after exponent sign", p);
        } else if (q >= end_ || !IsDigit(*q)) {
          return fault(q, "invalid number; expected '+', '-', or digit after exponent", p);
        }
        digits();
      }
      Lexed number{kNumber, at(q)};
      number.ungotNewline = q < end_ && *q == '\n';
      return number;
    }
  }
}

void Parser::Unexpected(const char* at, const char* context, int expected) { Report(Lex(at), context, expected); }

// Words the message in one of two forms, for a token that could not be read or for a sound one in
// the wrong place, adds the position and hands both to Fail, which throws.
void Parser::Report(const Lexed& token, const char* context, int expected) {
  std::string message = std::string("syntax error while parsing ") + context + " - ";
  if (!token.error.empty()) {
    // The text read since the last text or number began, control characters spelt out.
    const char* last = begin_ + std::min(token.end, text_.size());
    message += token.error;
    message += "; last read: '";
    for (const char* c = token.from; c < last; ++c) {
      if (static_cast<unsigned char>(*c) <= 0x1F) {
        char code[12];
        std::snprintf(code, sizeof code, "<U+%.4X>", static_cast<unsigned char>(*c));
        message += code;
      } else {
        message += *c;
      }
    }
    message += "'";
    // After a fault inside a token the expected one is named only if it is a particular token;
    // that some value was wanted is left unsaid here, but not in the other form.
    if (expected != kLiteralOrValue && expected != kNone) message += std::string("; expected ") + TokenName(expected);
  } else {
    message += std::string("unexpected ") + TokenName(token.token);
    if (expected != kNone) message += std::string("; expected ") + TokenName(expected);
  }
  // The position as that library counted it: lines read, characters read on the last one.
  const std::string_view before = text_.substr(0, std::min(token.end, text_.size()));
  const std::size_t newline = before.rfind('\n');
  const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
  const auto lines = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t column = token.ungotNewline ? 0 : token.end - lineStart;
  Fail(token.end, "parse error at line " + std::to_string(lines + 1) + ", column " + std::to_string(column) + ": " +
                      message);
}

// Throws and does not return. The line comes from the last character read, hence the minus one. If
// that is a newline, it belongs to the line it ends, while the position in Report has already
// counted it and names the next line.
void Parser::Fail(std::size_t errorEnd, const std::string& what) {
  throw SyntaxError{"line " + std::to_string(lines_.LineOf(errorEnd == 0 ? 0 : errorEnd - 1)) + ": " + Field() + ": " +
                    what};
}

// The innermost field being read: the member whose value is unfinished, else the container itself.
// A bad number in an array is therefore reported under the array, without an index.
std::string Parser::Field() const {
  if (depth_ == 0) return "(top level)";
  const Frame& frame = frames_[depth_ - 1];
  const std::string field = frame.pending && !frame.pendingKey.empty() ? FrameText(depth_ - 1, &frame.pendingKey)
                                                                       : FrameText(depth_ - 1);
  return field.empty() ? "(top level)" : field;
}

}  // namespace qor_design

// A strict reader of ISO 10303-21 exchange structures: every deviation from the grammar is a
// SyntaxError with its line, so a sloppy writer cannot pass unnoticed.
#include <charconv>
#include <fstream>
#include <sstream>

#include "StepCheck.h"

namespace stepcheck {

SyntaxError::SyntaxError(std::size_t l, const std::string& what)
    : std::runtime_error("line " + std::to_string(l) + ": " + what), line(l) {}

// Joins the record names with '+' in file order: #1=(A()B()); gives "A+B", a simple instance just
// its entity name. Nothing is sorted, so comparisons depend on the order in which the file lists
// the partial records.
std::string Instance::Name() const {
  std::string name;
  for (const Record& r : records) {
    if (!name.empty()) name += '+';
    name += r.entity;
  }
  return name;
}

// For simple instances only: in a complex one it would be unclear whose parameters are meant, so
// that throws. front() relies on ParseInstance, which never returns an instance without at least
// one record.
const std::vector<Value>& Instance::Params() const {
  if (complex) throw std::logic_error("#" + std::to_string(id) + " is a complex instance");
  return records.front().params;
}

// Works for simple and complex instances alike. The name must match exactly, case included, and a
// missing record throws, so it cannot be mistaken for one with an empty parameter list.
const std::vector<Value>& Instance::Params(std::string_view entity) const {
  for (const Record& r : records)
    if (r.entity == entity) return r.params;
  throw std::out_of_range("#" + std::to_string(id) + " has no record " + std::string(entity));
}

// Null when the header has no such record. The pointer goes into `header`, so it holds only while
// that container is left unchanged.
const Record* File::Header(std::string_view entity) const {
  for (const Record& r : header)
    if (r.entity == entity) return &r;
  return nullptr;
}

// Expects the form FILE_SCHEMA(('NAME')): one parameter that is a list of strings. Any other shape
// gives an empty result and no exception, and list items that are not strings are passed over.
std::vector<std::string> File::Schemas() const {
  std::vector<std::string> out;
  const Record* fs = Header("FILE_SCHEMA");
  if (!fs || fs->params.size() != 1 || !fs->params[0].Is<List>()) return out;
  for (const Value& v : fs->params[0].As<List>().items)
    if (v.Is<std::string>()) out.push_back(v.As<std::string>());
  return out;
}

// The index holds positions in `instances`, not pointers, so it stays right when a File is copied
// or moved. After a change to `instances`, Index() has to run again before a lookup.
const Instance* File::Find(std::uint64_t id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : &instances[it->second];
}

// The throwing form of Find, for callers that take a dangling reference as an error.
const Instance& File::Get(std::uint64_t id) const {
  if (const Instance* inst = Find(id)) return *inst;
  throw std::out_of_range("no instance #" + std::to_string(id));
}

// Compares names exactly and knows nothing of supertypes. The result keeps file order.
std::vector<const Instance*> File::ByEntity(std::string_view entity) const {
  std::vector<const Instance*> out;
  for (const Instance& inst : instances)
    for (const Record& r : inst.records)
      if (r.entity == entity) {
        out.push_back(&inst);
        // Leaves the loop over the records, so a complex instance is listed once even if two of
        // its records bear the name.
        break;
      }
  return out;
}

void File::Index() {
  byId_.clear();
  // emplace does not overwrite: when an id occurs twice, Find gives the first instance, while both
  // stay in `instances`.
  for (std::size_t i = 0; i < instances.size(); ++i) byId_.emplace(instances[i].id, i);
}

namespace {

// Encodes one code point in one to four bytes: U+00E9 gives 0xC0|3 = C3, then 0x80|0x29 = A9. It
// checks nothing itself; callers must pass no surrogate and nothing above 0x10FFFF, which WideRun
// tests and the two-digit escapes cannot reach.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The underscore counts as a letter, so a name such as CARTESIAN_POINT is read as one keyword.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// Recursive descent with one character of lookahead. Each Parse method starts at its construct and
// leaves pos_ just behind it. Blanks are skipped before a token, by Peek, AtLiteral or Keyword,
// and not inside one, so "# 5" or ". T." is an error.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  // Reads the whole exchange structure in its fixed order. Good for one call per Parser, since
  // pos_ ends behind the text.
  File Run() {
    File file;
    Literal("ISO-10303-21");
    Expect(';');
    Literal("HEADER");
    Expect(';');
    // Also ends on a truncated file: at the end of the text ParseRecord finds no keyword and
    // throws.
    while (!AtLiteral("ENDSEC")) {
      file.header.push_back(ParseRecord());
      Expect(';');
    }
    Literal("ENDSEC");
    Expect(';');
    if (!AtLiteral("DATA")) Fail("DATA section expected");
    // Instances of all data sections go into one list in file order, so ids are looked up across
    // sections. A section's own parameter list is checked for grammar and then dropped.
    while (AtLiteral("DATA")) {
      Literal("DATA");
      // Edition 3 names data sections: DATA('name', ('SCHEMA'));
      if (Peek() == '(') ParseList();
      Expect(';');
      while (Peek() == '#') file.instances.push_back(ParseInstance());
      Literal("ENDSEC");
      Expect(';');
    }
    Literal("END-ISO-10303-21");
    Expect(';');
    // Blanks and comments may follow the last semicolon; without this skip the final line end
    // would count as text.
    SkipBlank();
    if (pos_ != s_.size()) Fail("text after END-ISO-10303-21;");
    // Has to come after the last instance is added, because the index records positions.
    file.Index();
    return file;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw SyntaxError(line_, what); }

  // Blanks and comments separate tokens; line ends carry no meaning anywhere in the file.
  void SkipBlank() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '*') {
        // Kept so that an unterminated comment is reported where it opens, not at the end of the
        // file.
        std::size_t start = line_;
        pos_ += 2;
        for (;;) {
          if (pos_ + 1 >= s_.size()) throw SyntaxError(start, "unterminated comment");
          if (s_[pos_] == '*' && s_[pos_ + 1] == '/') break;
          if (s_[pos_] == '\n') ++line_;
          ++pos_;
        }
        pos_ += 2;
      } else {
        return;
      }
    }
  }

  char Peek() {
    SkipBlank();
    // At the end of the text the result is '\0', which starts no token, so callers fall into their
    // ordinary error branches without testing for the end.
    return pos_ < s_.size() ? s_[pos_] : '\0';
  }

  void Expect(char c) {
    if (Peek() != c) Fail(std::string("'") + c + "' expected");
    ++pos_;
  }

  // Only looks, consuming nothing but blanks. The character after the word must not continue it:
  // "DATA" does not match "DATA_X", nor "ISO-10303-21" a longer hyphenated word.
  bool AtLiteral(std::string_view word) {
    SkipBlank();
    if (s_.compare(pos_, word.size(), word) != 0) return false;
    std::size_t end = pos_ + word.size();
    return end >= s_.size() || !(IsLetter(s_[end]) || IsDigit(s_[end]) || s_[end] == '-');
  }

  void Literal(std::string_view word) {
    if (!AtLiteral(word)) Fail(std::string(word) + " expected");
    pos_ += word.size();
  }

  // Standard keywords; user-defined ones start with '!'. Case is kept for the checker to judge.
  std::string Keyword() {
    SkipBlank();
    std::size_t start = pos_;
    // The '!' stays part of the returned name, so user-defined keywords cannot collide with
    // standard ones. A letter must follow it.
    if (pos_ < s_.size() && s_[pos_] == '!') ++pos_;
    if (pos_ >= s_.size() || !IsLetter(s_[pos_])) Fail("keyword expected");
    while (pos_ < s_.size() && (IsLetter(s_[pos_]) || IsDigit(s_[pos_]))) ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }

  std::uint64_t InstanceId() {
    Expect('#');
    std::size_t start = pos_;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    std::uint64_t id = 0;
    auto [p, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, id);
    // Catches '#' without digits as well as a number too large for 64 bits. Leading zeros are
    // accepted and lost: #007 is id 7.
    if (start == pos_ || ec != std::errc() || p != s_.data() + pos_) Fail("instance id expected after '#'");
    return id;
  }

  Record ParseRecord() {
    Record r;
    r.entity = Keyword();
    r.params = ParseList().items;
    return r;
  }

  Instance ParseInstance() {
    Instance inst;
    SkipBlank();
    // Taken after the blanks are skipped, so it is the line of the '#' and not the one where the
    // previous statement ended.
    inst.line = line_;
    inst.id = InstanceId();
    Expect('=');
    if (Peek() == '(') {
      inst.complex = true;
      ++pos_;
      // The body runs before the test, so an empty complex instance, #1=(), fails for want of a
      // keyword and `records` is never empty.
      do inst.records.push_back(ParseRecord());
      while (Peek() != ')');
      ++pos_;
    } else {
      inst.records.push_back(ParseRecord());
    }
    Expect(';');
    return inst;
  }

  List ParseList() {
    List list;
    Expect('(');
    // The empty list is settled here, before the loop. Inside the loop a parameter must follow
    // each comma, so "(1,)" is an error.
    if (Peek() == ')') {
      ++pos_;
      return list;
    }
    for (;;) {
      list.items.push_back(ParseParam());
      char c = Peek();
      ++pos_;
      if (c == ')') return list;
      if (c != ',') {
        --pos_;
        Fail("',' or ')' expected");
      }
    }
  }

  // The first character alone decides the kind of value; lists and typed parameters recurse.
  Value ParseParam() {
    char c = Peek();
    switch (c) {
      case '$': ++pos_; return Unset{};
      case '*': ++pos_; return Derived{};
      case '\'': return ParseString();
      case '"': return ParseBinary();
      case '.': return ParseEnum();
      case '#': return Ref{InstanceId()};
      case '(': return ParseList();
      default: break;
    }
    if (c == '+' || c == '-' || IsDigit(c)) return ParseNumber();
    if (IsLetter(c) || c == '!') {
      // A typed parameter such as LENGTH_MEASURE(2.5) takes exactly one argument; a comma after it
      // fails at the closing parenthesis.
      Typed t;
      t.type = Keyword();
      Expect('(');
      t.arg.push_back(ParseParam());
      Expect(')');
      return t;
    }
    Fail("parameter expected");
  }

  // The decimal point decides the type: "5" gives an integer, "5." a real. Tests can therefore
  // tell whether a writer put an integer where a real belongs.
  Value ParseNumber() {
    std::size_t start = pos_;
    if (s_[pos_] == '+' || s_[pos_] == '-') ++pos_;
    std::size_t digits = pos_;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    if (digits == pos_) Fail("digit expected");
    bool real = false;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      real = true;
      ++pos_;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
      // An exponent is read only after a decimal point and only with a capital E; "1E5" and "1.e5"
      // stop here and are refused as malformed below.
      if (pos_ < s_.size() && s_[pos_] == 'E') {
        ++pos_;
        if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
        std::size_t exp = pos_;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
        if (exp == pos_) Fail("exponent digits expected");
      }
    }
    // A number must end at a character that cannot belong to it, so "1.2.3" is an error and not
    // two tokens run together.
    if (pos_ < s_.size() && (IsLetter(s_[pos_]) || s_[pos_] == '.'))
      Fail("malformed number '" + std::string(s_.substr(start, pos_ + 1 - start)) + "'");
    // from_chars accepts no leading '+'.
    const char* first = s_.data() + start + (s_[start] == '+' ? 1 : 0);
    const char* last = s_.data() + pos_;
    if (real) {
      double d = 0;
      auto [p, ec] = std::from_chars(first, last, d);
      // Out of range covers what a double or, further down, a 64-bit integer cannot hold: 1.E999
      // throws and does not become infinity.
      if (ec != std::errc() || p != last) Fail("real out of range");
      return d;
    }
    std::int64_t i = 0;
    auto [p, ec] = std::from_chars(first, last, i);
    if (ec != std::errc() || p != last) Fail("integer out of range");
    return i;
  }

  // The item is stored without its dots: .T. becomes "T".
  Value ParseEnum() {
    ++pos_;
    std::size_t start = pos_;
    if (pos_ >= s_.size() || !IsLetter(s_[pos_])) Fail("enumeration item expected");
    while (pos_ < s_.size() && (IsLetter(s_[pos_]) || IsDigit(s_[pos_]))) ++pos_;
    if (pos_ >= s_.size() || s_[pos_] != '.') Fail("'.' expected after enumeration item");
    Enum e{std::string(s_.substr(start, pos_ - start))};
    ++pos_;
    return e;
  }

  Value ParseBinary() {
    ++pos_;
    std::size_t start = pos_;
    while (pos_ < s_.size() && IsUpperHex(s_[pos_])) ++pos_;
    if (pos_ >= s_.size() || s_[pos_] != '"') Fail("malformed binary");
    // The line before has made sure that a character stands at `start`. Letters sort after digits,
    // so the one comparison refuses A to F too. The count digit stays in the stored text.
    if (start == pos_ || s_[start] > '3') Fail("binary must start with the count of unused bits (0 to 3)");
    Binary b{std::string(s_.substr(start, pos_ - start))};
    ++pos_;
    return b;
  }

  // Next string character, skipping line ends (writers may break long strings).
  char StringChar() {
    for (;;) {
      // Names the line where the string opens: with a forgotten quote the scan may run far beyond
      // the actual mistake.
      if (pos_ >= s_.size()) throw SyntaxError(stringLine_, "unterminated string");
      char c = s_[pos_++];
      if (c == '\n') {
        ++line_;
        continue;
      }
      if (c == '\r') continue;
      // The casts matter where char is signed: a byte from 0x80 up would otherwise be negative and
      // be reported as below 0x20 for the wrong reason.
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
        Fail("character outside the basic alphabet in a string");
      return c;
    }
  }

  unsigned Hex(int digits) {
    unsigned v = 0;
    for (int i = 0; i < digits; ++i) {
      // Read through StringChar, so line ends between the digits are skipped and the end of the
      // text is reported as an unterminated string.
      char c = StringChar();
      if (!IsUpperHex(c)) Fail("upper-case hex digit expected in a string escape");
      // Example: "E9" gives 14, then 14 * 16 + 9 = 233. Eight digits just fill 32 bits.
      v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return v;
  }

  void ExpectString(std::string_view chars) {
    for (char want : chars)
      if (StringChar() != want) Fail("malformed string escape, '" + std::string(chars) + "' expected");
  }

  // \X2\ and \X4\ run until \X0\; both hold whole code points (X2 pairs surrogates).
  void WideRun(std::string& out, int digits) {
    for (;;) {
      // Tested before each code point, since the backslash of the end mark is no hex digit and
      // would make Hex fail.
      if (s_.compare(pos_, 4, "\\X0\\") == 0) {
        pos_ += 4;
        return;
      }
      char32_t c = Hex(digits);
      if (digits == 4 && c >= 0xD800 && c <= 0xDBFF) {
        char32_t low = Hex(4);
        if (low < 0xDC00 || low > 0xDFFF) Fail("unpaired surrogate in \\X2\\");
        // Joins a surrogate pair: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        Fail("invalid code point in a string escape");
      }
      AppendUtf8(out, c);
    }
  }

  Value ParseString() {
    stringLine_ = line_;
    ++pos_;
    std::string out;
    for (;;) {
      char c = StringChar();
      if (c == '\'') {
        // Two quotes in a row stand for one inside the string: 'it''s' reads as it's. A single
        // quote ends it.
        if (pos_ < s_.size() && s_[pos_] == '\'') {
          ++pos_;
          out += '\'';
          continue;
        }
        return out;
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      char d = StringChar();
      if (d == '\\') {
        out += '\\';
      } else if (d == 'X') {
        char k = StringChar();
        if (k == '\\') {
          AppendUtf8(out, Hex(2));
        } else if (k == '2' || k == '4') {
          ExpectString("\\");
          WideRun(out, k == '2' ? 4 : 8);
        } else {
          Fail("unknown \\X escape");
        }
      } else if (d == 'S') {
        // Upper half of ISO 8859-1, the default code page.
        ExpectString("\\");
        // \S\i gives 0x69 + 0x80 = 0xE9. StringChar lets through 0x20 to 0x7E, so the result lies
        // between 0xA0 and 0xFE.
        AppendUtf8(out, static_cast<unsigned char>(StringChar()) + 0x80);
      } else {
        Fail(std::string("unknown string escape '\\") + d + "'");
      }
    }
  }

  // A view: the text must outlive the Parser. The File holds its own strings.
  std::string_view s_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t stringLine_ = 0;  // where the string being read starts
};

}  // namespace

File ReadText(std::string_view text) { return Parser(text).Run(); }

File ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::ostringstream text;
  text << in.rdbuf();
  // The temporary string lives until ReadText has returned, which is long enough since the File
  // keeps no view of it.
  return ReadText(text.str());
}

}  // namespace stepcheck

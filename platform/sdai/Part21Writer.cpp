// The ISO 10303-21 writer: streams a model's instances straight from its arena through one
// large buffer into a temporary file beside the target, renamed over it once all is written.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Part21Text.h"
#include "QORStepSettings.h"
#include "QORStepTools.h"
#include "SdaiStorage.h"

using sdai::dict::TypeDef;
using sdai::dict::TypeKind;
using namespace sdai::rt;

namespace sdai::p21 {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// One code point at s[i], advancing i; an ill-formed sequence gives U+FFFD for its first byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  int more;
  char32_t cp, least;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    more = 1, cp = c & 0x1F, least = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    more = 2, cp = c & 0x0F, least = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    more = 3, cp = c & 0x07, least = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + static_cast<std::size_t>(more) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= more; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<std::size_t>(more) + 1;
  return cp;
}

template <class Out>
void PutHex(Out& out, std::uint32_t v, int digits) {
  char text[8];
  for (int k = digits - 1; k >= 0; --k, v >>= 4) text[k] = kHex[v & 0xF];
  out.Put(std::string_view(text, static_cast<std::size_t>(digits)));
}

template <class Out>
void EscapeString(Out& out, std::string_view s) {
  out.Put('\'');
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c <= 0x7E) {
      // Plain runs go out in one piece.
      std::size_t j = i;
      while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x7E &&
             s[j] != '\'' && s[j] != '\\')
        ++j;
      if (j > i) {
        out.Put(s.substr(i, j - i));
        i = j;
        continue;
      }
      out.Put(c == '\'' ? std::string_view("''") : std::string_view("\\\\"));
      ++i;
    } else if (c < 0x80) {
      out.Put(std::string_view("\\X\\"));
      PutHex(out, c, 2);
      ++i;
    } else {
      int run = 0;  // 2 or 4: the open \X2\ or \X4\ run
      while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x80) {
        const char32_t cp = NextCodePoint(s, i);
        const int want = cp > 0xFFFF ? 4 : 2;
        if (want != run) {
          if (run) out.Put(std::string_view("\\X0\\"));
          out.Put(want == 2 ? std::string_view("\\X2\\") : std::string_view("\\X4\\"));
          run = want;
        }
        PutHex(out, static_cast<std::uint32_t>(cp), want == 2 ? 4 : 8);
      }
      out.Put(std::string_view("\\X0\\"));
    }
  }
  out.Put('\'');
}

struct StringOut {
  std::string& s;
  void Put(char c) { s += c; }
  void Put(std::string_view v) { s += v; }
};

// Buffered output to a file descriptor; remembers the first error and drops output after it.
class Sink {
 public:
  static constexpr std::size_t kBuffer = std::size_t(1) << 20;
  explicit Sink(int fd) : fd_(fd), buf_(new char[kBuffer]) {}

  void Put(char c) {
    if (n_ == kBuffer) Flush();
    buf_[n_++] = c;
  }
  void Put(std::string_view s) {
    if (s.size() <= 32 && kBuffer - n_ >= 32) {  // names and short tokens: no call to memcpy
      char* o = buf_.get() + n_;
      for (char c : s) *o++ = c;
      n_ += s.size();
      return;
    }
    while (!s.empty()) {
      if (n_ == kBuffer) Flush();
      const std::size_t k = std::min(kBuffer - n_, s.size());
      std::memcpy(buf_.get() + n_, s.data(), k);
      n_ += k;
      s.remove_prefix(k);
    }
  }
  // Room for `k` bytes (k is small) written directly, then committed with Done.
  char* Room(std::size_t k) {
    if (kBuffer - n_ < k) Flush();
    return buf_.get() + n_;
  }
  void Done(char* end) { n_ = static_cast<std::size_t>(end - buf_.get()); }

  void Flush() {
    std::size_t at = 0;
    while (at < n_ && !error_) {
      const ssize_t w = ::write(fd_, buf_.get() + at, n_ - at);
      if (w < 0) {
        if (errno != EINTR) error_ = errno;
      } else {
        at += static_cast<std::size_t>(w);
      }
    }
    n_ = 0;
  }
  int Error() const { return error_; }

 private:
  int fd_;
  std::unique_ptr<char[]> buf_;
  std::size_t n_ = 0;
  int error_ = 0;
};

void PutUnsigned(Sink& out, std::uint64_t v) {
  char* p = out.Room(24);
  out.Done(std::to_chars(p, p + 24, v).ptr);
}

void PutInteger(Sink& out, std::int64_t v) {
  char* p = out.Room(24);
  out.Done(std::to_chars(p, p + 24, v).ptr);
}

void WriteValue(Sink& out, Slot v, const TypeDef* type);

void WriteAggregate(Sink& out, const DXSdaiAggrInstance* a) {
  out.Put('(');
  const Slot* members = Access::Members(a);
  const TypeDef* element = a->GetAggrType()->element;
  const std::uint32_t n = Access::Count(a);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i) out.Put(',');
    WriteValue(out, members[i], element);
  }
  out.Put(')');
}

void WriteValue(Sink& out, Slot v, const TypeDef* type) {
  if (!IsBoxed(v)) {
    char* p = out.Room(kRealChars);
    out.Done(FormatReal(AsReal(v), p));
    return;
  }
  switch (TagOf(v)) {
    case Tag::Unset: out.Put('$'); return;
    case Tag::Integer: PutInteger(out, AsInt(v)); return;
    case Tag::Logical: out.Put((v & 0xFF) == 0 ? ".F." : (v & 0xFF) == 1 ? ".T." : ".U."); return;
    case Tag::Enum: {
      const TypeDef* r = type ? type->Resolved() : nullptr;
      const std::size_t index = v & 0xFFFFFFFF;
      if (!r || r->kind != TypeKind::Enumeration || index >= r->items.size()) {
        out.Put('$');  // cannot happen: puts check the item
        return;
      }
      out.Put('.');
      out.Put(r->items[index]);
      out.Put('.');
      return;
    }
    case Tag::String: EscapeString(out, AsPtr<const StringRec>(v)->View()); return;
    case Tag::Instance:
      out.Put('#');
      PutUnsigned(out, AsPtr<const DXSdaiAppInstance>(v)->GetInstanceId());
      return;
    case Tag::Aggregate: WriteAggregate(out, AsPtr<const DXSdaiAggrInstance>(v)); return;
    case Tag::Typed: {
      const auto* rec = AsPtr<const TypedRec>(v);
      out.Put(rec->type->name);
      out.Put('(');
      WriteValue(out, rec->value, rec->type);
      out.Put(')');
      return;
    }
    default: out.Put('$'); return;
  }
}

void WriteInstance(Sink& out, const ModelData& m, const DXSdaiAppInstance* inst) {
  const DXSdaiEntityDefinition& e = *m.EntityOf(inst);
  const Slot* slots = Access::Slots(inst);
  const auto attrs = e.Def().attributes;
  out.Put('#');
  PutUnsigned(out, inst->GetInstanceId());
  out.Put('=');
  const auto order = e.WriteOrder();
  const bool complex = e.IsComplex();
  if (complex) out.Put('(');
  for (const auto& part : e.PartRecords()) {
    out.Put(part.name);
    out.Put('(');
    for (std::uint16_t k = 0; k < part.count; ++k) {
      if (k) out.Put(',');
      const std::uint16_t i = order[part.first + k];
      if (attrs[i].derived)
        out.Put('*');
      else
        WriteValue(out, slots[i], attrs[i].type);
    }
    out.Put(')');
  }
  out.Put(complex ? ");\n" : ";\n");
}

std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  // Reproducible files on request, as build tools do.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    const long long v = std::strtoll(epoch, &end, 10);
    if (end && *end == '\0' && end != epoch) now = static_cast<std::time_t>(v);
  }
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
  return text;
}

std::string Header(const ModelData& m, std::string_view fileName) {
  const QORStepSettings& settings = QORStepSettings::Instance();
  auto value = [&settings](const char* key) { return settings.Value(key).ToUTF8(); };
  std::string h = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((";
  AppendString(h, value("description"));
  h += "),'2;1');\nFILE_NAME(";
  AppendString(h, fileName);
  h += ',';
  AppendString(h, TimeStamp());
  h += ",(";
  AppendString(h, value("author"));
  h += "),(";
  AppendString(h, value("organization"));
  h += "),";
  AppendString(h, value("preprocessor"));
  h += ',';
  AppendString(h, value("originating_system"));
  h += ',';
  AppendString(h, value("authorization"));
  h += ");\nFILE_SCHEMA((";
  AppendString(h, m.schemaText);
  h += "));\nENDSEC;\nDATA;\n";
  return h;
}

std::atomic<unsigned> g_tempCounter{0};

bool Write(const ModelData& m, const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view fileName = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    Fail(DXSdaiErrorEvent::sdaiSY_ERR, "WriteExchangeStructure ", path, ": cannot create a file there: ", std::strerror(errno));
    return false;
  }
  int error = 0;
  {
    Sink out(fd);
    out.Put(Header(m, fileName));
    std::size_t chunk = 0, offset = 0;
    WalkInstances(m, chunk, offset, [&](const DXSdaiAppInstance* inst) { WriteInstance(out, m, inst); });
    out.Put("ENDSEC;\nEND-ISO-10303-21;\n");
    out.Flush();
    error = out.Error();
  }
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temp.c_str());
    Fail(DXSdaiErrorEvent::sdaiSY_ERR, "WriteExchangeStructure ", path, ": ", std::strerror(error));
    return false;
  }
  return true;
}

// std::to_chars's shortest text, made a Part 21 REAL: a point in the mantissa, upper-case 'E'.
char* FormatRealPlain(double v, char* out) {
  char* end = std::to_chars(out, out + kRealChars - 1, v).ptr;
  char* e = std::find(out, end, 'e');
  const bool point = std::find(out, e, '.') != e;
  if (e != end) *e = 'E';
  if (!point) {
    std::memmove(e + 1, e, static_cast<std::size_t>(end - e));
    *e = '.';
    ++end;
  }
  return end;
}

// The same text from the shortest digits in exponent form, which std::to_chars makes faster
// than its plain form: the fixed form when it is not longer, as to_chars chooses.
char* FormatRealGeneral(double v, char* out) {
  char sci[kRealChars];
  const char* end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
  // [-]d[.ddd]e±dd[d]
  const char* e = end[-4] == 'e' ? end - 4 : end - 5;
  int exponent = 0;
  for (const char* p = e + 2; p < end; ++p) exponent = exponent * 10 + (*p - '0');
  if (e[1] == '-') exponent = -exponent;
  const bool negative = sci[0] == '-';
  const char* mantissa = sci + (negative ? 1 : 0);
  const int n = e - mantissa == 1 ? 1 : static_cast<int>(e - mantissa) - 1;  // significant digits
  const char* rest = mantissa + 2;                                             // digits after the first

  const int fixedLength = exponent >= 0 ? std::max(n, exponent + 1) + (n > exponent + 1 ? 1 : 0) : n - exponent + 1;
  const int sciLength = static_cast<int>(end - mantissa);  // as to_chars counts it, without our point
  // Large integers in the fixed form carry their exact digits, not zeros: to_chars knows them.
  if (fixedLength <= sciLength && exponent >= 15 && n <= exponent + 1) return FormatRealPlain(v, out);

  char* o = out;
  if (negative) *o++ = '-';
  if (fixedLength > sciLength) {
    *o++ = mantissa[0];
    *o++ = '.';
    if (n > 1) {
      std::memcpy(o, rest, static_cast<std::size_t>(n - 1));
      o += n - 1;
    }
    *o++ = 'E';
    std::memcpy(o, e + 1, static_cast<std::size_t>(end - e - 1));
    return o + (end - e - 1);
  }
  if (exponent >= 0) {
    *o++ = mantissa[0];
    const int more = std::min(n - 1, exponent);  // digits before the point after the first
    std::memcpy(o, rest, static_cast<std::size_t>(more));
    o += more;
    for (int z = n; z < exponent + 1; ++z) *o++ = '0';
    *o++ = '.';
    std::memcpy(o, rest + more, static_cast<std::size_t>(n - 1 - more));
    return o + (n - 1 - more);
  }
  *o++ = '0';
  *o++ = '.';
  for (int z = 1; z < -exponent; ++z) *o++ = '0';
  *o++ = mantissa[0];
  std::memcpy(o, rest, static_cast<std::size_t>(n - 1));
  return o + (n - 1);
}

int DecimalDigits(std::uint64_t m) {
  int n = 1;
  while (m >= 10) m /= 10, ++n;
  return n;
}

}  // namespace

char* FormatReal(double v, char* out) {
  // Values with at most four decimals (user dimensions, 0.5, 25.4) are common and take a
  // fast path: m / 10^p == |v| for the smallest such p means that "m" with p decimals reads
  // back as v and no shorter fixed text does. The result is std::to_chars's (the tests compare
  // the two); other values, and those to_chars writes with an exponent, go through to_chars.
  static constexpr double kPow10[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
  const double a = std::fabs(v);
  if (a == 0.0) {
    char* p = out;
    if (std::signbit(v)) *p++ = '-';
    *p++ = '0';
    *p++ = '.';
    return p;
  }
  if (a < 1e14) {
    for (int p = 0; p < 5; ++p) {
      const double x = a * kPow10[p];
      if (x >= 0x1p50) break;
      const auto rounded = static_cast<std::int64_t>(x + 0.5);  // x < 2^50; nearbyint is a slow call
      const double m = static_cast<double>(rounded);
      // A decimal that reads back as v lies within a few ulps of x: most values fail here,
      // before the division that decides.
      if (m == 0.0 || std::fabs(x - m) > x * 0x1p-49 || m / kPow10[p] != a) continue;
      const auto digits = static_cast<std::uint64_t>(rounded);
      const int d = DecimalDigits(digits);
      int significant = d;
      if (p == 0)
        for (std::uint64_t t = digits; t % 10 == 0; t /= 10) --significant;
      const int exponent = d - 1 - p;
      const int fixedLength = p == 0 ? d : d > p ? d + 1 : 2 + p;
      const int sciLength = significant + (significant > 1 ? 1 : 0) + 2 + (std::abs(exponent) >= 100 ? 3 : 2);
      if (fixedLength > sciLength) break;
      char text[24];
      char* end = std::to_chars(text, text + sizeof text, digits).ptr;
      char* o = out;
      if (v < 0) *o++ = '-';
      if (d > p) {
        const int whole = d - p;
        std::memcpy(o, text, static_cast<std::size_t>(whole));
        o += whole;
        *o++ = '.';
        std::memcpy(o, text + whole, static_cast<std::size_t>(p));
        o += p;
      } else {
        *o++ = '0';
        *o++ = '.';
        for (int z = d; z < p; ++z) *o++ = '0';
        std::memcpy(o, text, static_cast<std::size_t>(end - text));
        o += end - text;
      }
      return o;
    }
  }
  return FormatRealGeneral(v, out);
}

void AppendString(std::string& out, std::string_view text) {
  StringOut o{out};
  EscapeString(o, text);
}

}  // namespace sdai::p21

int QORStepTools::WriteExchangeStructure(DXSdaiModel* model, const QORUnicodeString& path) {
  if (!model) {
    Fail(DXSdaiErrorEvent::sdaiMO_NEXS, "WriteExchangeStructure ", path, ": null model");
    return 0;
  }
  if (path.IsEmpty()) {
    Fail(DXSdaiErrorEvent::sdaiSY_ERR, "WriteExchangeStructure: empty path");
    return 0;
  }
  return sdai::p21::Write(Access::Data(model), path.ToUTF8()) ? 1 : 0;
}

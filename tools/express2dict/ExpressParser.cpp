// Lexer and parser of EXPRESS long forms. Only declarations that shape instances are kept;
// rules, functions, constants and every expression are skipped token by token.
#include <cctype>
#include <stdexcept>
#include <string_view>

#include "ExpressModel.h"

namespace express {
namespace {

// Turns EXPRESS text into a Schema in two passes: Tokenize cuts the whole input into tokens ending
// in an End marker, then Parser walks them once by recursive descent. Run dispatches on the
// keyword at schema level, and the ParseType and ParseEntity branches build the declarations while
// the Skip methods step over the rest. The Parser methods share one cursor, and each expects it
// just past whatever its caller has consumed. Names are stored as written apart from case; whether
// they are declared is not checked here but left to Resolve.
enum class Tok { Ident, Number, String, Punct, End };

// The text is a view into the parsed input, quotes included for strings, so a token must not
// outlive that buffer.
struct Token {
  Tok kind = Tok::End;
  std::string_view text;
  int line = 0;
};

[[noreturn]] void Fail(int line, const std::string& message) {
  throw std::runtime_error(std::to_string(line) + ": " + message);
}

// The cast is needed because passing a negative char to the cctype functions is undefined, and
// bytes above 127 are negative where char is signed.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<Token> Tokenize(std::string_view text) {
  std::vector<Token> tokens;
  tokens.reserve(text.size() / 6);
  int line = 1;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == '\n') { ++line; ++i; continue; }
    if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
    // Tested before the single-character fallback, which would otherwise split the opener into two
    // tokens. Both characters are passed at once, so "(*)" opens a comment without closing it.
    if (c == '(' && i + 1 < n && text[i + 1] == '*') {  // (* ... *), nesting allowed
      const int start = line;
      int depth = 1;
      i += 2;
      while (i < n && depth > 0) {
        if (text[i] == '\n') ++line;
        if (text[i] == '(' && i + 1 < n && text[i + 1] == '*') { ++depth; i += 2; continue; }
        if (text[i] == '*' && i + 1 < n && text[i + 1] == ')') { --depth; i += 2; continue; }
        ++i;
      }
      // Reports the line of the opening, since by now the counter stands at the end of the input.
      if (depth > 0) Fail(start, "unterminated comment");
      continue;
    }
    // Stops in front of the newline so that the top of the loop still counts it.
    if (c == '-' && i + 1 < n && text[i + 1] == '-') {  // -- to end of line
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    const std::size_t start = i;
    // The whole literal becomes one token, which is why an END_CONSTANT or ';' inside quotes
    // cannot end a block or statement. 'a''b' is one token too: the doubled quote is passed as a
    // pair.
    if (c == '\'') {  // '...' with '' for a quote
      ++i;
      for (;;) {
        if (i >= n) Fail(line, "unterminated string");
        if (text[i] == '\n') ++line;
        if (text[i] == '\'') {
          if (i + 1 < n && text[i + 1] == '\'') { i += 2; continue; }
          ++i;
          break;
        }
        ++i;
      }
      tokens.push_back({Tok::String, text.substr(start, i - start), line});
      continue;
    }
    if (c == '"') {  // encoded string: hex digits
      const std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) Fail(line, "unterminated encoded string");
      i = close + 1;
      tokens.push_back({Tok::String, text.substr(start, i - start), line});
      continue;
    }
    if (IsIdentStart(c)) {
      while (i < n && IsIdentChar(text[i])) ++i;
      tokens.push_back({Tok::Ident, text.substr(start, i - start), line});
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      // A sign belongs to the number only straight after an E, so 1.5E-3 is one token while 2-1 is
      // three. The look back at i - 1 stays inside the token because its first character is a
      // digit and passes the first test.
      while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '.' ||
                       ((text[i] == '+' || text[i] == '-') && (text[i - 1] == 'e' || text[i - 1] == 'E'))))
        ++i;
      tokens.push_back({Tok::Number, text.substr(start, i - start), line});
      continue;
    }
    // Operators are not joined: ":=" arrives as ':' and '='. The parser matches single characters,
    // so it needs no longer ones.
    tokens.push_back({Tok::Punct, text.substr(i, 1), line});
    ++i;
  }
  // The End token keeps the list from being empty, which Peek and Next rely on.
  tokens.push_back({Tok::End, {}, line});
  return tokens;
}

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  Schema Run() {
    Schema schema;
    ExpectKw("SCHEMA");
    schema.name = Ident();
    if (Peek().kind == Tok::String) Next();  // schema version id
    ExpectPunct(';');
    while (!AcceptKw("END_SCHEMA")) {
      // The reference still names the declaration's keyword after AcceptKw has moved on, so the
      // line handed to ParseType and ParseEntity is that of the keyword.
      const Token& t = Peek();
      if (t.kind == Tok::End) Fail(t.line, "END_SCHEMA missing");
      if (AcceptKw("TYPE")) {
        schema.types.push_back(ParseType(t.line));
      } else if (AcceptKw("ENTITY")) {
        schema.entities.push_back(ParseEntity(t.line));
      } else if (AcceptKw("FUNCTION")) {
        SkipNested("FUNCTION", "END_FUNCTION");
      } else if (AcceptKw("PROCEDURE")) {
        SkipNested("PROCEDURE", "END_PROCEDURE");
      } else if (AcceptKw("RULE")) {
        SkipTo("END_RULE");
      } else if (AcceptKw("CONSTANT")) {
        SkipTo("END_CONSTANT");
      } else if (AcceptKw("SUBTYPE_CONSTRAINT")) {
        SkipTo("END_SUBTYPE_CONSTRAINT");
      } else if (AcceptKw("USE") || AcceptKw("REFERENCE")) {
        SkipStatement();
      } else {
        Fail(t.line, "unexpected '" + std::string(t.text) + "' at schema level");
      }
    }
    ExpectPunct(';');
    // Tokens after the schema's closing ';' are not looked at.
    return schema;
  }

 private:
  const Token& Peek(std::size_t ahead = 0) const {
    // Looking past the end yields the End token, so a two-token lookahead needs no range check.
    return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
  }
  const Token& Next() {
    const Token& t = tokens_[pos_];
    // The cursor stays on End once it gets there. A loop that calls Next must therefore test for
    // End itself or it would spin forever.
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }
  static bool IsKw(const Token& t, std::string_view kw) { return t.kind == Tok::Ident && EqualsNoCase(t.text, kw); }
  static bool IsPunct(const Token& t, char c) { return t.kind == Tok::Punct && t.text[0] == c; }
  // Consumes nothing on a mismatch, which lets callers try one keyword after another.
  bool AcceptKw(std::string_view kw) {
    if (!IsKw(Peek(), kw)) return false;
    Next();
    return true;
  }
  bool AcceptPunct(char c) {
    if (!IsPunct(Peek(), c)) return false;
    Next();
    return true;
  }
  void ExpectKw(std::string_view kw) {
    if (!AcceptKw(kw)) Unexpected(std::string(kw));
  }
  void ExpectPunct(char c) {
    if (!AcceptPunct(c)) Unexpected(std::string(1, c));
  }
  [[noreturn]] void Unexpected(const std::string& wanted) const {
    const Token& t = Peek();
    Fail(t.line, "expected " + wanted + ", found '" + std::string(t.kind == Tok::End ? "end of file" : t.text) + "'");
  }
  std::string Ident() {
    if (Peek().kind != Tok::Ident) Unexpected("a name");
    // Upper-casing here makes Thing and THING the same name in everything that reads the model.
    // Keywords are accepted as names too, as the lexer does not tell them apart.
    return Upper(Next().text);
  }

  // Skips to just after the next ';' outside parentheses.
  void SkipStatement() {
    int depth = 0;
    for (;;) {
      const Token& t = Next();
      if (t.kind == Tok::End) Fail(t.line, "';' missing");
      if (IsPunct(t, '(') || IsPunct(t, '[')) ++depth;
      if (IsPunct(t, ')') || IsPunct(t, ']')) --depth;
      // Testing for <= 0 instead of == 0 lets the statement still end at its ';' after an
      // unmatched closing bracket.
      if (depth <= 0 && IsPunct(t, ';')) return;
    }
  }
  // Skips a block to its END_x and the ';' after it.
  void SkipTo(std::string_view endKw) {
    const int line = Peek().line;
    while (!AcceptKw(endKw))
      if (Next().kind == Tok::End) Fail(line, std::string(endKw) + " missing");
    ExpectPunct(';');
  }
  // Functions and procedures may declare nested ones.
  void SkipNested(std::string_view kw, std::string_view endKw) {
    const int line = Peek().line;
    // Starts at 1 because the caller has consumed the opening keyword. One inner function gives 1,
    // 2, 1, 0. Only the same kind is counted: a procedure inside a function passes as plain
    // tokens, its END_PROCEDURE included.
    int depth = 1;
    while (depth > 0) {
      const Token& t = Next();
      if (t.kind == Tok::End) Fail(line, std::string(endKw) + " missing");
      if (IsKw(t, kw)) ++depth;
      else if (IsKw(t, endKw)) --depth;
    }
    ExpectPunct(';');
  }
  void SkipBalanced() {  // at '('
    ExpectPunct('(');
    int depth = 1;
    while (depth > 0) {
      const Token& t = Next();
      if (t.kind == Tok::End) Fail(t.line, "')' missing");
      if (IsPunct(t, '(')) ++depth;
      if (IsPunct(t, ')')) --depth;
    }
  }

  std::vector<std::string> NameList() {
    std::vector<std::string> names;
    ExpectPunct('(');
    // At least one name is required, so "()" is an error.
    do names.push_back(Ident());
    while (AcceptPunct(','));
    ExpectPunct(')');
    return names;
  }

  // An integer literal bound, or "?" (unbounded); an expression bound counts as unknown.
  std::int64_t Bound(std::int64_t unknown) {
    if (AcceptPunct('?')) return kUnbounded;
    const bool negative = AcceptPunct('-');
    // A number counts as a literal only if the bound closes right behind it: "3]" gives 3, while
    // "3 + n]" goes to the scan below.
    if (Peek().kind == Tok::Number && (IsPunct(Peek(1), ':') || IsPunct(Peek(1), ']') || IsPunct(Peek(1), ')'))) {
      const std::int64_t v = std::stoll(std::string(Next().text));
      return negative ? -v : v;
    }
    int depth = 0;
    // Stops in front of the closer, which the caller expects, and ignores closers inside nested
    // brackets. For "hi_index(1)]" the depth goes 0, 1, 0 and the scan ends at ']', so an upper
    // bound comes back as kUnbounded and a lower one as 0.
    while (depth > 0 || !(IsPunct(Peek(), ':') || IsPunct(Peek(), ']') || IsPunct(Peek(), ')'))) {
      const Token& t = Next();
      if (t.kind == Tok::End) Fail(t.line, "bound not closed");
      if (IsPunct(t, '(') || IsPunct(t, '[')) ++depth;
      if (IsPunct(t, ')') || IsPunct(t, ']')) --depth;
    }
    return unknown;
  }

  TypeExpr TypeExpression() {
    using K = TypeExpr::Kind;
    TypeExpr t;
    // Failed AcceptKw calls leave the cursor alone, so this is still the current token when the
    // later branches test it.
    const Token& tok = Peek();
    if (tok.kind != Tok::Ident) Unexpected("a type");
    if (AcceptKw("INTEGER")) { t.kind = K::Integer; return t; }
    if (AcceptKw("NUMBER")) { t.kind = K::Number; return t; }
    if (AcceptKw("BOOLEAN")) { t.kind = K::Boolean; return t; }
    if (AcceptKw("LOGICAL")) { t.kind = K::Logical; return t; }
    if (AcceptKw("GENERIC") || AcceptKw("GENERIC_ENTITY")) {
      t.kind = K::Generic;
      if (AcceptPunct(':')) Ident();  // type label
      return t;
    }
    if (AcceptKw("REAL")) {
      t.kind = K::Real;
      if (IsPunct(Peek(), '(')) SkipBalanced();  // precision is of no use to a writer
      return t;
    }
    if (IsKw(tok, "STRING") || IsKw(tok, "BINARY")) {
      t.kind = IsKw(tok, "STRING") ? K::String : K::Binary;
      Next();
      if (AcceptPunct('(')) {
        // STRING(10) FIXED ends up with bounds 10 and 10, BINARY(32) with 0 and 32, and a plain
        // STRING with 0 and kUnbounded.
        t.upper = Bound(kUnbounded);
        ExpectPunct(')');
        if (AcceptKw("FIXED")) {
          t.fixedWidth = true;
          t.lower = t.upper;
        }
      }
      return t;
    }
    const bool list = IsKw(tok, "LIST"), set = IsKw(tok, "SET"), bag = IsKw(tok, "BAG"), array = IsKw(tok, "ARRAY");
    if (list || set || bag || array || IsKw(tok, "AGGREGATE")) {
      Next();
      // AGGREGATE is stored as a Bag, the kind that promises neither order nor uniqueness.
      t.kind = list ? K::List : set ? K::Set : bag ? K::Bag : array ? K::Array : K::Bag;
      if (!list && !set && !bag && !array && AcceptPunct(':')) Ident();  // AGGREGATE:label
      // Without brackets the defaults stand: "SET OF code" is 0 to kUnbounded.
      if (AcceptPunct('[')) {
        t.lower = Bound(0);
        ExpectPunct(':');
        t.upper = Bound(kUnbounded);
        ExpectPunct(']');
      }
      ExpectKw("OF");
      // OPTIONAL has to be tried before UNIQUE, the order in which the language writes them.
      if (array && AcceptKw("OPTIONAL")) t.optionalMembers = true;
      if ((array || list) && AcceptKw("UNIQUE")) t.unique = true;
      // Recursion handles nesting, and flags stay on their own level: in LIST [1:?] OF UNIQUE LIST
      // [2:2] OF INTEGER only the outer list is unique.
      t.element = std::make_unique<TypeExpr>(TypeExpression());
      return t;
    }
    // Any other identifier is taken as a reference, possibly to a type declared further down.
    t.kind = K::Named;
    t.name = Ident();
    return t;
  }

  TypeExpr UnderlyingType() {
    using K = TypeExpr::Kind;
    const bool extensible = AcceptKw("EXTENSIBLE");
    const bool genericEntity = AcceptKw("GENERIC_ENTITY");
    if (IsKw(Peek(), "ENUMERATION") || IsKw(Peek(), "SELECT")) {
      TypeExpr t;
      t.kind = IsKw(Peek(), "SELECT") ? K::Select : K::Enumeration;
      t.extensible = extensible;
      Next();
      if (t.kind == K::Enumeration) {
        if (AcceptKw("OF")) t.items = NameList();
      } else if (IsPunct(Peek(), '(')) {
        t.items = NameList();
      }
      // Only the items added by this type are kept next to the base's name; merging them with the
      // base's items happens after parsing.
      if (AcceptKw("BASED_ON")) {
        t.basedOn = Ident();
        if (AcceptKw("WITH")) t.items = NameList();
      }
      return t;
    }
    // Both prefixes are already consumed, so anything but a select or enumeration here is an
    // error.
    if (extensible || genericEntity) Unexpected("SELECT or ENUMERATION");
    return TypeExpression();
  }

  TypeDecl ParseType(int line) {
    TypeDecl decl;
    decl.line = line;
    decl.name = Ident();
    ExpectPunct('=');
    decl.underlying = UnderlyingType();
    ExpectPunct(';');
    SkipTo("END_TYPE");  // WHERE rules
    return decl;
  }

  // These words are tested only where a statement would begin, so a DERIVE or WHERE inside an
  // expression does no harm. END_ENTITY is included so that an entity without attributes and an
  // empty section both end.
  static bool IsSectionStart(const Token& t) {
    return IsKw(t, "DERIVE") || IsKw(t, "INVERSE") || IsKw(t, "UNIQUE") || IsKw(t, "WHERE") || IsKw(t, "END_ENTITY");
  }

  // name | SELF\entity.name [RENAMED other]
  AttrDecl AttributeName() {
    AttrDecl a;
    a.line = Peek().line;
    // The second token decides, because SELF alone does not make a redeclaration.
    if (IsKw(Peek(), "SELF") && IsPunct(Peek(1), '\\')) {
      Next();
      Next();
      a.redeclaredIn = Ident();
      ExpectPunct('.');
      a.name = Ident();
      if (AcceptKw("RENAMED")) Ident();  // the Part 21 parameter keeps its position and name
      return a;
    }
    a.name = Ident();
    return a;
  }

  EntityDecl ParseEntity(int line) {
    EntityDecl e;
    e.line = line;
    e.name = Ident();
    // Clauses are taken in any order; ABSTRACT SUPERTYPE takes two rounds of the loop.
    while (!AcceptPunct(';')) {
      if (AcceptKw("ABSTRACT")) {
        e.isAbstract = true;
      } else if (AcceptKw("SUPERTYPE")) {
        if (AcceptKw("OF")) SkipBalanced();
      } else if (AcceptKw("SUBTYPE")) {
        ExpectKw("OF");
        e.supertypes = NameList();
      } else {
        Unexpected("ABSTRACT, SUPERTYPE, SUBTYPE or ';'");
      }
    }
    // If END_ENTITY is missing, the next keyword is read as an attribute name and the error comes
    // from the ':' expected after it.
    while (!IsSectionStart(Peek())) {
      std::vector<AttrDecl> names;
      do names.push_back(AttributeName());
      while (AcceptPunct(','));
      ExpectPunct(':');
      const bool optional = AcceptKw("OPTIONAL");
      const TypeExpr type = TypeExpression();
      ExpectPunct(';');
      // "a, b : OPTIONAL triple" yields two attributes, each owning its own copy of the type.
      for (AttrDecl& a : names) {
        a.optional = optional;
        a.type = Clone(type);
        e.explicitAttrs.push_back(std::move(a));
      }
    }
    while (!AcceptKw("END_ENTITY")) {
      const bool derive = AcceptKw("DERIVE");
      if (!derive && !(AcceptKw("INVERSE") || AcceptKw("UNIQUE") || AcceptKw("WHERE"))) Unexpected("END_ENTITY");
      while (!IsSectionStart(Peek())) {
        // Checked before SkipStatement, so the error names the entity's line rather than a missing
        // ';' at the end of the input.
        if (Peek().kind == Tok::End) Fail(line, "END_ENTITY missing");
        if (derive) {
          AttrDecl a = AttributeName();
          // SELF\root.id : INTEGER := 1 is recorded, while a new derived attribute such as "twice"
          // is dropped. In both cases SkipStatement then passes the type and expression, so the
          // recorded type keeps its default.
          if (!a.redeclaredIn.empty()) e.derivedRedecls.push_back(std::move(a));
        }
        SkipStatement();
      }
    }
    ExpectPunct(';');
    return e;
  }

  // TypeExpr cannot be copied by the language because it owns its element through a unique_ptr. A
  // field added to TypeExpr must be added here as well, or the attributes lose it.
  static TypeExpr Clone(const TypeExpr& t) {
    TypeExpr c;
    c.kind = t.kind;
    c.name = t.name;
    c.lower = t.lower;
    c.upper = t.upper;
    c.optionalMembers = t.optionalMembers;
    c.unique = t.unique;
    c.fixedWidth = t.fixedWidth;
    if (t.element) c.element = std::make_unique<TypeExpr>(Clone(*t.element));
    c.items = t.items;
    c.basedOn = t.basedOn;
    c.extensible = t.extensible;
    return c;
  }

  // Not modified after construction, which keeps the references returned by Peek and Next valid
  // while the cursor moves.
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
};

}  // namespace

// The text need only live for the duration of this call, because the Schema holds its own strings.
Schema ParseSchema(std::string_view text) { return Parser(Tokenize(text)).Run(); }

}  // namespace express

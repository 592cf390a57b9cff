#pragma once
// "The schema check": a strict Part 21 reader of our own and a checker that validates every
// instance of a file against the compiled dictionary of its FILE_SCHEMA. Tests use it to read
// written files back, independently of the writer's code.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace stepcheck {

struct Value;

struct Unset {};    // $
struct Derived {};  // *
struct Enum {       // .ITEM. (booleans and logicals too)
  std::string item;
  bool operator==(const Enum&) const = default;
};
struct Ref {  // #n
  std::uint64_t id = 0;
  bool operator==(const Ref&) const = default;
};
struct Binary {  // "0FF": the leading digit counts the unused bits
  std::string hex;
  bool operator==(const Binary&) const = default;
};
struct List {
  std::vector<Value> items;
};
struct Typed {  // TYPE_NAME(value); `arg` holds exactly one value
  std::string type;
  std::vector<Value> arg;
  const Value& Inner() const { return arg.front(); }
};

// One parameter. Integers and reals stay apart: the literal's form is what the checker judges.
// Strings hold the decoded text in UTF-8.
using ValueVariant = std::variant<Unset, Derived, std::int64_t, double, std::string, Enum, Ref, Binary, List, Typed>;
struct Value : ValueVariant {
  using ValueVariant::ValueVariant;
  const ValueVariant& AsVariant() const { return *this; }
  template <class T> bool Is() const { return std::holds_alternative<T>(*this); }
  template <class T> const T& As() const { return std::get<T>(*this); }  // throws std::bad_variant_access
};

// One entity record: a header entity, a simple instance or one partial record of a complex one.
struct Record {
  std::string entity;  // as written
  std::vector<Value> params;
};

struct Instance {
  std::uint64_t id = 0;
  std::size_t line = 0;          // line of the '#' that starts the instance
  bool complex = false;          // written as an external mapping "(A(...)B(...))"
  std::vector<Record> records;   // one for a simple instance

  // Entity name; "+"-joined partial record names for a complex instance.
  std::string Name() const;
  // Parameters of a simple instance, or of the partial record `entity` of a complex one.
  const std::vector<Value>& Params() const;
  const std::vector<Value>& Params(std::string_view entity) const;  // throws when absent
  const Value& Param(std::size_t i) const { return Params().at(i); }
};

struct File {
  std::vector<Record> header;       // in file order
  std::vector<Instance> instances;  // in file order, duplicates kept (the checker reports them)

  const Record* Header(std::string_view entity) const;  // null when absent
  // FILE_SCHEMA's schema texts, e.g. "AUTOMOTIVE_DESIGN { 1 0 10303 214 3 1 1 }".
  std::vector<std::string> Schemas() const;
  const Instance* Find(std::uint64_t id) const;  // first instance of that id, null when absent
  const Instance& Get(std::uint64_t id) const;   // throws when absent
  const Instance& Deref(const Value& ref) const { return Get(ref.As<Ref>().id); }
  // Simple instances of exactly that entity, and complex ones having that partial record.
  std::vector<const Instance*> ByEntity(std::string_view entity) const;
  void Index();  // rebuilds the id index after `instances` changed

 private:
  std::unordered_map<std::uint64_t, std::size_t> byId_;
};

struct SyntaxError : std::runtime_error {
  SyntaxError(std::size_t line, const std::string& what);
  std::size_t line;
};

// Parses a whole exchange structure; throws SyntaxError (with its line) or std::runtime_error
// when the file cannot be opened.
File ReadText(std::string_view text);
File ReadFile(const std::string& path);

// Every fault found against the dictionary of FILE_SCHEMA; empty when the file is valid.
// Instance faults read "#n ENTITY: ...", header faults "FILE_SCHEMA: ..." and the like.
std::vector<std::string> Check(const File& file);

}  // namespace stepcheck

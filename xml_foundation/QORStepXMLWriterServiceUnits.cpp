// Units of the document, and the units of the host's value types.
#include <xxhash.h>

#include <string_view>
#include <unordered_map>

#include "QORStepXMLWriterService.h"

namespace {

// Maps the names of the host's value types to unit records, and writes Unit elements into the data
// container without repeating a prefix and name pair. StepXMLQuantityTable looks a value type up
// in a constant hash table that uses the hash below. CreateUnit does not consult that table: it
// takes its texts from the caller and shares units through the writer's uid registry.
struct KeyHash {
  std::size_t operator()(std::string_view key) const noexcept {
    return static_cast<std::size_t>(XXH64(key.data(), key.size(), 0));
  }
};

using QuantityTable = std::unordered_map<std::string_view, QORStepXMLUnitRecord, KeyHash>;

QuantityTable MakeQuantityTable() {
  struct Row {
    // The keys view string literals, which live as long as the program, so the table can keep them
    // after the rows are gone.
    std::string_view key;
    QORStepXMLUnitRecord unit;
  };
  const Row rows[] = {
      {"length", {"SI system", "metre", "", "length"}},
      {"mass", {"SI system", "gram", "kilo", "mass"}},
      {"time", {"SI system", "second", "", "time"}},
      {"courant", {"SI system", "ampere", "", "electric current"}},
      {"temprtre", {"SI system", "kelvin", "", "thermodynamic temperature"}},
      {"mole", {"SI system", "mole", "", "amount of substance"}},
      {"lumen", {"SI system", "candela", "", "luminous intensity"}},
      {"volume", {"Unspecified SI derived unit", "cubic metre", "", "volume"}},
      {"area", {"Unspecified SI derived unit", "square metre", "", "area"}},
      {"force", {"SI derived unit", "newton", "", "force"}},
      {"pressure", {"SI derived unit", "pascal", "", "pressure"}},
      {"energy", {"SI derived unit", "joule", "", "energy"}},
      {"power", {"SI derived unit", "watt", "", "power"}},
      {"voltage", {"SI derived unit", "volt", "", "electric potential"}},
      {"resistance", {"SI derived unit", "ohm", "", "resistance"}},
      {"magneticflux", {"SI derived unit", "weber", "", "magnetic flux"}},
      {"magneticfluxdensity", {"SI derived unit", "tesla", "", "magnetic flux density"}},
      {"angle", {"Unspecified", "radian", "", "plane angle"}},
      {"electriccharge", {"SI derived unit", "coulomb", "", "electric charge"}},
      {"capacitance", {"SI derived unit", "farad", "", "capacitance"}},
      {"conductance", {"SI derived unit", "siemens", "", "conductance"}},
      {"inductance", {"SI derived unit", "henry", "", "inductance"}},
      {"boolean", {"", "boolean representation", "", ""}},
      {"bool", {"", "boolean representation", "", ""}},
      {"real", {"", "real representation", "", ""}},
      {"integer", {"", "integer representation", "", ""}},
  };
  // Eight is a starting bucket count, not a limit: the table grows as the 26 rows go in. A
  // repeated key would keep its first row.
  QuantityTable table(8);
  table.max_load_factor(1.0f);
  for (const Row& row : rows) table.emplace(row.key, row.unit);
  return table;
}

// Built when the library is loaded, read-only afterwards.
const QuantityTable kQuantities = MakeQuantityTable();

}  // namespace

// The match is exact, so "Length" finds nothing, and an unknown type gives null. The result points
// into the table and is not the caller's to free.
const QORStepXMLUnitRecord* StepXMLQuantityTable(const QORUnicodeString& valueType) {
  const auto it = kQuantities.find(valueType.View());
  return it == kQuantities.end() ? nullptr : &it->second;
}

HRESULT QORStepXMLWriterService::CreateUnit(const QORUnicodeString& kind, const QORUnicodeString& name,
                                            const QORUnicodeString& prefix, const QORUnicodeString& quantity,
                                            QORDXUnicodeString& uid) {
  if (name.IsEmpty()) return E_FAIL;
  // Kind and quantity are not part of the key. A second request for "milli" and "metre" with
  // another quantity gets the uid of the first unit, whose texts stay as they were.
  const QORDXUnicodeString key = JoinKey({prefix, name});
  if (const QORDXUnicodeString* found = FindUid(QORStepXMLKey::Unit, key)) {
    uid = *found;
    return S_OK;
  }
  const QORStepXMLNode unit = CreateElement(_DataContainer, "Unit", "U");
  if (unit.IsNull()) return E_FAIL;
  // Registered at once, so that the next request with this key takes the early return above.
  uid = RegisterUid(QORStepXMLKey::Unit, key, unit.GetAttribute("uid"));
  // The texts are written as given, reference data or not.
  if (!kind.IsEmpty()) AddClassString(CreateElement(unit, "Kind"), kind);
  // Name is the one text that is always written. The "boolean" record, for example, has no kind,
  // prefix or quantity and yields a Unit with a Name alone.
  AddClassString(CreateElement(unit, "Name"), name);
  if (!prefix.IsEmpty()) AddClassString(CreateElement(unit, "Prefix"), prefix);
  if (!quantity.IsEmpty()) AddClassString(CreateElement(unit, "Quantity"), quantity);
  return S_OK;
}

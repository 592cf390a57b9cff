#include "QORStepSettings.h"

#include "QORDXTrace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace {

// What a key takes. Values are checked when they are set, so that every reader of a setting sees
// one of the values the key allows.
enum class Check : std::uint8_t {
  Text,          // any text
  Flag,          // "0" or "1"
  Integer,       // a decimal integer from low to high
  Choice,        // one of the choices, in any letter case
  RealRange,     // a number from realLow to realHigh
  Trace,         // empty, "stderr" or a file the trace can write
};

constexpr std::string_view kProtocols[] = {"AP203",   "AP203Ext", "AP214",   "AP203E2",   "AP214E3",
                                           "AP242E1", "AP242E2",  "AP242E3", "AP242E4",   "IFC2X3",
                                           "IFC4",    "IFC4X1",   "IFC4X2",  "IFC4X3_ADD2"};
constexpr std::string_view kXmlSchemas[] = {"QORSTEPXML_AP242Ed1", "QORSTEPXML_AP242Ed1TC1", "QORSTEPXML_AP242Ed3",
                                            "QORSTEPXML_AP242Ed4"};
constexpr int kUnbounded = std::numeric_limits<int>::max();

struct Rule {
  Check check = Check::Text;
  int low = 0;
  int high = 0;
  std::span<const std::string_view> choices = {};
  bool emptyAllowed = false;  // an empty value means "none" (Integer only)
  double realLow = 0.0, realHigh = 0.0;  // RealRange only
};

struct Entry {
  QORStepSettings::Key key;
  Rule rule;
};

constexpr Rule kFlag{Check::Flag};
constexpr Rule kText{Check::Text};
constexpr Rule Range(int low, int high) { return {Check::Integer, low, high}; }

constexpr Entry kEntries[] = {
    {{"protocol", "AP214", "application protocol or IFC schema",
      "AP203, AP203Ext, AP214, AP203E2, AP214E3, AP242E1, AP242E2, AP242E3, AP242E4, IFC2X3, IFC4, IFC4X1, IFC4X2, "
      "IFC4X3_ADD2"},
     {Check::Choice, 0, 0, kProtocols}},
    {{"unit", "0", "length unit: 0 millimetre, 1 inch, 2 foot, 3 centimetre, 4 metre, 5 micrometre", "0 to 5"},
     Range(0, 5)},
    {{"assembly_mode", "0", "how the product structure is split into files", "0 to 6"}, Range(0, 6)},
    {{"compress", "0", "1: compress the Part 21 file (as with the extension .stpZ)", "0 or 1"}, kFlag},
    {{"colors_layers", "1", "1: write colours and layers", "0 or 1"}, kFlag},
    {{"groups", "1", "1: write groups", "0 or 1"}, kFlag},
    {{"gvp", "0", "1: write geometric validation properties", "0 or 1"}, kFlag},
    {{"uda", "1", "1: write user-defined attributes", "0 or 1"}, kFlag},
    {{"bounding_box", "0", "1: write the product bounding box", "0 or 1"}, kFlag},
    {{"generic_naming", "0", "1: generic naming of products and instances", "0 or 1"}, kFlag},
    {{"tess_mode", "0", "tessellation mode: 0 exact, 1 exact and tessellated, 2 tessellated only", "0 to 2"},
     Range(0, 2)},
    {{"tess_edges", "1",
      "tessellated edges: 0 none, 1 edges between two faces, 2 free edges, 3 only edges given as polylines",
      "0 to 3"},
     Range(0, 3)},
    {{"persistence", "0", "1: STEP persistence mode (copy stored STEP streams)", "0 or 1"}, kFlag},
    {{"xml_schema", "QORSTEPXML_AP242Ed1", "AP242 XML schema",
      "QORSTEPXML_AP242Ed1, QORSTEPXML_AP242Ed1TC1, QORSTEPXML_AP242Ed3, QORSTEPXML_AP242Ed4"},
     {Check::Choice, 0, 0, kXmlSchemas}},
    {{"internal_version", "0", "STEP internal version of the writer", "an integer from 0"}, Range(0, kUnbounded)},
    {{"stpa_with_stpx", "0", "1: a .stpa archive holds an AP242 XML data set", "0 or 1"}, kFlag},
    {{"hidden_bodies", "0", "1: export hidden bodies", "0 or 1"}, kFlag},
    {{"invisible_layers", "0", "1: export invisible layers", "0 or 1"}, kFlag},
    {{"annotations", "1", "1: export 3D annotations", "0 or 1"}, kFlag},
    {{"semantic_annotations", "0", "1: export semantic PMI", "0 or 1"}, kFlag},
    {{"ifc_tessellated", "0", "1: IFC geometry preferred as triangulated face sets", "0 or 1"}, kFlag},
    {{"ifc_design_transfer_view", "0", "1: IFC design transfer view preferred over the reference view", "0 or 1"},
     kFlag},
    {{"full_topology", "0", "1: full topology mode", "0 or 1"}, kFlag},
    {{"planes_axes", "0", "1: export planes and axis systems", "0 or 1"}, kFlag},
    {{"materials", "0", "1: write materials", "0 or 1"}, kFlag},
    {{"assembly_properties", "0", "1: write assembly properties", "0 or 1"}, kFlag},
    {{"multi_representation", "0", "1: several representations per part", "0 or 1"}, kFlag},
    {{"geometrical_sets", "1", "1: manage geometrical sets", "0 or 1"}, kFlag},
    {{"composites", "0", "1: export composites data through the host's composites exporter", "0 or 1"}, kFlag},
    {{"kinematics", "", "kinematics request: 0 motion, 1 mechanism, 2 new mechanism; empty: none",
      "empty, or 0 to 2"},
     {Check::Integer, 0, 2, {}, true}},
    {{"kinematics_validation", "0", "1: kinematics validation properties", "0 or 1"}, kFlag},
    {{"polyhedral", "0", "1: polyhedral (tessellated) geometry allowed under exact topology", "0 or 1"}, kFlag},
    {{"reverse_faces", "0", "1: faces of closed shells are reversed", "0 or 1"}, kFlag},
    {{"default_color", "0", "1: a default colour is written for uncoloured items", "0 or 1"}, kFlag},
    // A modeller tells lengths apart down to a nanometre and, at its coarsest, works to a centimetre;
    // the writers derive lengths from the tolerance (five times it, in the file's unit), which stay finite.
    {{"tolerance", "0.001", "modelling tolerance in millimetres", "a number from 1e-6 to 10"},
     {Check::RealRange, 0, 0, {}, false, 1e-6, 10.0}},
    {{"validation_level", "0", "validation-property level", "an integer from 0"}, Range(0, kUnbounded)},
    {{"description", "", "FILE_DESCRIPTION text of the Part 21 header", "any text"}, kText},
    {{"author", "", "author in FILE_NAME", "any text"}, kText},
    {{"organization", "", "organisation in FILE_NAME", "any text"}, kText},
    {{"authorization", "", "authorisation in FILE_NAME", "any text"}, kText},
    {{"preprocessor", "QORStepExport", "preprocessor version in FILE_NAME", "any text"}, kText},
    {{"originating_system", "QORStepExport example host", "originating system in FILE_NAME", "any text"}, kText},
    {{"ProducerOrganizationName", "Example Organisation",
      "name of the producing organisation in AP242 XML files (UTF-8, accented letters allowed)", "any text"},
     kText},
    {{"ProducerOrganizationId", "example.org", "web identifier of the producing organisation in AP242 XML files",
      "any text"},
     kText},
    {{"trace", "", "STEP trace target", "empty (no trace), stderr, or the path of a file that can be written"},
     {Check::Trace}},
    {{"trace_level", "10", "highest STEP trace level written", "an integer from 0"}, Range(0, kUnbounded)},
};

constexpr auto kKeys = [] {
  std::array<QORStepSettings::Key, std::size(kEntries)> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = kEntries[i].key;
  return keys;
}();

// By name through an index built once, open addressing on the length and a few letters of the
// name: the writers read settings per element.
constexpr std::size_t kIndexSlots = 256;  // a power of two, over four times the keys
static_assert(std::size(kEntries) * 4 <= kIndexSlots);

std::size_t IndexSlot(std::string_view name) {
  if (name.empty()) return 0;
  const auto at = [name](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(name[i])); };
  const std::uint64_t key = name.size() | at(0) << 8 | at(name.size() - 1) << 16 | at(name.size() / 2) << 24;
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (kIndexSlots - 1);
}

const Entry* FindEntry(std::string_view name) {
  static const std::array<const Entry*, kIndexSlots> index = [] {
    std::array<const Entry*, kIndexSlots> slots{};
    for (const Entry& e : kEntries) {
      std::size_t i = IndexSlot(e.key.name);
      while (slots[i]) i = (i + 1) & (kIndexSlots - 1);
      slots[i] = &e;
    }
    return slots;
  }();
  for (std::size_t i = IndexSlot(name); index[i]; i = (i + 1) & (kIndexSlots - 1))
    if (index[i]->key.name == name) return index[i];
  return nullptr;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The whole text as an int, or none.
std::optional<int> WholeInteger(std::string_view text) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// True when the value is one the rule allows. The trace target is tried by the caller.
bool Allows(const Rule& rule, std::string_view value) {
  switch (rule.check) {
    case Check::Text:
    case Check::Trace:
      return true;
    case Check::Flag:
      return value == "0" || value == "1";
    case Check::Integer: {
      if (value.empty()) return rule.emptyAllowed;
      const std::optional<int> v = WholeInteger(value);
      return v && *v >= rule.low && *v <= rule.high;
    }
    case Check::Choice:
      return std::any_of(rule.choices.begin(), rule.choices.end(),
                         [value](std::string_view c) { return EqualsNoCase(c, value); });
    case Check::RealRange: {
      double v = 0.0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v, std::chars_format::general);
      return ec == std::errc() && ptr == value.data() + value.size() && !value.empty() && v >= rule.realLow &&
             v <= rule.realHigh;
    }
  }
  return false;
}

std::string Refusal(const QORStepSettings::Key& key, std::string_view value) {
  return "bad value '" + std::string(value) + "' for setting '" + std::string(key.name) +
         "' (allowed: " + std::string(key.allowed) + ")";
}

}  // namespace

struct QORStepSettings::Impl {
  mutable std::mutex mutex;
  std::map<std::string, std::string, std::less<>> values;
  // Changed under the lock by every Set and Reset; never 0.
  std::atomic<std::uint32_t> generation{1};
  // Per key, the number last read: (generation << 32) | value, 0 when none.
  std::array<std::atomic<std::uint64_t>, std::size(kEntries)> numbers{};

  void Changed() {
    if (generation.fetch_add(1, std::memory_order_acq_rel) + 1 == 0) generation.store(1, std::memory_order_release);
  }
};

QORStepSettings& QORStepSettings::Instance() {
  static QORStepSettings settings;
  return settings;
}

QORStepSettings::Impl& QORStepSettings::impl() const {
  static Impl impl;
  return impl;
}

std::span<const QORStepSettings::Key> QORStepSettings::Keys() { return kKeys; }

static const QORStepSettings::Key* FindKey(std::string_view name) {
  const Entry* e = FindEntry(name);
  return e ? &kKeys[std::size_t(e - kEntries)] : nullptr;
}

HRESULT QORStepSettings::Set(std::string_view key, std::string_view value, std::string* refusal) {
  const Entry* entry = FindEntry(key);
  const auto refuse = [refusal](std::string why) {
    if (refusal) *refusal = std::move(why);
    return E_INVALIDARG;
  };
  if (!entry) return refuse("unknown setting '" + std::string(key) + "'");
  if (!Allows(entry->rule, value)) return refuse(Refusal(entry->key, value));
  // The trace keys steer the STEP trace channel directly, so a host turns it on like any setting.
  if (entry->rule.check == Check::Trace && FAILED(GetStepTrace().SetTarget(value)))
    return refuse(Refusal(entry->key, value));
  if (key == "trace_level") GetStepTrace().SetLevel(*WholeInteger(value));
  if (refusal) refusal->clear();
  std::lock_guard lock(impl().mutex);
  impl().values[std::string(key)] = std::string(value);
  impl().Changed();
  return S_OK;
}

template <class F>
auto QORStepSettings::WithText(std::string_view key, F f) const -> decltype(f(std::string_view())) {
  const Key* k = FindKey(key);
  if (!k) return {};
  std::lock_guard lock(impl().mutex);
  const auto it = impl().values.find(key);
  return f(it != impl().values.end() ? std::string_view(it->second) : k->defaultValue);
}

QORUnicodeString QORStepSettings::Value(std::string_view key) const {
  return WithText(key, [](std::string_view text) { return QORUnicodeString(text); });
}

std::string QORStepSettings::Utf8Value(std::string_view key) const {
  return WithText(key, [](std::string_view text) { return std::string(text); });
}

// Numbers are read from the stored text itself: the writers ask for them per value (the unit per
// point), so that this copies nothing.
template <class Number>
static Number NumberOf(std::string_view text) {
  Number v{};
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

int QORStepSettings::IntValue(std::string_view key) const {
  // The number read last stays good until a setting changes.
  const Entry* entry = FindEntry(key);
  if (!entry) return 0;
  Impl& d = impl();
  std::atomic<std::uint64_t>& cached = d.numbers[std::size_t(entry - kEntries)];
  const std::uint32_t generation = d.generation.load(std::memory_order_acquire);
  const std::uint64_t known = cached.load(std::memory_order_acquire);
  if (known >> 32 == generation) return static_cast<int>(static_cast<std::uint32_t>(known));
  const int value = WithText(key, NumberOf<int>);
  cached.store(std::uint64_t(generation) << 32 | static_cast<std::uint32_t>(value), std::memory_order_release);
  return value;
}

std::uint32_t QORStepSettings::Generation() const { return impl().generation.load(std::memory_order_acquire); }

double QORStepSettings::RealValue(std::string_view key) const { return WithText(key, NumberOf<double>); }

bool QORStepSettings::IsSet(std::string_view key) const {
  std::lock_guard lock(impl().mutex);
  return impl().values.count(key) != 0;
}

void QORStepSettings::Reset() {
  std::lock_guard lock(impl().mutex);
  impl().values.clear();
  impl().Changed();
}

#include "QORStepSettings.h"

#include "QORDXTrace.h"

#include <charconv>
#include <map>
#include <mutex>
#include <string>

namespace {
constexpr QORStepSettings::Key kKeys[] = {
    {"protocol", "AP214", "application protocol or IFC schema: AP203, AP203Ext, AP214, AP203E2, AP214E3, AP242E1 to AP242E4, IFC2X3, IFC4, IFC4X1, IFC4X2, IFC4X3_ADD2"},
    {"unit", "0", "length unit: 0 millimetre, 1 inch, 2 foot, 3 centimetre, 4 metre, 5 micrometre"},
    {"assembly_mode", "0", "0 to 6: how the product structure is split into files"},
    {"compress", "0", "1: compress the Part 21 file (as with the extension .stpZ)"},
    {"colors_layers", "1", "1: write colours and layers"},
    {"groups", "1", "1: write groups"},
    {"gvp", "0", "1: write geometric validation properties"},
    {"uda", "1", "1: write user-defined attributes"},
    {"bounding_box", "0", "1: write the product bounding box"},
    {"generic_naming", "0", "1: generic naming of products and instances"},
    {"tess_mode", "0", "tessellation mode: 0 exact, 1 exact and tessellated, 2 tessellated only"},
    {"persistence", "0", "1: STEP persistence mode (copy stored STEP streams)"},
    {"xml_schema", "QORSTEPXML_AP242Ed1", "AP242 XML schema: QORSTEPXML_AP242Ed1, QORSTEPXML_AP242Ed1TC1, QORSTEPXML_AP242Ed3, QORSTEPXML_AP242Ed4"},
    {"internal_version", "0", "STEP internal version of the writer"},
    {"stpa_with_stpx", "0", "1: a .stpa archive holds an AP242 XML data set"},
    {"hidden_bodies", "0", "1: export hidden bodies"},
    {"invisible_layers", "0", "1: export invisible layers"},
    {"annotations", "1", "1: export 3D annotations"},
    {"semantic_annotations", "0", "1: export semantic PMI"},
    {"ifc_tessellated", "0", "1: IFC geometry preferred as triangulated face sets"},
    {"ifc_design_transfer_view", "0", "1: IFC design transfer view preferred over the reference view"},
    {"full_topology", "0", "1: full topology mode"},
    {"planes_axes", "0", "1: export planes and axis systems"},
    {"materials", "0", "1: write materials"},
    {"assembly_properties", "0", "1: write assembly properties"},
    {"multi_representation", "0", "1: several representations per part"},
    {"geometrical_sets", "1", "1: manage geometrical sets"},
    {"kinematics", "", "kinematics request: 0 motion, 1 mechanism, 2 new mechanism; empty: none"},
    {"kinematics_validation", "0", "1: kinematics validation properties"},
    {"polyhedral", "0", "1: polyhedral (tessellated) geometry allowed under exact topology"},
    {"reverse_faces", "0", "1: faces of closed shells are reversed"},
    {"default_color", "0", "1: a default colour is written for uncoloured items"},
    {"tolerance", "0.001", "modelling tolerance in millimetres"},
    {"validation_level", "0", "validation-property level"},
    {"description", "", "FILE_DESCRIPTION text of the Part 21 header"},
    {"author", "", "author in FILE_NAME"},
    {"organization", "", "organisation in FILE_NAME"},
    {"authorization", "", "authorisation in FILE_NAME"},
    {"preprocessor", "QORStepExport", "preprocessor version in FILE_NAME"},
    {"originating_system", "QORStepExport example host", "originating system in FILE_NAME"},
    {"trace", "", "STEP trace target: a file path, or stderr"},
    {"trace_level", "10", "highest STEP trace level written"},
};
}  // namespace

struct QORStepSettings::Impl {
  mutable std::mutex mutex;
  std::map<std::string, std::string, std::less<>> values;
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
  for (const auto& k : kKeys)
    if (k.name == name) return &k;
  return nullptr;
}

HRESULT QORStepSettings::Set(std::string_view key, std::string_view value) {
  if (!FindKey(key)) return E_INVALIDARG;
  // The trace keys steer the STEP trace channel directly, so a host turns it on like any setting.
  if (key == "trace" && FAILED(GetStepTrace().SetTarget(value))) return E_INVALIDARG;
  if (key == "trace_level") {
    int level = 0;
    if (std::from_chars(value.data(), value.data() + value.size(), level).ec != std::errc()) return E_INVALIDARG;
    GetStepTrace().SetLevel(level);
  }
  std::lock_guard lock(impl().mutex);
  impl().values[std::string(key)] = std::string(value);
  return S_OK;
}

QORUnicodeString QORStepSettings::Value(std::string_view key) const {
  const Key* k = FindKey(key);
  if (!k) return {};
  std::lock_guard lock(impl().mutex);
  auto it = impl().values.find(key);
  return it != impl().values.end() ? QORUnicodeString(it->second) : QORUnicodeString(k->defaultValue);
}

int QORStepSettings::IntValue(std::string_view key) const {
  const std::string text = Value(key).ToUTF8();
  int v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

double QORStepSettings::RealValue(std::string_view key) const {
  const std::string text = Value(key).ToUTF8();
  double v = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

bool QORStepSettings::IsSet(std::string_view key) const {
  std::lock_guard lock(impl().mutex);
  return impl().values.count(key) != 0;
}

void QORStepSettings::Reset() {
  std::lock_guard lock(impl().mutex);
  impl().values.clear();
}

#include "QORStepTools.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string_view>

#include "QORStepOptions.h"
#include "QORStepSettings.h"
#include "QORString.h"

namespace {

// One row per protocol the settings accept under "protocol".
struct Protocol {
  std::string_view shortName;
  std::string_view internalName;  // empty for IFC
  std::string_view schemaText;    // written into FILE_SCHEMA of new models
};

constexpr std::array<Protocol, 14> kProtocols{{
    {"AP203", "QORDXSTEPAP203", "CONFIG_CONTROL_DESIGN"},
    {"AP203Ext", "QORDXSTEPAP203_EXT", "CONFIG_CONTROL_DESIGN"},
    {"AP214", "QORDXSTEPAP214", "AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }"},
    {"AP203E2", "QORDXSTEPAP203_ED2",
     "AP203_CONFIGURATION_CONTROLLED_3D_DESIGN_OF_MECHANICAL_PARTS_AND_ASSEMBLIES_MIM_LF { 1 0 10303 403 2 1 2 }"},
    {"AP214E3", "QORDXSTEPAP214ED3", "AUTOMOTIVE_DESIGN { 1 0 10303 214 3 1 1 }"},
    {"AP242E1", "QORDXSTEPAP242", "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF { 1 0 10303 442 1 1 4 }"},
    {"AP242E2", "QORDXSTEPAP242_ED2", "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF { 1 0 10303 442 3 1 4 }"},
    {"AP242E3", "QORDXSTEPAP242_ED3", "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF { 1 0 10303 442 4 1 4 }"},
    {"AP242E4", "QORDXSTEPAP242_ED4", "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF { 1 0 10303 442 5 1 4 }"},
    {"IFC2X3", "", "IFC2X3"},
    {"IFC4", "", "IFC4"},
    {"IFC4X1", "", "IFC4X1"},
    {"IFC4X2", "", "IFC4X2"},
    {"IFC4X3_ADD2", "", "IFC4X3_ADD2"},
}};

enum ProtocolIndex { kAP203, kAP203Ext, kAP214, kAP203E2, kAP214E3, kAP242E1, kAP242E2, kAP242E3, kAP242E4,
                     kIFC2X3, kIFC4, kIFC4X1, kIFC4X2, kIFC4X3_ADD2 };

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The requested protocol; an unknown value falls back to the default AP214. Asked per element:
// the answer is kept until a setting changes, (generation << 32) | protocol.
int Requested() {
  static std::atomic<std::uint64_t> known{0};
  const QORStepSettings& settings = QORStepSettings::Instance();
  const std::uint32_t generation = settings.Generation();
  const std::uint64_t last = known.load(std::memory_order_acquire);
  if (last >> 32 == generation) return static_cast<int>(static_cast<std::uint32_t>(last));
  const std::string value = settings.Utf8Value("protocol");
  int protocol = kAP214;
  for (std::size_t i = 0; i < kProtocols.size(); ++i)
    if (EqualsNoCase(kProtocols[i].shortName, value)) {
      protocol = int(i);
      break;
    }
  known.store(std::uint64_t(generation) << 32 | static_cast<std::uint32_t>(protocol), std::memory_order_release);
  return protocol;
}

bool Is(int p) { return Requested() == p; }
bool On(std::string_view key) { return QORStepSettings::Instance().IntValue(key) != 0; }

struct Unit {
  const char* name;
  double millimetres;  // the size of one unit
};
// Length units of the "unit" setting; 0 is the millimetre, which needs no conversion.
constexpr Unit kUnits[] = {{"MILLIMETRE", 1.0}, {"INCH", 25.4},  {"FOOT", 304.8},
                           {"CENTIMETRE", 10.0}, {"METRE", 1000.0}, {"MICROMETRE", 0.001}};

int g_flags = 0;

}  // namespace

bool QORStepTools::IsAP203Requested() {
  const int p = Requested();
  return p == kAP203 || p == kAP203Ext || p == kAP203E2;
}
bool QORStepTools::IsAP203Ed2Requested() { return Is(kAP203E2); }
bool QORStepTools::IsAP203ExtRequested() { return Is(kAP203Ext); }
bool QORStepTools::IsAP214Requested() { return Is(kAP214) || Is(kAP214E3); }
bool QORStepTools::IsAP214Ed3Requested() { return Is(kAP214E3); }
bool QORStepTools::IsAP242Requested() {
  const int p = Requested();
  return p >= kAP242E1 && p <= kAP242E4;
}
bool QORStepTools::IsIFC2X3Requested() { return Requested() >= kIFC2X3; }
bool QORStepTools::IsIFC4Requested() { return Is(kIFC4); }
bool QORStepTools::IsIFC4X1Requested() { return Is(kIFC4X1); }
bool QORStepTools::IsIFC4X2Requested() { return Is(kIFC4X2); }
bool QORStepTools::IsIFC4X3_ADD2Requested() { return Is(kIFC4X3_ADD2); }
bool QORStepTools::IsIFC4X3_RC3Requested() { return false; }
bool QORStepTools::IsIFC4LikeSchemaRequested() { return Requested() > kIFC2X3; }

int QORStepTools::GetSchemasForExport() {
  const int p = Requested();
  return p >= kIFC2X3 ? -1 : p;
}

int QORStepTools::GetXMLSchemasForExport() {
  static constexpr std::string_view kXml[] = {"QORSTEPXML_AP242Ed1", "QORSTEPXML_AP242Ed1TC1", "QORSTEPXML_AP242Ed3",
                                              "QORSTEPXML_AP242Ed4"};
  const QORUnicodeString value = QORStepSettings::Instance().Value("xml_schema");
  for (int i = 0; i < 4; ++i)
    if (EqualsNoCase(kXml[i], value.View())) return i;
  return 0;
}

QORUnicodeString QORStepTools::GetWriteSchemaName() { return QORUnicodeString(kProtocols[Requested()].schemaText); }
QORUnicodeString QORStepTools::GetProtocolName() { return QORUnicodeString(kProtocols[Requested()].shortName); }

int QORStepTools::GetUnit() {
  const int u = QORStepSettings::Instance().IntValue("unit");
  return (u >= 0 && u < int(std::size(kUnits))) ? u : 0;
}

double QORStepTools::GetConvertionFactor(QORString& unitName) {
  const Unit& unit = kUnits[GetUnit()];
  unitName = unit.name;
  // Lengths arrive in millimetres: a length of one unit must come out as 1.
  return 1.0 / unit.millimetres;
}

void QORStepTools::ReadSettingHeader(QORUnicodeString& author, QORUnicodeString& description,
                                     QORUnicodeString& organization, QORUnicodeString& authorization) {
  const QORStepSettings& settings = QORStepSettings::Instance();
  author = settings.Value("author");
  description = settings.Value("description");
  organization = settings.Value("organization");
  authorization = settings.Value("authorization");
}

int QORStepTools::GetAsmForExport() {
  const int m = QORStepSettings::Instance().IntValue("assembly_mode");
  return (m >= 0 && m <= 6) ? m : 0;
}
int QORStepTools::GetStepTessMode() { return QORStepSettings::Instance().IntValue("tess_mode"); }
int QORStepTools::GetSTEPInternalVersion() { return QORStepSettings::Instance().IntValue("internal_version"); }

int QORStepTools::AreUDAExported() { return On("uda"); }
int QORStepTools::IsColorsLayersRequested() { return On("colors_layers"); }
int QORStepTools::IsGVPRequested() { return On("gvp"); }
int QORStepTools::IsProductBoundingBoxExported() { return On("bounding_box"); }
int QORStepTools::IsGenericNamingEnabled() { return On("generic_naming"); }
int QORStepTools::IsActiveSTEPCompress() { return On("compress"); }
int QORStepTools::GetGenerateSTPAWithSTPX() { return On("stpa_with_stpx"); }
int QORStepTools::IsGroupsRequested() { return On("groups"); }
int QORStepTools::AreAnnotationsExported() { return On("annotations"); }
int QORStepTools::AreSemanticAnnotationsExported() { return On("semantic_annotations"); }
int QORStepTools::IsIFCTessellatedExportPreferred() { return On("ifc_tessellated"); }
int QORStepTools::IsIFCDesignTransferViewExportPreferred() { return On("ifc_design_transfer_view"); }

void QORStepTools::InitFlags(int value) { g_flags = value; }
int QORStepTools::GetFlags() { return g_flags; }

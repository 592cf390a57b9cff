#include "QORStepOptions.h"

#include "QORStepSettings.h"
#include "QORStepTools.h"

namespace {
std::unique_ptr<QORStepOptions> g_current;
std::unique_ptr<QORStepOptionsFromVorn> g_vorn;

int Int(std::string_view key) { return QORStepSettings::Instance().IntValue(key); }
bool On(std::string_view key) { return Int(key) != 0; }
// The object's queries answer 0 for on.
int ZeroWhenOn(std::string_view key) { return On(key) ? 0 : 1; }
}  // namespace

int QORStepOptions::CreateCurrentOptions() {
  g_current = std::make_unique<QORStepOptions>();
  return 0;
}
void QORStepOptions::DeleteCurrentOptions() { g_current.reset(); }
QORStepOptions* QORStepTools::GetStepOptions() { return g_current.get(); }

bool QORStepOptions::IsActiveSTEPPersistenceMode() { return On("persistence"); }
bool QORStepOptions::ManageGeoSet() { return On("geometrical_sets"); }
bool QORStepOptions::MaterialsRequested() { return On("materials"); }
bool QORStepOptions::AssemblyPropertiesRequested() { return On("assembly_properties"); }
bool QORStepOptions::MultiRepresentationExportRequested() { return On("multi_representation"); }
bool QORStepOptions::KinematicsValidationPropertiesRequested() { return On("kinematics_validation"); }
int QORStepOptions::KinematicExportRequested() {
  if (QORStepSettings::Instance().Value("kinematics").IsEmpty()) return -1;
  const int k = Int("kinematics");
  return (k >= 0 && k <= 2) ? k : -1;
}

int QORStepOptions::HiddenBodiesSetting() const { return ZeroWhenOn("hidden_bodies"); }
int QORStepOptions::GetTolerance(double& tolerance) const {
  if (!QORStepSettings::Instance().IsSet("tolerance")) return 1;
  const double t = QORStepSettings::Instance().RealValue("tolerance");
  if (!(t > 0.0)) return 1;
  tolerance = t;
  return 0;
}
int QORStepOptions::TopologySetting() const { return ZeroWhenOn("full_topology"); }
int QORStepOptions::GetValidationPropertyLevel(int& level) const {
  level = Int("validation_level");
  return 0;
}
HRESULT QORStepOptions::GetGroupsSetting(short& on) const {
  on = On("groups") ? 1 : 0;
  return S_OK;
}
int QORStepOptions::InvisibleLayersSetting() const { return ZeroWhenOn("invisible_layers"); }
int QORStepOptions::AnnotationsSetting() const { return ZeroWhenOn("annotations"); }
int QORStepOptions::PlanesAndAxesSetting() const { return ZeroWhenOn("planes_axes"); }
int QORStepOptions::UserAttributesSetting(QORUnicodeString& text) const {
  text = QORStepSettings::Instance().Value("uda");
  return ZeroWhenOn("uda");
}
bool QORStepOptions::IsPolyhedralAllowed() const { return On("polyhedral"); }
int QORStepOptions::TessellatedEdgeSetting() const { return Int("tess_edges"); }
int QORStepOptions::CompositesSetting() const { return ZeroWhenOn("composites"); }
bool QORStepOptions::NeedToReverseFaces() const { return On("reverse_faces"); }
bool QORStepOptions::IsDefaultColorWriteModeActivated() const { return On("default_color"); }

QORStepOptionsFromVorn* QORStepOptionsFromVorn::GetInstance() {
  if (!g_vorn) g_vorn = std::make_unique<QORStepOptionsFromVorn>();
  return g_vorn.get();
}
void QORStepOptionsFromVorn::DeleteInstance() { g_vorn.reset(); }

void QORStepOptionsFromVorn::SetVornConversionOptionForStep(const QORUnicodeString& key,
                                                            const QORUnicodeString& value) {
  options_[key.ToUTF8()] = value.ToUTF8();
}

HRESULT QORStepOptionsFromVorn::GetOption(const QORUnicodeString& key, QORUnicodeString& value) const {
  auto it = options_.find(key.View());
  if (it == options_.end()) return S_FALSE;
  value = QORUnicodeString(it->second);
  return S_OK;
}

bool QORStepOptionsFromVorn::Affirmatif(const QORUnicodeString& value) {
  return value == "True" || value == "TRUE" || value == "true";
}

bool QORStepOptionsFromVorn::GetBooleanOption(const QORUnicodeString& key) const {
  QORUnicodeString value;
  return GetOption(key, value) == S_OK && Affirmatif(value);
}

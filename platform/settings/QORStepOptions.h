#pragma once
// The STEP options object of one export, built from the settings store, and the store of the
// exchange options the host passed to the writer.
#include <map>
#include <memory>
#include <string>

#include "QORHResult.h"
#include "QORUnicodeString.h"

class QOR_EXPORT QORStepOptions {
 public:
  virtual ~QORStepOptions() = default;

  // Creates the current options from the settings store (0 on success); replaces earlier ones.
  static int CreateCurrentOptions();
  static void DeleteCurrentOptions();

  // True when on.
  static bool IsActiveSTEPPersistenceMode();
  static bool ManageGeoSet();
  static bool MaterialsRequested();
  static bool AssemblyPropertiesRequested();
  static bool MultiRepresentationExportRequested();
  static bool KinematicsValidationPropertiesRequested();
  // 0 motion, 1 mechanism, 2 new mechanism; -1 when no kinematics is requested.
  static int KinematicExportRequested();

  // Queries of the object; each answers 0 for on, except GetGroupsSetting.
  virtual int HiddenBodiesSetting() const;                // 1: hidden bodies off
  virtual int GetTolerance(double& tolerance) const;      // leaves the caller's default when unset
  virtual int TopologySetting() const;
  virtual int GetValidationPropertyLevel(int& level) const;
  virtual HRESULT GetGroupsSetting(short& on) const;      // S_OK with 0: groups off
  virtual int InvisibleLayersSetting() const;
  virtual int AnnotationsSetting() const;
  virtual int PlanesAndAxesSetting() const;
  virtual int UserAttributesSetting(QORUnicodeString& text) const;
  virtual bool IsPolyhedralAllowed() const;
  // Tessellated edges: 0 none, 1 edges between two faces, 2 free edges, any other value only the
  // edges the host gives as polylines.
  virtual int TessellatedEdgeSetting() const;
  virtual int CompositesSetting() const;                  // 0: composites data is exported
  virtual bool NeedToReverseFaces() const;
  virtual bool IsDefaultColorWriteModeActivated() const;
};

// Exchange options handed to the Part 21 writer, as two parallel lists of keys and values.
class QOR_EXPORT QORStepOptionsFromVorn {
 public:
  static QORStepOptionsFromVorn* GetInstance();  // created on first call
  static void DeleteInstance();

  template <class KeyList, class ValueList>
  void SetVornConversionOptionsForStep(const KeyList& keys, const ValueList& values) {
    const int n = keys.Size() < values.Size() ? keys.Size() : values.Size();
    for (int i = 1; i <= n; ++i) SetVornConversionOptionForStep(keys[i], values[i]);
  }
  void SetVornConversionOptionForStep(const QORUnicodeString& key, const QORUnicodeString& value);
  // S_OK with the value when the key was given, S_FALSE otherwise.
  HRESULT GetOption(const QORUnicodeString& key, QORUnicodeString& value) const;
  // True when the key's value is affirmative ("True", "TRUE", "true").
  bool GetBooleanOption(const QORUnicodeString& key) const;
  static bool Affirmatif(const QORUnicodeString& value);

 private:
  std::map<std::string, std::string, std::less<>> options_;
};

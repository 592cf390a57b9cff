#pragma once
// The solid writer: one volume of a body (QORIExchangeVolume).
//
// Its output form, in this order of preference: for IFC output as the settings allow, an IFC swept
// solid (extruded, revolved, swept disk); a faceted B-rep when faceted output is preferred, forced
// by the environment variable "QORDXExportFacetedBrep" or the output is IFC (which has no exact
// B-rep of ours); otherwise an exact B-rep: a MANIFOLD_SOLID_BREP over its closed shell (a
// FACETED_BREP when the shell writer wrote that shell in faceted form), or a BREP_WITH_VOIDS over
// its outer shell and its voids, each shell written by the shell writer. The IFC swept forms are
// written by QORStepIfcSolids, the faceted form by QORStepFacetedForm (QORStepFacets.h). A faceted
// B-rep is filed under "FACETED_BREP_SHAPE_REPRESENTATION", every other solid under
// "ADVANCED_BREP_SHAPE_REPRESENTATION".
//
// The shells are written before the solid, and the solid only when every shell is: a solid that
// lost a shell is not written (code 4). Around the exact B-rep: the current solid colour its
// faces compare against (set before its shells are written), its styled item with the colour
// overrides of its faces, layer, invisibility, groups, user-defined attributes, identifier
// attributes, the external mapping, its geometric validation properties, and the registration
// under its modeller identifier.
#include "DXSdai.h"
#include "QORStepElement.h"

class QOR_EXPORT QORStepBrep final : public QORStepElement {
 public:
  QORStepBrep();
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  DXSdaiAppInstance* CreateInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) override;
  // A faceted B-rep has planar faces of its own, no advanced faces: it goes into the
  // representation whose rules are made for it.
  QORUnicodeString GetRepName() override;
  DXSdaiAppInstance* GetSdaiInstance() const override { return _Solid; }
  // The faces of the shells this writer wrote (reused shells add none).
  int CountSdaiFaces() const { return _FaceCount; }
  // Tells the solids of one body apart: the solid's NAME gets "." and n (not under IFC).
  void SetSuffix(int n, QORSTEPExportInterface* context);
  // The shells of the solid, outer first.
  QORListPtrDXSdaiAppInstance EnumSdaiShells() const { return _Shells; }

 protected:
  ~QORStepBrep() override;

 private:
  // The colour of the volume (red, green, blue, transparency) as IFC output styles it.
  static void IfcColour(const QORBaseUnknown_var& element, double colour[4]);
  // The current solid colour, as its faces compare against it; false when it is left as it was.
  static bool SolidColour(const QORBaseUnknown_var& element, double colour[4]);
  // The IFC swept form and the faceted form; null when the volume has none.
  DXSdaiAppInstance* WriteIfcSweptSolid(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                        const double colour[4]);
  DXSdaiAppInstance* WriteFacetedBrep(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                      const double colour[4]);
  // The exact form.
  DXSdaiAppInstance* WriteExactBrep(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                    const double colour[4]);
  void WritePresentation(const QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                         class QORStepFaceOverrides& overrides);
  void WriteValidationProperties(const QORBaseUnknown_var& element, QORSTEPExportInterface* context);

  QORListPtrDXSdaiAppInstance _Shells;
  DXSdaiAppInstance* _Solid = nullptr;
  int _FaceCount = 0;
};

#pragma once
// The shell writer: one shell of a body (QORIExchangeShell), in the role its caller gives it.
//
//   outer shell of a volume   CLOSED_SHELL "Closed Shell"
//   void of a volume          ORIENTED_CLOSED_SHELL "Oriented Closed Shell", ORIENTATION false,
//                             over a CLOSED_SHELL of the same name holding the faces
//   open shell                OPEN_SHELL named after the shell inside a SHELL_BASED_SURFACE_MODEL
//                             "NONE" (IFCSHELLBASEDSURFACEMODEL in IFC output)
//   polyhedral                the same roles with TESSELLATED_CLOSED_SHELL and
//                             TESSELLATED_OPEN_SHELL, over tessellated faces sharing one
//                             coordinates list per shell
//
// The faces are written first (by the face writer), the shell once every one of them is: a closed
// shell that lost a face is not written (code 4), so no closed shell of the file is open; an open
// shell is written with the faces it kept (code 4, and a message that says how many it lost). The faceted
// form (environment variable "QORDXExportFacetedEntity", or IFC output outside the IFC4 family)
// is an OPEN_SHELL (IFCOPENSHELL) of the host's triangles (QORStepFacets.h), inside its surface
// model as the exact one; the shell of a volume takes the closed form of its role instead (a
// CLOSED_SHELL of the triangles, for a void inside an ORIENTED_CLOSED_SHELL), since a solid is
// bounded by closed shells only; a solid over one such shell is a FACETED_BREP.
//
// Around the shell: the current solid colour its faces compare against, its styled item, layer
// and invisibility (open shells and shells written on their own), groups and user-defined
// attributes (open shells), validation properties and the registration under its modeller
// identifier.
#include "DXSdai.h"
#include "QORStepElement.h"

class QORStepFaceOverrides;

class QOR_EXPORT QORStepShell final : public QORStepElement {
 public:
  QORStepShell() = default;
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  // The shell-based surface model of an open shell, the shell itself otherwise; null when not
  // written.
  DXSdaiAppInstance* CreateInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) override;
  // For a styled solid: the faces leave their colour overrides in `overrides`, which the solid
  // writes over its styled item; the exact form, against the reference colour white and opaque.
  DXSdaiAppInstance* CreateInStepSI(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                    QORStepFaceOverrides* overrides);

  void IsOuterBrepShell() { _Outer = 1; }
  void IsInnerBrepWithVoidsShell() { _Inner = 1; }
  void SetIsAVolumeShell() { _Volume = 1; }
  int CountSdaiFaces() const { return _Faces.Size(); }
  QORUnicodeString GetRepName() override { return kManifoldSurface; }
  DXSdaiAppInstance* GetSdaiInstance() const override { return _Shell; }
  // Written in the faceted form: planar triangles, each a FACE_SURFACE bounded by a POLY_LOOP.
  bool IsFaceted() const { return _Faceted; }
  QORListPtrDXSdaiAppInstance EnumSdaiFaces() const { return _Faces; }

 protected:
  ~QORStepShell() override = default;

 private:
  enum class Role { Outer, Inner, Open };
  Role GetRole() const { return _Outer ? Role::Outer : _Inner ? Role::Inner : Role::Open; }

  DXSdaiAppInstance* CreateInStepCommun(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                        QORStepFaceOverrides* overrides, const double reference[4]);
  // The faces of the shell into the faces list, `lost` counting those not written; false when the
  // exchange was interrupted, or a face of a closed shell is not written.
  bool WriteFaces(QORListValQORIExchangeFace_var& faces, QORSTEPExportInterface* context,
                  QORStepFaceOverrides* overrides, const double reference[4], int& lost);
  // The shell entity of the role over the written faces.
  DXSdaiAppInstance* WriteShellEntity(DXSdaiModel* model, bool polyhedral, const QORUnicodeString& name);
  // The shell-based surface model around an open shell, with its style.
  DXSdaiAppInstance* WriteSurfaceModel(DXSdaiModel* model, QORSTEPExportInterface* context, const double colour[4],
                                       DXSdaiAppInstance*& styledItem);
  void WriteValidationProperties(const QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                 const QORUnicodeString& name);

  QORListPtrDXSdaiAppInstance _Faces;
  DXSdaiAppInstance* _Shell = nullptr;
  int _Outer = 0;
  int _Inner = 0;
  int _Volume = 0;
  bool _Faceted = false;
};

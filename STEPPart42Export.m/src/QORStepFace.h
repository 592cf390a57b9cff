#pragma once
// The face writer: one face of a boundary representation (QORIExchangeFace).
//
// It takes the face's surface (the instance written earlier for the same exchange surface, else
// written now through its writer), writes each loop as a bound, works out the face's sense, and
// writes an ADVANCED_FACE, or with polyhedral geometry allowed and the face's geometry
// tessellated a TESSELLATED_FACE_SURFACE. The loop the host marks as outer becomes the
// FACE_OUTER_BOUND; a face with no outer loop has FACE_BOUNDs only. A face whose surface or any
// of whose loops cannot be written, or that has no loop, is not written (code 4).
//
// Around the face: its colour where it differs from its solid's (the current solid colour), the
// sampling points of its validation properties, its groups, the link from a tessellated face
// registered under its modeller identifier, the external mapping and its identifier attribute.
// A face has no layer or invisibility of its own: it is shown and layered with its solid or shell.
//
// Errors raised while a face is written end with that face: traced, recorded (code 0), told to
// the error sink with the face and the error, and not raised further.
#include <vector>

#include "DXSdai.h"
#include "QORStepElement.h"

// The colour overrides of the faces of one solid or shell-based surface model. Its styled item
// can only be written once every face of it is, so the faces leave their style here and the
// solid or shell writer writes each OVER_RIDING_STYLED_ITEM over its styled item afterwards.
class QOR_EXPORT QORStepFaceOverrides {
 public:
  void Add(DXSdaiAppInstance* face, DXSdaiAppInstance* style) { _Pending.push_back({face, style}); }
  bool IsEmpty() const { return _Pending.empty(); }
  int Count() const { return static_cast<int>(_Pending.size()); }
  // One OVER_RIDING_STYLED_ITEM " " per face over `styledItem`, each added to the solid
  // styled-item list; the collection is empty afterwards. Nothing without a styled item.
  void Write(DXSdaiModel* model, DXSdaiAppInstance* styledItem);

 private:
  struct Override {
    DXSdaiAppInstance* face;
    DXSdaiAppInstance* style;
  };
  std::vector<Override> _Pending;
};

class QOR_EXPORT QORStepFace final : public QORStepElement {
 public:
  QORStepFace() = default;
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  // CreateInStepSI without overrides.
  DXSdaiAppInstance* CreateInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) override;
  // With `overrides` (the face belongs to a styled solid or surface model), colours requested and
  // `flag` not 0, the face's own colour goes to `overrides` when it differs from the current
  // solid colour, and its loops are written with their colour flag.
  DXSdaiAppInstance* CreateInStepSI(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                    QORStepFaceOverrides* overrides, int flag);
  // The face is written turned round, and its loops backwards.
  void Reverse() { _Reversed = 1; }
  QORUnicodeString GetRepName() override { return kManifoldSurface; }
  DXSdaiAppInstance* GetSdaiInstance() const override { return _Face; }
  // The bounds written for the face's loops, in loop order.
  QORListPtrDXSdaiAppInstance EnumSdaiLoops() const { return _Bounds; }

 protected:
  ~QORStepFace() override = default;

 private:
  DXSdaiAppInstance* CreateInStepCommun(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                        QORStepFaceOverrides* overrides, int flag);
  // The face's surface: reused, else written; null when it is not.
  DXSdaiAppInstance* WriteSurface(const QORIExchangeFace_var& face, QORSTEPExportInterface* context);
  // The bounds of the face's loops; false when one is not written.
  bool WriteBounds(QORListValQORIExchangeLoop_var& loops, QORSTEPExportInterface* context, bool colourFlag);
  // The face's colour, when it differs from the solid's, into `overrides`.
  void WriteOverride(const QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                     QORStepFaceOverrides& overrides);
  // The smooth and sharp sampling points of the face's validation properties.
  void WriteSamplingPoints(const QORBaseUnknown_var& element, QORSTEPExportInterface* context);

  QORListPtrDXSdaiAppInstance _Bounds;
  DXSdaiAppInstance* _Face = nullptr;
  int _Reversed = 0;
};

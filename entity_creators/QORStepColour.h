#pragma once
// The colour side of the per-export presentation registries: one colour instance and one
// presentation style per distinct colour and model, the styled items the element writers
// collect while they write a representation (gathered at its end into
// MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION instances), and the holders of the
// current solid colour and of one shell-based surface model styled item.
//
// Process-wide, used by one export at a time on the caller's thread. AllocateColourExported
// starts a representation's registry and DeleteColourExported ends it. Every entry knows its
// model: a model that is closed or deleted must be forgotten first
// (QORStepPresentationForgetModel), so that nothing here points into a freed model.
#include <cstdint>

#include "DXSdai.h"
#include "QORUnicodeString.h"

class QORSTEPExportInterface;

// A colour of four bytes, red, green, blue and a transparency (0 opaque, 255 fully clear), as the
// tessellated writers keep it. The fourth value has that one reading from the host's tessellated
// representation to the file: ToDoubles gives the transparency that Create_Colour and StoreColour
// take and SURFACE_STYLE_TRANSPARENT writes.
struct QOR_EXPORT StepColourRGBA {
  std::uint8_t red = 0, green = 0, blue = 0, transparency = 0;

  StepColourRGBA() = default;
  // 255 or more gives 255.
  StepColourRGBA(unsigned r, unsigned g, unsigned b, unsigned t);
  // 1.0 or more gives 255, 0.0 or less 0, else the integer part of v * 255 + 0.5.
  StepColourRGBA(double r, double g, double b, double t);
  // The channels back in [0, 1]: 0 is 0.0, 255 is 1.0, any other byte b is b times 1/255.
  void ToDoubles(double& r, double& g, double& b, double& t) const;
  friend bool operator==(const StepColourRGBA&, const StepColourRGBA&) = default;
};

// The registry of one representation's export.
QOR_EXPORT void AllocateColourExported();
QOR_EXPORT void DeleteColourExported();

// The colour instance of (r, g, b, a) in that model, made on the first request: a
// DRAUGHTING_PRE_DEFINED_COLOUR for the eight pre-defined colours, else a COLOUR_RGB named
// "Colour". The fourth component is part of the key only. Null for a null model or outside an
// export.
QOR_EXPORT DXSdaiAppInstance* StoreColour(DXSdaiModel* model, double r, double g, double b, double a);
// "red", "green", "blue", "yellow", "magenta", "cyan", "white", "black" for exact 0/1
// components, else " ".
QOR_EXPORT QORUnicodeString IsPredefineColours(double r, double g, double b);

// The presentation style of that colour, made on the first request in the model. The model
// and context are those of the export context when it is given. (2, 2, 2, 2) stands for no
// colour: a PRESENTATION_STYLE_ASSIGNMENT with no style. A fourth component above 0 is written
// as a transparency. With a style context the first style of a colour is a
// PRESENTATION_STYLE_BY_CONTEXT, which later requests of that colour get too. Null when the
// model or context is missing, or the colour cannot be made.
QOR_EXPORT DXSdaiAppInstance* Create_Colour(QORSTEPExportInterface* context, double r, double g, double b, double a,
                                            DXSdaiModel* model, DXSdaiAppInstance* contextInstance,
                                            DXSdaiAppInstance* styleContext);

// The colour of the solid or shell being written, read while its faces are written.
QOR_EXPORT void SetColourBrep(double r, double g, double b, double a);
QOR_EXPORT void GetColourBrep(double& r, double& g, double& b, double& a);
QOR_EXPORT void MiseAJoursTabBrep();

// Styled items of solids and shells, of faces, of edges and wires; null items are ignored.
QOR_EXPORT void Ajoute_ListOfSIBrep(DXSdaiAppInstance* styledItem);
QOR_EXPORT void AjouteFaceSI(DXSdaiAppInstance* styledItem);
QOR_EXPORT void AjouteEdgeWireSI(DXSdaiAppInstance* styledItem);
// One MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION named " " over the whole list,
// in the context given; nothing for an empty list. Returns it, or null.
QOR_EXPORT DXSdaiAppInstance* CreateMDGPROfListOfSIBrep(DXSdaiModel* model, DXSdaiAppInstance* context);
QOR_EXPORT DXSdaiAppInstance* CreateMDGPROfListOfSIFace(DXSdaiModel* model, DXSdaiAppInstance* context);
QOR_EXPORT DXSdaiAppInstance* CreateMDGPROfListOfSIEdgeWire(DXSdaiModel* model, DXSdaiAppInstance* context);
// The last STYLED_ITEM of the solid list whose ITEM is `item`; null when there is none.
QOR_EXPORT DXSdaiAppInstance* GetSIBrep(DXSdaiAppInstance* item);

QOR_EXPORT void InitSIShellBasedSurfaceModel();
QOR_EXPORT void SetSIShellBasedSurfaceModelInst(DXSdaiAppInstance* styledItem);
QOR_EXPORT DXSdaiAppInstance* GetSIShellBasedSurfaceModelInst();

// Drops every entry made in that model or pointing into it: colours, styles, styled items and
// the kept shell-based surface model styled item.
QOR_EXPORT void ForgetColourModel(DXSdaiModel* model);

// Sizes of the registry, for checks: colour instances, styles, and the three styled-item lists.
struct StepColourRegistryCounts {
  int colours = 0, styles = 0, solidItems = 0, faceItems = 0, edgeWireItems = 0;
};
QOR_EXPORT StepColourRegistryCounts GetColourRegistryCounts();

#pragma once
// Creators of the ISO 10303-46 presentation entities: colours, curve fonts and point markers,
// curve and point styles, the fill-area and surface styles that make up a surface colour,
// presentation style assignments, styled and over-riding styled items, the
// MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION that gathers styled items,
// presentation layers and invisibility. Part of the presentation, PMI and view family
// QORStepWriteProperties; part of the library's programming interface.
//
// Each returns the new instance (or the aggregate stated), null when the model is null, its
// schema lacks the entity or the instance cannot be made.
//
// Lists come with a count n: entries 1 to n are written in order, an n below 1 gives an empty
// aggregate. A null entry is never written: it is skipped, so that no aggregate holds an unset
// element (which no reader accepts).
#include "DXSdai.h"
#include "QORUnicodeString.h"

QOR_EXPORT DXSdaiAppInstance* CreateSdaiColourRGB(DXSdaiModel* model, double red, double green, double blue,
                                                  const QORUnicodeString& name);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiDraughtingPDC(DXSdaiModel* model, const QORUnicodeString& name);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiDraughtingPCF(DXSdaiModel* model, const QORUnicodeString& name);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiPreDefinedPointMarker(DXSdaiModel* model, const QORUnicodeString& name);

// CURVE_WIDTH is the width as a positive length measure, written as given.
QOR_EXPORT DXSdaiAppInstance* CreateCurveStyle(DXSdaiModel* model, const QORUnicodeString& name,
                                               DXSdaiAppInstance* font, double width, DXSdaiAppInstance* colour);
// MARKER_SIZE is always 1.0.
QOR_EXPORT DXSdaiAppInstance* CreatePointStyle(DXSdaiModel* model, const QORUnicodeString& name,
                                               DXSdaiAppInstance* marker, DXSdaiAppInstance* colour);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiFillAreaSColor(DXSdaiModel* model, const QORUnicodeString& name,
                                                       DXSdaiAppInstance* colour);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiFillAreaStyle(DXSdaiModel* model, QORListPtrDXSdaiAppInstance styles, int n,
                                                      const QORUnicodeString& name);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiSSFillArea(DXSdaiModel* model, DXSdaiAppInstance* fillAreaStyle);
// SURFACE_STYLE_RENDERING_WITH_PROPERTIES, .NORMAL_SHADING., with one SURFACE_STYLE_TRANSPARENT.
// Null when the schema has no SURFACE_STYLE_TRANSPARENT (the rendering stays in the model
// without properties); an empty PROPERTIES when only the transparent instance cannot be made.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiSSRendering(DXSdaiModel* model, DXSdaiAppInstance* colour,
                                                    double transparency);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiSSSSelect(DXSdaiModel* model, QORListPtrDXSdaiAppInstance styles, int n,
                                                  const QORUnicodeString& name);
// `side` is the 0-based position in SURFACE_SIDE: 0 .POSITIVE., 1 .NEGATIVE., 2 .BOTH.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiSSUsage(DXSdaiModel* model, int side, DXSdaiAppInstance* style);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiPSA(DXSdaiModel* model, QORListPtrDXSdaiAppInstance styles, int n);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiPSBC(DXSdaiModel* model, QORListPtrDXSdaiAppInstance styles, int n,
                                             DXSdaiAppInstance* styleContext);

// ITEM is a select value when AP242 is written, else a plain reference; unset for a null item.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiStyledItem(DXSdaiModel* model, const QORUnicodeString& name,
                                                   QORListPtrDXSdaiAppInstance styles, int n,
                                                   DXSdaiAppInstance* item);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiOverRidingSI(DXSdaiModel* model, const QORUnicodeString& name,
                                                     QORListPtrDXSdaiAppInstance styles, int n,
                                                     DXSdaiAppInstance* item, DXSdaiAppInstance* overriddenStyledItem);
QOR_EXPORT DXSdaiAppInstance* CreateSdaiMDGPR(DXSdaiModel* model, const QORUnicodeString& name,
                                              QORListPtrDXSdaiAppInstance items, int n, DXSdaiAppInstance* context);

// Returns the empty ASSIGNED_ITEMS aggregate, which the caller fills, not the instance.
QOR_EXPORT DXSdaiAggrInstance* CreateSdaiPresentationLayer(DXSdaiModel* model, const QORUnicodeString& name,
                                                           const QORUnicodeString& description);
// The same, returning the instance and handing back its ASSIGNED_ITEMS (set only on success).
QOR_EXPORT DXSdaiAppInstance* CreateSdaiPresentationLayerAssignment(DXSdaiModel* model, const QORUnicodeString& name,
                                                                    const QORUnicodeString& description,
                                                                    DXSdaiAggrInstance*& assignedItems);
// Returns the empty INVISIBLE_ITEMS aggregate, which the caller fills, not the instance.
QOR_EXPORT DXSdaiAggrInstance* CreateSdaiInvisibility(DXSdaiModel* model);
// An INVISIBILITY of that one item (nothing is written for a null item).
QOR_EXPORT DXSdaiAppInstance* CreateSdaiInvisibility(DXSdaiModel* model, DXSdaiAppInstance* item);

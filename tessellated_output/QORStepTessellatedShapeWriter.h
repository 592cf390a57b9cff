#pragma once
// The AP242 tessellated shape writer: the tessellated form of one representation as tessellated
// shape representations (one per root node, linked to the product), with repositioned, named
// and de-duplicated items, their colours and styles, and the tessellated validation properties
// of the items and of the representation.
//
// The node walk's conventions, which the IFC tessellation converter and the graphic PMI writer
// share (QORStepTessellatedWalk.h states them with the helpers that implement them):
// - node kinds (KindOfNode) and primitive kinds (KindOfGP) as the host's representation answers
//   them; a node whose kind cannot be asked counts as free content (NOD_CustomNode);
// - a colour of the host is four integers 0..255 whose fourth is a transparency (0 opaque); it
//   becomes a StepColourRGBA once, where it is asked (StepColourRGBA::FromTessellated), and that
//   transparency is what the styles write;
// - the colour of a positioned container holds for its whole subtree and only there: it is passed
//   down the walk, never kept in state, so it reaches neither the container's siblings nor the next
//   export.
#include "QORIExchangeRepresentationKinds.h"

class DXSdaiModel;
class DXSdaiAppInstance;

// Always 1. Writes nothing for a null representation but the report block. A schema without
// the tessellated entities (AP203, AP214) gets nothing written and a report line. A node the host
// raises its error for is left out with what it holds (an item is written only once the host
// answered every query about it), and the exchange error sink names it and the error.
QOR_EXPORT int ExportTessellatedShapeRepresentation(const QORIExchangeTessellatedRepresentation_var& representation,
                                                    DXSdaiAppInstance* context, DXSdaiModel* model,
                                                    DXSdaiAppInstance* shapeRepresentation,
                                                    DXSdaiAppInstance* productDefinitionShape);

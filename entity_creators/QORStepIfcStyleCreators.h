#pragma once
// The IFC surface styles that the IFC writers give their representation items: one style per
// colour, which each styled item refers to.
#include "DXSdai.h"

// The style of a surface colour in `model`, as IFCSTYLEDITEM.STYLES takes it: IFCCOLOURRGB (RED,
// GREEN, BLUE), IFCSURFACESTYLERENDERING (SURFACECOLOUR, TRANSPARENCY 0 opaque to 1 clear,
// REFLECTANCEMETHOD .NOTDEFINED.), IFCSURFACESTYLE (SIDE .BOTH.) and, where the schema has it,
// an IFCPRESENTATIONSTYLEASSIGNMENT around it (IFC2X3 to IFC4X2). IFC4X3 has no style
// assignment: there the surface style is the style. Null, and what was made left in the model,
// when the schema lacks an entity of the chain.
QOR_EXPORT DXSdaiAppInstance* CreateIfcSurfaceStyle(DXSdaiModel* model, double red, double green, double blue,
                                                    double transparency);

// IFCSTYLEDITEM with ITEM the item and STYLES the one style; null without model, item or style,
// or when the schema lacks the entity.
QOR_EXPORT DXSdaiAppInstance* CreateIfcStyledItem(DXSdaiModel* model, DXSdaiAppInstance* item,
                                                  DXSdaiAppInstance* style);

// The IFC tessellation converter: IFC surface styles through the style cache.
#include "QORStepIfcStyleCreators.h"
#include "VornTessToIFCTessImpl.h"

using namespace vorn_ifc;

// Styles an item with a colour, sharing one style instance among all items of the same colour and
// transparency. Returns 1 when the styled item was made, else 0.
int VornTessToIFCTess::SetIfcGraphicProperty(DXSdaiModel* model, DXSdaiAppInstance* item, double red, double green,
                                             double blue, double transparency) {
  if (!model || !item) return 0;
  State& s = TheState();
  // Must come before the lookup, or a style of another model could be found.
  BindModel(model);
  DXSdaiAppInstance* style = nullptr;
  if (const int k = s.styles.Find(red, green, blue, transparency)) {
    style = s.styleOf[k - 1];
  } else {
    style = CreateIfcSurfaceStyle(model, red, green, blue, transparency);
    if (!style) return 0;
    s.styleOf.push_back(style);
    // Inserted after the push, so the first style gets 1 and is read back from styleOf[0].
    s.styles.Insert(red, green, blue, transparency, static_cast<int>(s.styleOf.size()));
  }
  return CreateIfcStyledItem(model, item, style) ? 1 : 0;
}

#include "QORStepIfcStyleCreators.h"

#include "QORSdaiCreatorHelper.h"

DXSdaiAppInstance* CreateIfcSurfaceStyle(DXSdaiModel* model, double red, double green, double blue,
                                         double transparency) {
  QORSdaiCreatorHelper colour(model, "IFCCOLOURRGB");
  if (!colour) return nullptr;
  colour.Real("RED", red).Real("GREEN", green).Real("BLUE", blue);
  QORSdaiCreatorHelper rendering(model, "IFCSURFACESTYLERENDERING");
  if (!rendering) return nullptr;
  rendering.Entity("SURFACECOLOUR", colour.Instance())
      .Enum("REFLECTANCEMETHOD", "NOTDEFINED")
      .Real("TRANSPARENCY", transparency);
  QORSdaiCreatorHelper surface(model, "IFCSURFACESTYLE");
  if (!surface) return nullptr;
  surface.Enum("SIDE", "BOTH").Members("STYLES", {rendering.Instance()});
  if (!model->GetEntityDefinition("IFCPRESENTATIONSTYLEASSIGNMENT")) return surface.Instance();
  QORSdaiCreatorHelper assignment(model, "IFCPRESENTATIONSTYLEASSIGNMENT");
  if (!assignment) return nullptr;
  return assignment.Members("STYLES", {surface.Instance()}).Instance();
}

DXSdaiAppInstance* CreateIfcStyledItem(DXSdaiModel* model, DXSdaiAppInstance* item, DXSdaiAppInstance* style) {
  if (!model || !item || !style) return nullptr;
  return QORSdaiCreatorHelper(model, "IFCSTYLEDITEM").Entity("ITEM", item).Members("STYLES", {style}).Instance();
}

// Colour cache, presentation style chain and the styled-item lists of one representation.
#include "QORStepColour.h"

#include <algorithm>
#include <vector>

#include "QORSTEPExportInterface.h"
#include "QORSdaiCreatorHelper.h"
#include "QORStepPresentationCreators.h"

namespace {

// The components are compared exactly, without tolerance. The fourth one takes part as well, so
// the same red, green and blue with two transparencies give two colour instances.
struct ColourKey {
  DXSdaiModel* model;
  double r, g, b, a;
  DXSdaiAppInstance* colour;
};

// A style made in `model` for `colour`, null for the style without colour.
struct StyleKey {
  DXSdaiModel* model;
  DXSdaiAppInstance* colour;
  DXSdaiAppInstance* style;
};

// A styled item with the model it was made in, so that forgetting a model never reads an
// instance of another model that may be gone already.
struct Item {
  DXSdaiModel* model;
  DXSdaiAppInstance* item;
};

// All the state that the functions below share.
struct Registry {
  bool started = false;  // the colour keys exist only during an export
  std::vector<ColourKey> colours;
  std::vector<StyleKey> styles;
  std::vector<Item> solidItems, faceItems, edgeWireItems;
  // Starting or ending a registry leaves this colour alone; it changes through SetColourBrep and
  // MiseAJoursTabBrep.
  double brep[4] = {0, 0, 0, 0};
  DXSdaiAppInstance* shellBasedSurfaceModelItem = nullptr;
  // Recorded next to the item so that ForgetColourModel can compare models without reading the
  // item.
  DXSdaiModel* shellBasedSurfaceModel = nullptr;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Lies outside the 0 to 1 range of real components, so it cannot be mistaken for a colour. All
// four components must equal it.
constexpr double kNoColour = 2.0;

// A null colour is a valid key here: it finds the style made for no colour.
DXSdaiAppInstance* FindStyle(DXSdaiModel* model, DXSdaiAppInstance* colour) {
  for (const StyleKey& key : TheRegistry().styles)
    if (key.model == model && key.colour == colour) return key.style;
  return nullptr;
}

// An empty list returns before anything is created, so no empty representation is written. The
// list itself is left as it was, which keeps its items available to GetSIBrep afterwards.
DXSdaiAppInstance* GatherIntoMDGPR(const std::vector<Item>& items, DXSdaiModel* model, DXSdaiAppInstance* context) {
  if (items.empty()) return nullptr;
  QORListPtrDXSdaiAppInstance list;
  list.Reserve(int(items.size()));
  for (const Item& item : items) list.Append(item.item);
  return CreateSdaiMDGPR(model, " ", list, list.Size(), context);
}

void DropItemsOf(std::vector<Item>& items, DXSdaiModel* model) {
  std::erase_if(items, [model](const Item& item) { return item.model == model; });
}

// The model is read now, while the item is known to be alive, and not when the model is being
// forgotten.
void Add(std::vector<Item>& items, DXSdaiAppInstance* styledItem) {
  if (styledItem) items.push_back({styledItem->GetModel(), styledItem});
}

// The style of no colour: STYLES may not be empty, and holds the NULL_STYLE .NULL.. A schema
// without that type has no style for no colour.
DXSdaiAppInstance* CreateNoColourStyle(DXSdaiModel* model) {
  const DXSdaiNamedType* nullStyle = model->Underlying_schema()->Type("NULL_STYLE");
  const DXSdaiEnumerationType* items = nullStyle ? nullStyle->Domain()->AsEnumerationType() : nullptr;
  // The index found counts from 1, so anything below 1 means the schema lacks the element; the
  // enumeration value below takes the same position counted from 0.
  if (!items || items->GetIndex("NULL") < 1) return nullptr;
  QORSdaiCreatorHelper style(model, "PRESENTATION_STYLE_ASSIGNMENT");
  DXSdaiAggrInstance* styles = nullptr;
  style.Aggregate("STYLES", styles);
  const DXSdaiEnum value(items, items->GetIndex("NULL") - 1);
  QORSdaiCreatorHelper::AddSelectMember(styles, model, "PRESENTATION_STYLE_SELECT", DXSdaiPrimitiveH(value),
                                        "NULL_STYLE");
  return style.Instance();
}

// The end values are settled first, so the conversion stays within a byte. For example 0.5 gives
// 127.5 + 0.5 = 128.
std::uint8_t ByteOf(double v) {
  if (v >= 1.0) return 255;
  if (v <= 0.0) return 0;
  return std::uint8_t(v * 255 + 0.5);
}

// The end bytes return exact 0.0 and 1.0 because IsPredefineColours compares exactly. Byte 128
// gives about 0.50196, which ByteOf turns back into 128.
double DoubleOf(std::uint8_t b) {
  if (b == 0) return 0.0;
  if (b == 255) return 1.0;
  return b * (1.0 / 255);
}

}  // namespace

// Limits each value before narrowing it; a plain cast would wrap 300 round to 44.
StepColourRGBA::StepColourRGBA(unsigned r, unsigned g, unsigned b, unsigned t)
    : red(std::uint8_t(std::min(r, 255u))),
      green(std::uint8_t(std::min(g, 255u))),
      blue(std::uint8_t(std::min(b, 255u))),
      transparency(std::uint8_t(std::min(t, 255u))) {}

StepColourRGBA::StepColourRGBA(double r, double g, double b, double t)
    : red(ByteOf(r)), green(ByteOf(g)), blue(ByteOf(b)), transparency(ByteOf(t)) {}

void StepColourRGBA::ToDoubles(double& r, double& g, double& b, double& t) const {
  r = DoubleOf(red);
  g = DoubleOf(green);
  b = DoubleOf(blue);
  t = DoubleOf(transparency);
}

void AllocateColourExported() {
  Registry& reg = TheRegistry();
  reg.colours.clear();
  reg.styles.clear();
  reg.solidItems.clear();
  reg.faceItems.clear();
  reg.edgeWireItems.clear();
  SetSIShellBasedSurfaceModelInst(nullptr);
  // StoreColour makes colours only while this is set.
  reg.started = true;
}

// Everything goes, styles included: a style outliving its export would be handed to the next
// representation, possibly in another model.
void DeleteColourExported() {
  Registry& reg = TheRegistry();
  reg.colours.clear();
  reg.styles.clear();
  reg.solidItems.clear();
  reg.faceItems.clear();
  reg.edgeWireItems.clear();
  reg.started = false;
}

QORUnicodeString IsPredefineColours(double r, double g, double b) {
  struct Named {
    double r, g, b;
    const char* name;
  };
  static constexpr Named kNamed[] = {{1, 0, 0, "red"},     {0, 1, 0, "green"},   {0, 0, 1, "blue"},
                                     {1, 1, 0, "yellow"},  {1, 0, 1, "magenta"}, {0, 1, 1, "cyan"},
                                     {1, 1, 1, "white"},   {0, 0, 0, "black"}};
  // Exact comparison: (1, 0, 0) is red, while (0.999, 0, 0) matches nothing and is written as an
  // RGB colour.
  for (const Named& n : kNamed)
    if (r == n.r && g == n.g && b == n.b) return n.name;
  // StoreColour tests for this single blank to choose the RGB form, so the two must change
  // together.
  return " ";
}

DXSdaiAppInstance* StoreColour(DXSdaiModel* model, double r, double g, double b, double a) {
  Registry& reg = TheRegistry();
  if (!model || !reg.started) return nullptr;
  for (const ColourKey& key : reg.colours)
    if (key.model == model && key.r == r && key.g == g && key.b == b && key.a == a) return key.colour;
  const QORUnicodeString name = IsPredefineColours(r, g, b);
  DXSdaiAppInstance* colour =
      name == " " ? CreateSdaiColourRGB(model, r, g, b, "Colour") : CreateSdaiDraughtingPDC(model, name);
  // A colour that could not be made is asked for again next time rather than kept as null.
  if (colour) reg.colours.push_back({model, r, g, b, a, colour});
  return colour;
}

// Works in three steps: the no-colour case, the colour instance from StoreColour, then the style,
// looked up by that instance or built as a chain. Both kinds of style are kept in the same list.
DXSdaiAppInstance* Create_Colour(QORSTEPExportInterface* context, double r, double g, double b, double a,
                                 DXSdaiModel* model, DXSdaiAppInstance* contextInstance,
                                 DXSdaiAppInstance* styleContext) {
  if (context) {
    model = context->GetSdaiModel();
    contextInstance = context->GetSdaiContext();
  }
  if (!model || !contextInstance) return nullptr;
  Registry& reg = TheRegistry();

  // Has to come before StoreColour, which would otherwise record 2.0 as an ordinary RGB colour.
  if (r == kNoColour && g == kNoColour && b == kNoColour && a == kNoColour) {
    if (DXSdaiAppInstance* style = FindStyle(model, nullptr)) return style;
    DXSdaiAppInstance* style = CreateNoColourStyle(model);
    if (style) reg.styles.push_back({model, nullptr, style});
    return style;
  }

  // Without its colour instance a chain would carry an unset colour: none is written.
  DXSdaiAppInstance* colour = StoreColour(model, r, g, b, a);
  if (!colour) return nullptr;
  // Comparing the colour instance is enough to tell transparencies apart, since StoreColour gives
  // each fourth component its own instance.
  if (DXSdaiAppInstance* style = FindStyle(model, colour)) return style;

  // Built from the inside out, as each instance refers to the one before: colour, fill colour,
  // fill style, fill area, side style, usage, and last the style assignment.
  DXSdaiAppInstance* fillColour = CreateSdaiFillAreaSColor(model, " ", colour);
  DXSdaiAppInstance* fillStyle = CreateSdaiFillAreaStyle(model, {fillColour}, 1, " ");
  DXSdaiAppInstance* fillArea = CreateSdaiSSFillArea(model, fillStyle);
  // An opaque colour, with a of 0, gets no rendering, and null takes the second place in the side
  // style's list. With a of 0.25 the rendering carries that value.
  DXSdaiAppInstance* rendering = a > 0.0 ? CreateSdaiSSRendering(model, colour, a) : nullptr;
  DXSdaiAppInstance* side = CreateSdaiSSSSelect(model, {fillArea, rendering}, 2, " ");
  DXSdaiAppInstance* usage = CreateSdaiSSUsage(model, 2, side);
  // The style context is not part of the key, so it only has an effect when the colour's style is
  // first made.
  DXSdaiAppInstance* style = styleContext ? CreateSdaiPSBC(model, {usage}, 1, styleContext) : CreateSdaiPSA(model, {usage}, 1);
  // A failed style is not kept, so the next request tries again.
  if (style) reg.styles.push_back({model, colour, style});
  return style;
}

void SetColourBrep(double r, double g, double b, double a) {
  double* c = TheRegistry().brep;
  c[0] = r, c[1] = g, c[2] = b, c[3] = a;
}

void GetColourBrep(double& r, double& g, double& b, double& a) {
  const double* c = TheRegistry().brep;
  r = c[0], g = c[1], b = c[2], a = c[3];
}

// Resets to opaque black, which differs from the four 2.0 values that stand for no colour.
void MiseAJoursTabBrep() { SetColourBrep(0, 0, 0, 0); }

void Ajoute_ListOfSIBrep(DXSdaiAppInstance* styledItem) { Add(TheRegistry().solidItems, styledItem); }
void AjouteFaceSI(DXSdaiAppInstance* styledItem) { Add(TheRegistry().faceItems, styledItem); }
void AjouteEdgeWireSI(DXSdaiAppInstance* styledItem) { Add(TheRegistry().edgeWireItems, styledItem); }

DXSdaiAppInstance* CreateMDGPROfListOfSIBrep(DXSdaiModel* model, DXSdaiAppInstance* context) {
  return GatherIntoMDGPR(TheRegistry().solidItems, model, context);
}
DXSdaiAppInstance* CreateMDGPROfListOfSIFace(DXSdaiModel* model, DXSdaiAppInstance* context) {
  return GatherIntoMDGPR(TheRegistry().faceItems, model, context);
}
DXSdaiAppInstance* CreateMDGPROfListOfSIEdgeWire(DXSdaiModel* model, DXSdaiAppInstance* context) {
  return GatherIntoMDGPR(TheRegistry().edgeWireItems, model, context);
}

DXSdaiAppInstance* GetSIBrep(DXSdaiAppInstance* item) {
  const std::vector<Item>& items = TheRegistry().solidItems;
  // Searches from the end so that the newest styling of an item wins. The entity name is checked
  // before ITEM is read, which passes over entries of other entity types.
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->item->GetEntityName() == "STYLED_ITEM" && it->item->GetAttr("ITEM").GetInstance() == item) return it->item;
  return nullptr;
}

void InitSIShellBasedSurfaceModel() { SetSIShellBasedSurfaceModelInst(nullptr); }
// Item and model are set together, and null clears both, so the recorded model always belongs to
// the item held.
void SetSIShellBasedSurfaceModelInst(DXSdaiAppInstance* styledItem) {
  Registry& reg = TheRegistry();
  reg.shellBasedSurfaceModelItem = styledItem;
  reg.shellBasedSurfaceModel = styledItem ? styledItem->GetModel() : nullptr;
}
DXSdaiAppInstance* GetSIShellBasedSurfaceModelInst() { return TheRegistry().shellBasedSurfaceModelItem; }

// Matches on the recorded model pointers alone and reads no instance. Styles are removed along
// with the colours they refer to, so a later lookup cannot return one from the forgotten model.
void ForgetColourModel(DXSdaiModel* model) {
  if (!model) return;
  Registry& reg = TheRegistry();
  std::erase_if(reg.colours, [model](const ColourKey& key) { return key.model == model; });
  std::erase_if(reg.styles, [model](const StyleKey& key) { return key.model == model; });
  DropItemsOf(reg.solidItems, model);
  DropItemsOf(reg.faceItems, model);
  DropItemsOf(reg.edgeWireItems, model);
  if (reg.shellBasedSurfaceModel == model) SetSIShellBasedSurfaceModelInst(nullptr);
}

StepColourRegistryCounts GetColourRegistryCounts() {
  const Registry& reg = TheRegistry();
  return {int(reg.colours.size()), int(reg.styles.size()), int(reg.solidItems.size()), int(reg.faceItems.size()),
          int(reg.edgeWireItems.size())};
}

#pragma once
// The IFC surface styles that the IFC writers give their representation items: one style per
// colour, which each styled item refers to.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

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

// Colours (red, green, blue, transparency) to 1-based indices; two colours are one when each
// component differs by less than 1e-11. Colours are filed on a grid, so a lookup costs a few
// probes however many colours there are; among several matches the first filed wins.
class QOR_EXPORT ColourIndex {
 public:
  int Find(double red, double green, double blue, double transparency) const;  // 0: none
  void Insert(double red, double green, double blue, double transparency, int index);
  void Clear();
  int Size() const { return static_cast<int>(values_.size()); }

 private:
  using Cell = std::array<std::int64_t, 4>;
  struct CellHash {
    std::size_t operator()(const Cell& c) const {
      std::uint64_t h = 0x9E3779B97F4A7C15ull;
      for (std::int64_t v : c) h = (h ^ static_cast<std::uint64_t>(v)) * 0xFF51AFD7ED558CCDull;
      return static_cast<std::size_t>(h ^ (h >> 32));
    }
  };
  struct Entry {
    double value[4];
    int index;
  };
  std::unordered_multimap<Cell, std::size_t, CellHash> cells_;  // to entries
  std::vector<Entry> values_;
};

/*
 * Builds a surface style from the colour outward, each instance referring to the one made before
 * it, and attaches a finished style to an item. Separately, a lookup maps colours to indices
 * chosen by the caller: Insert files a colour under its grid cell, and Find probes that cell and
 * its near neighbours, then checks each candidate against the tolerance. Insert does not look for
 * duplicates, so one entry per colour needs a Find first.
 */
#include "QORStepIfcStyleCreators.h"

#include <cmath>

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
  // Asked before creating, so that a schema without this entity yields the bare surface style
  // instead of null.
  if (!model->GetEntityDefinition("IFCPRESENTATIONSTYLEASSIGNMENT")) return surface.Instance();
  QORSdaiCreatorHelper assignment(model, "IFCPRESENTATIONSTYLEASSIGNMENT");
  if (!assignment) return nullptr;
  return assignment.Members("STYLES", {surface.Instance()}).Instance();
}

DXSdaiAppInstance* CreateIfcStyledItem(DXSdaiModel* model, DXSdaiAppInstance* item, DXSdaiAppInstance* style) {
  if (!model || !item || !style) return nullptr;
  return QORSdaiCreatorHelper(model, "IFCSTYLEDITEM").Entity("ITEM", item).Members("STYLES", {style}).Instance();
}

namespace {

constexpr double kSame = 1e-11;
// Cells four times the tolerance wide: a colour is near at most one side of its cell per
// component, with room for the rounding of the bounds.
constexpr double kWidth = 4 * kSame;
// More than kSame, so rounding cannot hide a match next door, yet under half of kWidth, so at most
// 2 cells per component, 16 in all, are probed.
constexpr double kReach = 1.5 * kSame;

bool OnGrid(const double value[4], std::array<std::int64_t, 4>& cell) {
  for (int k = 0; k < 4; ++k) {
    const double c = std::floor(value[k] / kWidth);
    // The negated test also rejects NaN and infinity; the bound keeps the cast and a step to the
    // next cell within 64 bits.
    if (!(std::fabs(c) < 4.0e18)) return false;
    cell[k] = static_cast<std::int64_t>(c);
  }
  return true;
}

}  // namespace

int ColourIndex::Find(double red, double green, double blue, double transparency) const {
  const double value[4] = {red, green, blue, transparency};
  Cell cell;
  if (values_.empty() || !OnGrid(value, cell)) return 0;
  int from[4], to[4];
  for (int k = 0; k < 4; ++k) {
    // For 8.5e-11 the cell is 2 and low about 0.5e-11, so cells 1 and 2 are probed; an entry at
    // 7.8e-11, filed in cell 1, is found.
    const double low = value[k] - static_cast<double>(cell[k]) * kWidth;
    from[k] = low <= kReach ? -1 : 0;
    to[k] = kWidth - low <= kReach ? 1 : 0;
  }
  std::size_t best = values_.size();
  Cell near;
  for (near[0] = cell[0] + from[0]; near[0] <= cell[0] + to[0]; ++near[0])
    for (near[1] = cell[1] + from[1]; near[1] <= cell[1] + to[1]; ++near[1])
      for (near[2] = cell[2] + from[2]; near[2] <= cell[2] + to[2]; ++near[2])
        for (near[3] = cell[3] + from[3]; near[3] <= cell[3] + to[3]; ++near[3]) {
          const auto [first, last] = cells_.equal_range(near);
          for (auto it = first; it != last; ++it) {
            const Entry& e = values_[it->second];
            // Cells are not visited in filing order, so the lowest position in values_ decides
            // between matches.
            bool same = it->second < best;
            for (int k = 0; same && k < 4; ++k) same = std::fabs(e.value[k] - value[k]) < kSame;
            if (same) best = it->second;
          }
        }
  return best < values_.size() ? values_[best].index : 0;
}

void ColourIndex::Insert(double red, double green, double blue, double transparency, int index) {
  const Entry entry{{red, green, blue, transparency}, index};
  Cell cell;
  if (!OnGrid(entry.value, cell)) return;  // never matched: nothing to file
  // The size before the push is the position the new entry takes.
  cells_.emplace(cell, values_.size());
  values_.push_back(entry);
}

void ColourIndex::Clear() {
  cells_.clear();
  values_.clear();
}

#pragma once
// What the platform's modeller refuses when a design is loaded (its size box, resolution and
// tolerance, QORExchangeBodyBuilder.h), as shape2design checks it while it converts: each check
// gives the reason in words, empty when the modeller takes the data. Internal to shape2design.
#include <cmath>
#include <string>
#include <vector>

#include "QORExchangeBodyBuilder.h"

namespace modeller_rules {

using P3 = QORExchangeBodyBuilder::P3;

// A number (with `digits` significant digits), a point, as messages show them.
std::string Shown(double value, int digits = 6);
std::string Shown(const P3& point);

// Whether a coordinate, length or parameter lies within the size box (false for NaN).
inline bool InBox(double value) { return std::fabs(value) <= QORExchangeBodyBuilder::kSizeBox; }
// " lies beyond the modeller's size box (±1e+09 mm)", with `unit` (" mm", or "" for parameters).
std::string BeyondTheBox(const char* unit);

// `point` beyond the size box, named `what` ("its point").
std::string PointRefusal(const P3& point, const char* what);

// Where a loop fails to close: each use must end where the next one starts, at the same vertex or
// within the modeller's tolerance. `edges` numbers the uses' edges for the message.
std::string LoopRefusal(const std::vector<QORExchangeEdgeUseData>& uses, const std::vector<int>& edges);

}  // namespace modeller_rules

#pragma once
// Mathematical constants of the platform.
#include <numbers>

inline constexpr double QORPI = std::numbers::pi;
inline constexpr double QORPIBY2 = std::numbers::pi / 2;
inline constexpr double QOR2PI = 2 * std::numbers::pi;
inline constexpr double QORDegreeToRadian = std::numbers::pi / 180;
inline constexpr double QORRadianToDegree = 180 / std::numbers::pi;
// Relative tolerance of the exact predicates of matrices and transformations (unit columns,
// similitudes): loose enough for coefficients that went through single precision.
inline constexpr double QORMathRelativeTolerance = 1e-6;

// The geometry of one component of an annotation: lines, closed loops, filled areas and arcs in
// the coordinates of the annotation plane, written as AP242 tessellated entities in plane
// coordinates (tessellated mode) or as Part 42 curves in model coordinates; a component whose
// curve style differs from its annotation's gets an over-riding style set. Every piece is
// measured into the current annotation.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "DXSdai.h"
#include "QORExchangeErr.h"
#include "QORStepAnnotationCreators.h"
#include "QORStepGeometryCreators.h"
#include "QORStepGraphicPMI.h"
#include "QORStepGraphicPMIState.h"
#include "QORStepTessItems.h"
#include "QORStepTessellatedWalk.h"
#include "QORStepTools.h"

using namespace QORGraphicPMI;

namespace {

constexpr double kShortestSegment = 1e-5;
constexpr double kSweepTolerance = 0.001;

// Where the pieces of one component go: the set it belongs to and, when its style differs from
// its annotation's, an override set too. Both are made with the first piece.
struct Targets {
  GeometrySet* container = nullptr;
  bool overrides = false;
  DXSdaiModel* model = nullptr;
  const char* font = nullptr;
  CurveStyle style;
  DXSdaiAggrInstance* overriding = nullptr;

  void Add(DXSdaiAppInstance* item) {
    DXSdaiAggrInstance* aggregate = EnsureSet(*container);
    if (!aggregate) return;
    if (overrides && !overriding) MakeOverride();
    Append(aggregate, item);
    Append(overriding, item);
  }
  // The "over riding style set": the component's own curve style over its annotation's
  // occurrence.
  void MakeOverride() {
    State& s = GetState();
    DXSdaiAppInstance* set = CreateContainer(model, "over riding style set", s.name, s.plane, overriding);
    if (!set) return;
    DXSdaiAppInstance* assignment = CurveStyleAssignment(model, font, style);
    DXSdaiAppInstance* overridden = s.annotation ? s.annotation->occurrence : nullptr;
    CreateSdaiAnnotationOccurrenceORSI(model, s.name, overridden, assignment, set);
  }
};

// A point of the component: (u, v, 0) in tessellated mode, the model point of the plane else.
struct Points {
  bool tessellated;
  const float* plane;
  void At(const float* uv, double out[3]) const {
    if (tessellated) {
      out[0] = uv[0], out[1] = uv[1], out[2] = 0.0;
    } else {
      PlanePoint(plane, uv[0], uv[1], out);
    }
  }
  // A centre measured in these coordinates, in model coordinates.
  void ToModel(const double p[3], double out[3]) const {
    if (tessellated) {
      PlanePoint(plane, p[0], p[1], out);
    } else {
      out[0] = p[0], out[1] = p[1], out[2] = p[2];
    }
  }
};

void MeasureSegment(const Points& points, const double p[3], const double q[3]) {
  const double length = std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]);
  const double middle[3] = {(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2};
  double centre[3];
  points.ToModel(middle, centre);
  AccumulateAnnotationTessellation(length, 0.0, centre, 1, 0);
}

// One polyline through `indices` of the (u, v) points, measured segment by segment: a
// TESSELLATED_CURVE_SET of one line strip in tessellated mode, else a POLYLINE of CARTESIAN_POINTs
// "GDT".
DXSdaiAppInstance* WritePolyline(DXSdaiModel*& model, const Points& points, const float* uv,
                                 const std::vector<int>& indices) {
  State& s = GetState();
  std::vector<double> xyz(indices.size() * 3);
  for (std::size_t i = 0; i < indices.size(); ++i) points.At(uv + 2 * indices[i], &xyz[3 * i]);
  for (std::size_t i = 1; i < indices.size(); ++i) MeasureSegment(points, &xyz[3 * (i - 1)], &xyz[3 * i]);
  if (points.tessellated) {
    DXSdaiAppInstance* set = CreateSdaiTessCurveSet(model, s.name);
    std::vector<float> strip(xyz.begin(), xyz.end());
    AddLineToCurveSet(set, int(indices.size()), strip.data());
    return set;
  }
  DXSdaiAggrInstance* aggregate = nullptr;
  DXSdaiAppInstance* polyline = CreateSdaiPolyline(model, s.name, aggregate);
  // The closing point of a closed polyline is its first point's instance.
  DXSdaiAppInstance* firstPoint = nullptr;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const bool closing = i + 1 == indices.size() && i > 0 && indices[i] == indices[0];
    DXSdaiAppInstance* point = closing && firstPoint ? firstPoint : CreateSdaiCartesianPoint(model, "GDT", &xyz[3 * i]);
    if (i == 0) firstPoint = point;
    Append(aggregate, point);
  }
  return polyline;
}

void WriteLines(QORIExchangeTessellatedAnnotationRepresentation_var& representation, void* node, DXSdaiModel*& model,
                const Points& points, Targets& targets) {
  State& s = GetState();
  float* uv = nullptr;
  int count = 0, mode = 1;
  if (FAILED(representation->GetLines(node, uv, count, mode)) || !uv) {
    std::free(uv);
    return;
  }
  if (mode == 1 || mode == 2) {
    // A curve runs through two points at least: a line of fewer is no curve.
    if (count >= 2) {
      std::vector<int> indices;
      for (int i = 0; i < count; ++i) indices.push_back(i);
      if (mode == 2) indices.push_back(0);
      targets.Add(WritePolyline(model, points, uv, indices));
      ++s.measures.polylines;
    }
  } else {
    for (int i = 0; i + 1 < count; i += 2) {
      double p[3], q[3];
      points.At(uv + 2 * i, p);
      points.At(uv + 2 * (i + 1), q);
      if (std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]) < kShortestSegment) continue;
      targets.Add(WritePolyline(model, points, uv, {i, i + 1}));
      ++s.measures.polylines;
    }
  }
  std::free(uv);
}

void WriteClosedLoops(QORIExchangeTessellatedAnnotationRepresentation_var& representation, void* node,
                      DXSdaiModel*& model, const Points& points, Targets& targets) {
  State& s = GetState();
  float* uv = nullptr;
  int loops = 0;
  int* sizes = nullptr;
  if (FAILED(representation->GetClosedLoops(node, uv, loops, sizes)) || !uv) {
    std::free(uv);
    std::free(sizes);
    return;
  }
  int first = 0;
  for (int l = 0; sizes && l < loops; ++l) {
    const int n = sizes[l];
    // A loop of one point is no curve.
    if (n >= 2) {
      std::vector<int> indices;
      for (int i = 0; i < n; ++i) indices.push_back(first + i);
      indices.push_back(first);
      targets.Add(WritePolyline(model, points, uv, indices));
      if (!points.tessellated) ++s.measures.polylines;
    }
    first += std::max(n, 0);
  }
  std::free(sizes);
  std::free(uv);
}

// What makes the host's filled areas unfit to be read, null when they hold together: the point
// count and the block count not negative, each block of a size not negative (a strip or fan of
// three points at least) and all of them within the numbers' range, every point number one of
// the points.
std::string CheckFilledAreas(int count, int blocks, const int* kinds, const int* sizes, const int* indices) {
  if (count < 0) return std::to_string(count) + " points";
  if (blocks < 0) return std::to_string(blocks) + " blocks";
  long long entries = 0;
  for (int b = 0; b < blocks; ++b) {
    const std::string block = "block " + std::to_string(b + 1) + " ";
    if (sizes[b] < 0) return block + "of " + std::to_string(sizes[b]) + " points";
    if ((kinds[b] == QORExchangeAnnotation::kStrip || kinds[b] == QORExchangeAnnotation::kFan) && sizes[b] < 3)
      return block + "is a strip or fan of " + std::to_string(sizes[b]) + " points (three at least)";
    entries += sizes[b];
    if (entries > INT32_MAX) return "its blocks hold more point numbers than can be counted";
  }
  for (long long i = 0; i < entries; ++i)
    if (indices[i] < 1 || indices[i] > count)
      return "point number " + std::to_string(indices[i]) + " is none of its " + std::to_string(count) + " points";
  return {};
}

// "The <what> "<name>" of annotation "<name>" (set 1, member 2) of representation "pmi" is not
// exported: <why>", for the component being written.
void PutComponentNotExported(const char* what, const std::string& why) {
  const State& s = GetState();
  const QORUnicodeString annotation = s.annotation ? s.annotation->name : QORUnicodeString();
  if (QORExchangeErr* sink = GetExchangeErr())
    sink->PutUnicodeMessage(QORUnicodeString("The ") + what + " \"" + s.name + "\" of annotation \"" + annotation +
                                "\" " + MemberPlace() + " is not exported: " + QORUnicodeString(why),
                            0, 0);
}

void WriteFilledAreas(QORIExchangeTessellatedAnnotationRepresentation_var& representation, void* node,
                      DXSdaiModel*& model, const Points& points, Targets& targets) {
  State& s = GetState();
  float* uv = nullptr;
  int count = 0, unused = 0, blocks = 0;
  int *kinds = nullptr, *sizes = nullptr, *indices = nullptr;
  const HRESULT asked = representation->GetFilledAreas(node, uv, count, unused, blocks, kinds, sizes, indices);
  const bool given = SUCCEEDED(asked) && uv && kinds && sizes && indices;
  const std::string refused = given ? CheckFilledAreas(count, blocks, kinds, sizes, indices) : std::string();
  if (!refused.empty()) PutComponentNotExported("filled area", refused);
  if (given && refused.empty()) {
    std::vector<int> triangles, strips, stripSizes, fans, fanSizes;
    int next = 0;
    auto offset = [&](int i) { return 3 * (indices[i] - 1); };
    for (int b = 0; b < blocks; ++b) {
      const int size = sizes[b];
      if (kinds[b] == QORExchangeAnnotation::kTriangles) {
        for (int t = 0; t + 3 <= size; t += 3)
          for (int c = 0; c < 3; ++c) triangles.push_back(offset(next + t + c));
      } else if (kinds[b] == QORExchangeAnnotation::kStrip || kinds[b] == QORExchangeAnnotation::kFan) {
        auto& runs = kinds[b] == QORExchangeAnnotation::kStrip ? strips : fans;
        for (int c = 0; c < size; ++c) runs.push_back(offset(next + c));
        (kinds[b] == QORExchangeAnnotation::kStrip ? stripSizes : fanSizes).push_back(size);
      }
      next += size;
    }
    std::vector<float> xyz(std::size_t(count) * 3);
    for (int i = 0; i < count; ++i) {
      double p[3];
      points.At(uv + 2 * i, p);
      for (int c = 0; c < 3; ++c) xyz[std::size_t(3 * i + c)] = float(p[c]);
    }
    // The normal of the plane in the set's own coordinates.
    double normal[3] = {0.0, 0.0, 1.0};
    if (!points.tessellated) PlaneNormal(points.plane, normal);
    float n[3] = {float(normal[0]), float(normal[1]), float(normal[2])};
    DXSdaiAppInstance* set = CreateSdaiSurfaceSet(model, s.name);
    DXSdaiAppInstance* noList = nullptr;
    AddFaceToSurfSet(set, count, xyz.data(), 1, n, int(triangles.size() / 3), triangles.data(), int(stripSizes.size()),
                     strips.data(), stripSizes.data(), int(fanSizes.size()), fans.data(), fanSizes.data(), nullptr,
                     noList);
    ComputeTessellatedFacesArea(xyz.data(), int(triangles.size() / 3), triangles.data(), int(stripSizes.size()),
                                strips.data(), stripSizes.data(), int(fanSizes.size()), fans.data(), fanSizes.data());
    targets.Add(set);
  }
  std::free(kinds);
  std::free(sizes);
  std::free(indices);
  std::free(uv);
}

void WriteArc(QORIExchangeTessellatedAnnotationRepresentation_var& representation, void* node, DXSdaiModel*& model,
              Targets& targets) {
  State& s = GetState();
  double* centre = nullptr;
  double radius = 0.0, start = 0.0, end = 0.0;
  int unused = 0;
  if (FAILED(representation->GetArc(node, centre, radius, start, end, unused)) || !centre) {
    std::free(centre);
    return;
  }
  double origin[3], axis[3], reference[3], point[3];
  PlaneFrame(s.plane, origin, axis, reference);
  PlanePoint(s.plane, centre[0], centre[1], point);
  DXSdaiAppInstance* circle = CreateSdaiCircle(model, s.name, radius, point, axis, reference);
  targets.Add(CreateSdaiTrimmedCurve(model, s.name, circle, start, end, 1));

  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  double last = end;
  while (start > last) last += kTwoPi;
  while (last - start > kTwoPi + kSweepTolerance) last -= kTwoPi;
  const double sweep = last - start;
  const double length = sweep * radius;
  if (length > 0.0) {
    ++s.measures.polylines;
    const double middle = (start + last) / 2.0;
    const double k = sweep > 0.0 ? 2.0 * std::sin(sweep / 2.0) / sweep : 1.0;
    double at[3];
    PlanePoint(s.plane, centre[0] + k * radius * std::cos(middle), centre[1] + k * radius * std::sin(middle), at);
    AccumulateAnnotationTessellation(length, 0.0, at, 1, 0);
  }
  std::free(centre);
}

}  // namespace

int WriteAnnotationGeometry(QORIExchangeTessellatedAnnotationRepresentation_var representation, void* node,
                            DXSdaiModel*& model, GeometrySet& container) {
  if (!representation) return 0;
  State& s = GetState();
  int kind = -1;
  if (FAILED(representation->GetGeometryKind(node, kind))) return 1;

  int shownByDefault = 0;
  float width = float(s.lastStyle.width);
  representation->GetDisplayData(node, shownByDefault, width, s.name);
  const char* font = nullptr;
  const CurveStyle own = NodeStyle(representation, node, width, &s.lastStyle, font);
  const bool tessellated = IsTessellatedMode();

  Targets targets{&container, !(own == s.lastStyle), model, font, own, nullptr};
  // Without the entity of the override set the component cannot keep its style.
  if (targets.overrides && !model->GetEntityDefinition(tessellated ? kTessellatedSetEntity : "GEOMETRIC_CURVE_SET"))
    return 0;

  const Points points{tessellated, s.plane};
  switch (kind) {
    case QORExchangeAnnotation::kArc: WriteArc(representation, node, model, targets); break;
    case QORExchangeAnnotation::kFilledAreas: WriteFilledAreas(representation, node, model, points, targets); break;
    case QORExchangeAnnotation::kClosedLoops: WriteClosedLoops(representation, node, model, points, targets); break;
    case QORExchangeAnnotation::kLines: WriteLines(representation, node, model, points, targets); break;
    default: break;
  }
  return 1;
}

void ComputeTessellatedFacesArea(const float* points, int triangleCount, const int* triangles, int stripCount,
                                 const int* strips, const int* stripSizes, int fanCount, const int* fans,
                                 const int* fanSizes) {
  double area = 0.0, weighted[3] = {0.0, 0.0, 0.0};
  unsigned facets = 0;
  auto add = [&](int a, int b, int c, bool) {
    const double p[3] = {points[a], points[a + 1], points[a + 2]};
    const double q[3] = {points[b], points[b + 1], points[b + 2]};
    const double r[3] = {points[c], points[c + 1], points[c + 2]};
    const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
    const double a2 = std::hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]) / 2;
    area += a2;
    for (int i = 0; i < 3; ++i) weighted[i] += a2 * (p[i] + q[i] + r[i]) / 3.0;
    ++facets;
  };
  QORStepTess::ForEachTriangle(triangleCount, triangles, stripCount, strips, stripSizes, fanCount, fans, fanSizes,
                               QORStepTess::StripWinding::AsListed, add);
  double centre[3] = {0.0, 0.0, 0.0};
  for (int i = 0; area > 0.0 && i < 3; ++i) centre[i] = weighted[i] / area;
  // The points are the set's own: in tessellated mode in plane coordinates.
  double atModel[3];
  if (IsTessellatedMode()) {
    PlanePoint(GetState().plane, centre[0], centre[1], atModel);
  } else {
    atModel[0] = centre[0], atModel[1] = centre[1], atModel[2] = centre[2];
  }
  AccumulateAnnotationTessellation(0.0, area, atModel, 0, facets);
}

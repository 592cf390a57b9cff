// Wires and point sets of the tessellated shape writer: polylines become TESSELLATED_EDGEs of a
// TESSELLATED_WIRE with a curve style whose pre-defined font comes from the line pattern, points
// a TESSELLATED_POINT_SET with a point style of a pre-defined marker.
#include <climits>
#include <cmath>

#include "QORReport.h"
#include "QORSdaiCreatorHelper.h"
#include "QORStepAttrCurveStyleExp.h"
#include "QORStepPointMarkers.h"
#include "QORStepPresentationCreators.h"
#include "QORStepTessCoordinates.h"
#include "QORStepTessItems.h"
#include "QORStepTessellatedWriter.h"
#include "QORStepTools.h"

using QORStepTessWriter::State;
using QORStepTessWriter::TheState;

namespace {

// The answer of a call by name, freed when it goes.
struct CallAnswer {
  int count = 0;
  void** values = nullptr;
  CallAnswer(const TessRepresentation& representation, const char* name, const QORBaseUnknown_var& node) {
    const QORIExchangeImplementationEscapeRepresentation_var escape(representation.Get());
    const void* inputs[1] = {node.Get()};
    if (!escape || FAILED(escape->CallByName(name, 1, inputs, count, values)) || count < 0) {
      QORExchangeFreeValues(count > 0 ? count : 0, values);
      count = 0;
      values = nullptr;
    }
  }
  ~CallAnswer() { QORExchangeFreeValues(count, values); }
  CallAnswer(const CallAnswer&) = delete;
  CallAnswer& operator=(const CallAnswer&) = delete;
  template <class T>
  bool Get(int i, T& out) const {
    if (i >= count || !values || !values[i]) return false;
    out = *static_cast<const T*>(values[i]);
    return true;
  }
};

// The width of a line without a style of its own, in single precision as the host keeps it.
constexpr float kDefaultWidth = 0.13f;

struct CurveStyleOf {
  unsigned pattern = 0xFFFF, factor = 1;
  float width = kDefaultWidth;
  explicit CurveStyleOf(const CallAnswer& answer) {
    unsigned short p = 0, f = 0;
    float w = 0;
    if (answer.count >= 3 && answer.Get(0, p) && answer.Get(1, f) && answer.Get(2, w)) pattern = p, factor = f, width = w;
  }
};

// A curve style of that font, width and colour, as a presentation style assignment.
DXSdaiAppInstance* CurveStyle(const char* fontName, double width, const StepColourRGBA& colour) {
  State& s = TheState();
  double r = 0, g = 0, b = 0, transparency = 0;
  colour.ToDoubles(r, g, b, transparency);
  // Without colours (colours and layers off) no style at all, and no font for none.
  DXSdaiAppInstance* colourInstance = StoreColour(s.model, r, g, b, transparency);
  if (!colourInstance) return nullptr;
  DXSdaiAppInstance* font =
      QORStepAttrCurveStyleExp::GetSdaiCurveFont(s.model, fontName, QORStepAttrCurveStyleExp::LineTypeToInt(fontName));
  if (!font) return nullptr;
  DXSdaiAppInstance* style = CreateCurveStyle(s.model, " ", font, width, colourInstance);
  return style ? CreateSdaiPSA(s.model, {style}, 1) : nullptr;
}

// The wire style of the open item.
void MakeWireStyle(DXSdaiAppInstance* assignment) {
  State& s = TheState();
  if (!assignment || !s.wire) return;
  s.wireStyle = CreateSdaiStyledItem(s.model, " ", {assignment}, 1, s.wire);
  Ajoute_ListOfSIBrep(s.wireStyle);
}

void NewWire() {
  State& s = TheState();
  s.curveSums.Clear();
  s.wire = CreateSdaiWireMesh(s.model, "", s.wireItems);
}

void WidenBox(const float* point, const QORMathTransformation& t) {
  double p[3];
  QORStepTessWriter::Transform(t, point, p);
  TheState().itemBox.Add(p[0], p[1], p[2]);
}

// One segment of a polyline in the curve sums and the box.
void AddSegment(const float* a, const float* b) {
  State& s = TheState();
  const double d[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; ++k) s.curveSums.weighted[k] += (double(a[k]) + b[k]) / 2.0 * length;
  s.curveSums.measure += length;
  ++s.curveSums.count;
}

}  // namespace

const char* GetCurveFontNameFromLinePattern(unsigned pattern, unsigned repeatFactor) {
  struct Font {
    unsigned pattern, factor;
    const char* name;
  };
  static constexpr Font kFonts[] = {{0x3333, 4, "dotted"}, {0xCCCC, 1, "dotted"}, {0x7777, 4, "dashed"},
                                    {0x0C3F, 2, "chain"},  {0x7FFB, 4, "chain"},  {0x5757, 8, "chain double dash"}};
  for (const Font& f : kFonts)
    if (f.pattern == pattern && f.factor == repeatFactor) return f.name;
  return "continuous";
}

HRESULT ExportTessellatedPolyline(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                                  unsigned identifier, const StepColourRGBA& colour, const InheritedColour* inherited,
                                  TessItemList& items, const QORMathTransformation& transformation) {
  State& s = TheState();
  const CallAnswer answer(representation, "GetNodeCurveStyle", node);
  const QORStepTess::PointList line = QORStepTess::ReadPolyline(representation, node);
  if (FAILED(line.answer)) return line.answer;
  const int count = line.count;
  const int mode = line.closure;

  // An edge runs through two points at least; a wire holds one edge at least.
  QORListPtrDXSdaiAppInstance edges =
      count > 1 ? CreateSdaiEdgeMesh(s.model, "", count, const_cast<float*>(line.points), mode)
                : QORListPtrDXSdaiAppInstance();
  if (edges.IsEmpty()) return line.answer;
  if (s.edgeLengthTrace) s.edgeLengths[0] += ComputePolylineLength(line.points, nullptr, count);

  // The wire of an item of lines takes the colour of the containers above; any other wire is
  // made by its first polyline and keeps that polyline's style.
  const bool made = !s.wire;
  const bool itemWire = s.kind != NOD_Unknown && s.content == 1;
  if (made && itemWire) CreateStyledTessellatedWire(inherited);
  else if (made) NewWire();
  if (s.wireItems)
    for (DXSdaiAppInstance* edge : edges) s.wireItems->AddMember(edge);

  const CurveStyleOf style(answer);
  const char* font = GetCurveFontNameFromLinePattern(style.pattern, style.factor);
  if (!s.wireStyle) {
    s.curveColour = colour;
    if (made && identifier && (QORStepTools::AreAnnotationsExported() || QORStepTools::GetStepTessMode() == 1))
      QORStepTools::SetGeometry(identifier, s.wire, node);
    MakeWireStyle(CurveStyle(font, style.width, colour));
  } else if (!(inherited && inherited->hasRGB && itemWire) && !(s.curveColour == colour)) {
    // A polyline of another colour than its wire: each of its edges keeps its own.
    if (DXSdaiAppInstance* assignment = CurveStyle(font, style.width, colour))
      for (DXSdaiAppInstance* edge : edges)
        Ajoute_ListOfSIBrep(CreateSdaiOverRidingSI(s.model, " ", {assignment}, 1, edge, s.wireStyle));
  }

  if (made && s.wire) {
    // An item of lines reports its wire under its own name.
    if (!itemWire)
      if (QORReport* report = StaticReport()) report->PutReport("TESSELLATED WIRE", 1, 1);
    items.Append(s.wire);
  }

  // Segments: consecutive points, pairs in mode 0, and the way back in a closed polyline.
  const float* p = line.points;
  const int step = mode == QORExchangeTess::kSegments ? 2 : 1;
  for (int k = 0; k + 1 < count; k += step) {
    WidenBox(p + 3 * k, transformation);
    WidenBox(p + 3 * (k + 1), transformation);
    if (s.validation) AddSegment(p + 3 * k, p + 3 * (k + 1));
  }
  if (mode == QORExchangeTess::kClosed && count > 1 && s.validation) AddSegment(p + 3 * (count - 1), p);
  return line.answer;
}

void CreateStyledTessellatedWire(const InheritedColour* inherited) {
  State& s = TheState();
  if (!s.wire) NewWire();
  s.curveSums.Clear();
  if (!s.wire || !inherited || !inherited->hasRGB) return;
  s.curveColour = inherited->colour;
  MakeWireStyle(CurveStyle("continuous", kDefaultWidth, inherited->colour));
}

HRESULT AppendTessellatedPoints(const TessRepresentation& representation, const QORBaseUnknown_var& node,
                                const InheritedColour* inherited, const QORMathTransformation& transformation) {
  State& s = TheState();
  const QORStepTess::PointList points = QORStepTess::ReadPoints(representation, node);
  if (points.count > 0 && !s.pointSet && s.content == 2) {
    CreateStyledTessellatedPointSet(representation, s.itemNode, inherited, points.count, points.points);
    for (int i = 0; s.pointSet && i < points.count; ++i) WidenBox(points.points + 3 * i, transformation);
    if (QORReport* report = StaticReport()) report->PutReport("TESSELLATED POINT", 1, points.count);
  } else if (points.count > 0 && s.pointSet) {
    DXSdaiAppInstance* list = s.pointSet->GetAttr("COORDINATES").GetInstance();
    DXSdaiAggrInstance* pointList = QORDXSdaiHelper::Instance::GetAggregate(s.pointSet, "POINT_LIST");
    if (list && pointList) {
      const int base = QORStepTess::AppendToList(list, points.count, points.points, QORSdaiCreatorHelper::LengthFactor());
      for (int i = 1; i <= points.count; ++i) pointList->AddMember(base + i);
      for (int i = 0; i < points.count; ++i) WidenBox(points.points + 3 * i, transformation);
    }
    if (QORReport* report = StaticReport()) report->PutReport("TESSELLATED POINT", 1, points.count);
  }
  return points.answer;
}

void CreateStyledTessellatedPointSet(const TessRepresentation& representation, const QORBaseUnknown_var& itemNode,
                                     const InheritedColour* inherited, int count, const float* points) {
  State& s = TheState();
  if (!s.pointSet) s.pointSet = CreateSdaiPointSet(s.model, "", count, const_cast<float*>(points), s.pointSetList);
  unsigned children = 0;
  if (!s.pointSet || FAILED(representation->GetChildCount(itemNode, children)) || children == 0) return;
  QORBaseUnknown_var first;
  int primitive = 0;
  if (FAILED(representation->GetChild(itemNode, 0, first)) || !QORStepTess::PrimitiveKind(representation, first, primitive) ||
      primitive != GP_Point)
    return;
  // The colour of a container above, else the first point's own.
  const StepColourRGBA colour = inherited && inherited->hasRGB
                                    ? inherited->colour
                                    : QORStepTess::ReadNodeColour(representation, first)
                                          .Bytes(s.hasItemColour ? &s.itemColour : nullptr);
  s.curveColour = colour;
  double r = 0, g = 0, b = 0, transparency = 0;
  colour.ToDoubles(r, g, b, transparency);
  DXSdaiAppInstance* colourInstance = StoreColour(s.model, r, g, b, transparency);
  if (!colourInstance) return;

  int code = INT_MAX;  // no answer: the marker of codes outside the table
  const CallAnswer answer(representation, "GetNodePointStyle", first);
  answer.Get(0, code);
  DXSdaiAppInstance* marker = CreateSdaiPreDefinedPointMarker(s.model, GetPointMarkerName(code));
  if (!marker) return;
  DXSdaiAppInstance* style = CreatePointStyle(s.model, "", marker, colourInstance);
  DXSdaiAppInstance* assignment = style ? CreateSdaiPSA(s.model, {style}, 1) : nullptr;
  if (assignment) AjouteEdgeWireSI(CreateSdaiStyledItem(s.model, " ", {assignment}, 1, s.pointSet));
}

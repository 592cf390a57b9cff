// design_geometry_check DESIGN.json: reads the bodies of a design file with OpenCASCADE's
// geometry (independently of the design loader) and prints a JSON report on standard output:
//   {"representations": [{"path": ..., "curves": [{"kind": ..., "samples": [[t, x, y, z], ...]}],
//     "surfaces": [{"kind": ..., "samples": [[u, v, x, y, z], ...]}],
//     "vertex_gaps": [[edge, start gap, end gap], ...],   // vertex to its edge's curve end
//     "face_gaps": [[face, largest gap], ...],           // edge points to the face's surface
//     "loop_breaks": [[face, loop, use], ...]}]}          // a use that does not start where the last ended
// Curves are sampled at five parameters of their range (the design's, else the natural one),
// surfaces on a 3 x 3 grid of their limits (the design's, else a box of the natural ones).
// Exit code 0, or 2 for a file it cannot read.
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax3.hxx>

namespace {

using json = nlohmann::json;

gp_Pnt P(const json& v) { return gp_Pnt(v[0].get<double>(), v[1].get<double>(), v[2].get<double>()); }
gp_Vec Vc(const json& v) { return gp_Vec(v[0].get<double>(), v[1].get<double>(), v[2].get<double>()); }
gp_Dir D(const json& v) { return gp_Dir(Vc(v)); }

// The placement of a design's elementary geometry: origin, axis, x (made perpendicular).
gp_Ax3 Frame(const json& o, const json& d, const char* originKey, const char* axisKey, bool direct = true) {
  const gp_Dir z = D(d.at(axisKey));
  gp_Vec x = d.contains("x") ? Vc(d.at("x")) : gp_Vec(1, 0, 0);
  x -= gp_Vec(z) * x.Dot(gp_Vec(z));
  gp_Ax3 ax(P(d.at(originKey)), z, gp_Dir(x));
  if (!direct) ax.YReverse();
  (void)o;
  return ax;
}

// A flat knot vector as OpenCASCADE's distinct knots and multiplicities.
void Knots(const std::vector<double>& flat, TColStd_Array1OfReal*& knots, TColStd_Array1OfInteger*& mults) {
  std::vector<double> k;
  std::vector<int> m;
  for (const double v : flat) {
    if (!k.empty() && k.back() == v) {
      ++m.back();
    } else {
      k.push_back(v);
      m.push_back(1);
    }
  }
  knots = new TColStd_Array1OfReal(1, static_cast<int>(k.size()));
  mults = new TColStd_Array1OfInteger(1, static_cast<int>(k.size()));
  for (std::size_t i = 0; i < k.size(); ++i) {
    knots->SetValue(static_cast<int>(i) + 1, k[i]);
    mults->SetValue(static_cast<int>(i) + 1, m[i]);
  }
}

struct Curve {
  std::string kind;
  Handle(Geom_Curve) occ;
  double scale = 1.0;               // design parameter x scale = OpenCASCADE parameter (lines)
  std::vector<double> polyline;     // points of a polyline, evaluated by hand
  double first = 0, last = 1;       // the range
  gp_Pnt At(double t) const {
    if (!occ.IsNull()) return occ->Value(t * scale);
    const int n = static_cast<int>(polyline.size() / 3);
    const int i = std::max(0, std::min(static_cast<int>(std::floor(t)), n - 2));
    const double s = t - i;
    const double* a = &polyline[3 * i];
    return gp_Pnt(a[0] + s * (a[3] - a[0]), a[1] + s * (a[4] - a[1]), a[2] + s * (a[5] - a[2]));
  }
};

struct Surface {
  std::string kind;
  Handle(Geom_Surface) occ;
  double uScale = 1.0, vScale = 1.0;  // design parameter x scale = OpenCASCADE parameter
  bool swapped = false;               // the design's (u, v) is OpenCASCADE's (v, u)
  double box[4] = {0, 0, 1, 1};
  gp_Pnt At(double u, double v) const {
    return swapped ? occ->Value(v * vScale, u * uScale) : occ->Value(u * uScale, v * vScale);
  }
};

Curve MakeCurve(const json& c) {
  Curve curve;
  if (c.contains("line")) {
    const json& d = c["line"];
    const gp_Vec dir = Vc(d["direction"]);
    curve.kind = "line";
    curve.occ = new Geom_Line(P(d["point"]), gp_Dir(dir));
    curve.scale = dir.Magnitude();
  } else if (c.contains("circle")) {
    const json& d = c["circle"];
    curve.kind = "circle";
    curve.occ = new Geom_Circle(Frame(c, d, "centre", "axis").Ax2(), d["radius"].get<double>());
    curve.last = 2 * M_PI;
  } else if (c.contains("ellipse")) {
    const json& d = c["ellipse"];
    curve.kind = "ellipse";
    curve.occ = new Geom_Ellipse(Frame(c, d, "centre", "axis").Ax2(), d["semi_axes"][0].get<double>(),
                                 d["semi_axes"][1].get<double>());
    curve.last = 2 * M_PI;
  } else if (c.contains("bspline")) {
    const json& d = c["bspline"];
    curve.kind = "bspline";
    const json& poles = d["poles"];
    TColgp_Array1OfPnt p(1, static_cast<int>(poles.size()));
    for (std::size_t i = 0; i < poles.size(); ++i) p.SetValue(static_cast<int>(i) + 1, P(poles[i]));
    TColStd_Array1OfReal* knots;
    TColStd_Array1OfInteger* mults;
    const std::vector<double> flat = d["knots"].get<std::vector<double>>();
    Knots(flat, knots, mults);
    const int degree = d["degree"].get<int>();
    if (d.contains("weights")) {
      TColStd_Array1OfReal w(1, static_cast<int>(poles.size()));
      for (std::size_t i = 0; i < poles.size(); ++i) w.SetValue(static_cast<int>(i) + 1, d["weights"][i].get<double>());
      curve.occ = new Geom_BSplineCurve(p, w, *knots, *mults, degree);
    } else {
      curve.occ = new Geom_BSplineCurve(p, *knots, *mults, degree);
    }
    curve.first = flat[static_cast<std::size_t>(degree)];
    curve.last = flat[flat.size() - 1 - static_cast<std::size_t>(degree)];
    delete knots;
    delete mults;
  } else if (c.contains("polyline")) {
    curve.kind = "polyline";
    for (const json& p : c["polyline"]["points"])
      for (int k = 0; k < 3; ++k) curve.polyline.push_back(p[k].get<double>());
    curve.last = static_cast<double>(curve.polyline.size() / 3 - 1);
  }
  if (c.contains("range")) curve.first = c["range"][0].get<double>(), curve.last = c["range"][1].get<double>();
  return curve;
}

Surface MakeSurface(const json& s, const std::vector<Curve>& curves, const std::vector<Surface>& surfaces) {
  Surface surface;
  constexpr double kHalf = 1000.0;  // the model size of the normal scale category
  double natural[4] = {-kHalf, -kHalf, kHalf, kHalf};
  if (s.contains("plane")) {
    surface.kind = "plane";
    surface.occ = new Geom_Plane(Frame(s, s["plane"], "origin", "normal"));
  } else if (s.contains("cylinder")) {
    const json& d = s["cylinder"];
    surface.kind = "cylinder";
    surface.occ = new Geom_CylindricalSurface(Frame(s, d, "origin", "axis"), d["radius"].get<double>());
    natural[0] = 0, natural[2] = 2 * M_PI;
  } else if (s.contains("cone")) {
    const json& d = s["cone"];
    surface.kind = "cone";
    surface.occ = new Geom_ConicalSurface(Frame(s, d, "origin", "axis", d.value("direct", true)),
                                          d["semi_angle"].get<double>(), d["radius"].get<double>());
    natural[0] = 0, natural[2] = 2 * M_PI;
  } else if (s.contains("sphere")) {
    const json& d = s["sphere"];
    surface.kind = "sphere";
    surface.occ = new Geom_SphericalSurface(Frame(s, d, "centre", "axis"), d["radius"].get<double>());
    natural[0] = 0, natural[2] = 2 * M_PI, natural[1] = -M_PI / 2, natural[3] = M_PI / 2;
  } else if (s.contains("torus")) {
    const json& d = s["torus"];
    surface.kind = "torus";
    surface.occ = new Geom_ToroidalSurface(Frame(s, d, "centre", "axis"), d["major_radius"].get<double>(),
                                           d["minor_radius"].get<double>());
    natural[0] = natural[1] = 0, natural[2] = natural[3] = 2 * M_PI;
  } else if (s.contains("revolution")) {
    const json& d = s["revolution"];
    const Curve& c = curves.at(d["curve"].get<std::size_t>());
    surface.kind = "revolution";
    if (!c.occ.IsNull()) surface.occ = new Geom_SurfaceOfRevolution(c.occ, gp_Ax1(P(d["axis_point"]), D(d["axis_direction"])));
    // The design runs along the curve by u and turns by v.
    surface.swapped = true;
    surface.uScale = c.scale;
    natural[0] = c.first, natural[2] = c.last, natural[1] = 0, natural[3] = 2 * M_PI;
  } else if (s.contains("extrusion")) {
    const json& d = s["extrusion"];
    const Curve& c = curves.at(d["curve"].get<std::size_t>());
    const gp_Vec dir = Vc(d["direction"]);
    surface.kind = "extrusion";
    if (!c.occ.IsNull()) surface.occ = new Geom_SurfaceOfLinearExtrusion(c.occ, gp_Dir(dir));
    surface.uScale = c.scale;
    surface.vScale = dir.Magnitude();
    natural[0] = c.first, natural[2] = c.last;
  } else if (s.contains("offset")) {
    const json& d = s["offset"];
    const Surface& basis = surfaces.at(d["basis"].get<std::size_t>());
    surface.kind = "offset";
    surface.occ = new Geom_OffsetSurface(basis.occ, d["distance"].get<double>());
    std::copy(basis.box, basis.box + 4, natural);
  } else if (s.contains("bspline")) {
    const json& d = s["bspline"];
    surface.kind = "bspline";
    const int nu = d["counts"][0].get<int>(), nv = d["counts"][1].get<int>();
    TColgp_Array2OfPnt p(1, nu, 1, nv);
    TColStd_Array2OfReal w(1, nu, 1, nv);
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        p.SetValue(i + 1, j + 1, P(d["poles"][static_cast<std::size_t>(j * nu + i)]));
        w.SetValue(i + 1, j + 1, d.contains("weights") ? d["weights"][static_cast<std::size_t>(j * nu + i)].get<double>() : 1.0);
      }
    TColStd_Array1OfReal *uk, *vk;
    TColStd_Array1OfInteger *um, *vm;
    const std::vector<double> ufl = d["u_knots"].get<std::vector<double>>(), vfl = d["v_knots"].get<std::vector<double>>();
    Knots(ufl, uk, um);
    Knots(vfl, vk, vm);
    const int ud = d["degrees"][0].get<int>(), vd = d["degrees"][1].get<int>();
    surface.occ = new Geom_BSplineSurface(p, w, *uk, *vk, *um, *vm, ud, vd);
    natural[0] = ufl[static_cast<std::size_t>(ud)], natural[2] = ufl[ufl.size() - 1 - static_cast<std::size_t>(ud)];
    natural[1] = vfl[static_cast<std::size_t>(vd)], natural[3] = vfl[vfl.size() - 1 - static_cast<std::size_t>(vd)];
    delete uk, delete vk, delete um, delete vm;
  } else {
    surface.kind = "mesh";
  }
  std::copy(natural, natural + 4, surface.box);
  if (s.contains("limits"))
    for (int k = 0; k < 4; ++k) surface.box[k] = s["limits"][static_cast<std::size_t>(k)].get<double>();
  return surface;
}

json Representation(const json& rep, const std::string& path) {
  json out = {{"path", path}};
  std::vector<Curve> curves;
  std::vector<Surface> surfaces;
  json curveReport = json::array(), surfaceReport = json::array();
  for (const json& c : rep.value("curves", json::array())) {
    curves.push_back(MakeCurve(c));
    const Curve& curve = curves.back();
    json samples = json::array();
    for (int i = 0; i <= 4; ++i) {
      const double t = curve.first + (curve.last - curve.first) * i / 4.0;
      const gp_Pnt p = curve.At(t);
      samples.push_back({t, p.X(), p.Y(), p.Z()});
    }
    curveReport.push_back({{"kind", curve.kind}, {"samples", samples}});
  }
  for (const json& s : rep.value("surfaces", json::array())) {
    surfaces.push_back(MakeSurface(s, curves, surfaces));
    const Surface& surface = surfaces.back();
    json samples = json::array();
    if (!surface.occ.IsNull())
      for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) {
          const double u = surface.box[0] + (surface.box[2] - surface.box[0]) * i / 2.0;
          const double v = surface.box[1] + (surface.box[3] - surface.box[1]) * j / 2.0;
          const gp_Pnt p = surface.At(u, v);
          samples.push_back({u, v, p.X(), p.Y(), p.Z()});
        }
    surfaceReport.push_back({{"kind", surface.kind}, {"samples", samples}});
  }
  out["curves"] = curveReport;
  out["surfaces"] = surfaceReport;

  std::vector<gp_Pnt> vertices;
  for (const json& v : rep.value("vertices", json::array())) vertices.push_back(P(v.is_array() ? v : v["point"]));
  struct Edge {
    int curve = -1, start = -1, end = -1;
    double first = 0, last = 0;
    bool reversed = false;
  };
  std::vector<Edge> edges;
  json vertexGaps = json::array();
  for (const json& e : rep.value("edges", json::array())) {
    Edge edge;
    edge.curve = e.value("curve", -1);
    edge.start = e.value("start", -1);
    edge.end = e.value("end", -1);
    edge.reversed = e.value("reversed", false);
    if (edge.curve >= 0) {
      edge.first = curves[static_cast<std::size_t>(edge.curve)].first;
      edge.last = curves[static_cast<std::size_t>(edge.curve)].last;
    }
    if (e.contains("range")) edge.first = e["range"][0].get<double>(), edge.last = e["range"][1].get<double>();
    edges.push_back(edge);
    if (edge.curve < 0) continue;
    const Curve& c = curves[static_cast<std::size_t>(edge.curve)];
    const gp_Pnt a = c.At(edge.reversed ? edge.last : edge.first), b = c.At(edge.reversed ? edge.first : edge.last);
    const double startGap = edge.start >= 0 ? a.Distance(vertices[static_cast<std::size_t>(edge.start)]) : 0.0;
    const double endGap = edge.end >= 0 ? b.Distance(vertices[static_cast<std::size_t>(edge.end)]) : 0.0;
    vertexGaps.push_back({edges.size() - 1, startGap, endGap});
  }
  out["vertex_gaps"] = vertexGaps;

  json faceGaps = json::array(), breaks = json::array();
  std::size_t faceIndex = 0;
  for (const json& f : rep.value("faces", json::array())) {
    const Surface& surface = surfaces.at(f["surface"].get<std::size_t>());
    double worst = 0.0;
    std::size_t loopIndex = 0;
    for (const json& loop : f.value("loops", json::array())) {
      const json& uses = loop.is_array() ? loop : loop["edges"];
      int lastEnd = -2, firstStart = -2;
      for (std::size_t u = 0; u < uses.size(); ++u) {
        const bool againstUse = uses[u].is_array() && uses[u][1].get<bool>();
        const Edge& edge = edges.at((uses[u].is_array() ? uses[u][0] : uses[u]).get<std::size_t>());
        const int from = againstUse ? edge.end : edge.start, to = againstUse ? edge.start : edge.end;
        if (u == 0) firstStart = from;
        if (lastEnd != -2 && from != lastEnd) breaks.push_back({faceIndex, loopIndex, u});
        lastEnd = to;
        if (edge.curve < 0 || surface.occ.IsNull()) continue;
        const Curve& c = curves[static_cast<std::size_t>(edge.curve)];
        for (int i = 0; i <= 8; ++i) {
          const gp_Pnt p = c.At(edge.first + (edge.last - edge.first) * i / 8.0);
          GeomAPI_ProjectPointOnSurf projection(p, surface.occ);
          const double gap = projection.NbPoints() > 0 ? projection.LowerDistance() : 1e300;
          worst = std::max(worst, gap);
        }
      }
      if (!uses.empty() && lastEnd != firstStart) breaks.push_back({faceIndex, loopIndex, uses.size()});
      ++loopIndex;
    }
    faceGaps.push_back({faceIndex, worst});
    ++faceIndex;
  }
  out["face_gaps"] = faceGaps;
  out["loop_breaks"] = breaks;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: design_geometry_check DESIGN.json\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  json design;
  try {
    design = json::parse(in);
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 2;
  }
  json report = {{"representations", json::array()}};
  try {
    auto visit = [&](const json& reps, const std::string& at) {
      for (std::size_t i = 0; i < reps.size(); ++i)
        if (reps[i].value("type", "") == "BoundaryRepresentation")
          report["representations"].push_back(Representation(reps[i], at + "representations[" + std::to_string(i) + "]"));
    };
    visit(design.value("representations", json::array()), "");
    const json products = design.value("products", json::array());
    for (std::size_t p = 0; p < products.size(); ++p)
      visit(products[p].value("representations", json::array()), "products[" + std::to_string(p) + "].");
  } catch (const Standard_Failure& e) {
    std::cerr << argv[1] << ": OpenCASCADE: " << e.GetMessageString() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 2;
  }
  std::cout << report.dump() << "\n";
  return 0;
}

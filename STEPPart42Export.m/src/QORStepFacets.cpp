/*
 * Turns the points and triangles of a faceted entity into a STEP or IFC solid or shell with one
 * planar face per triangle. Both public form writers run through WriteFaceted, which reads the
 * facets, writes the shared points, creates the empty solid or shell and then adds the faces to
 * its aggregate. Triangle corners are 1-based numbers into the point list, so that list must keep
 * one entry per reported point. Colours are compared as bytes, and a triangle gets a colour of its
 * own only where it differs from the element's.
 */
#include "QORStepFacets.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "QORIExchangeProperties.h"
#include "QORMathPlane.h"
#include "QORSTEPExportInterface.h"
#include "QORSdaiCreatorHelper.h"
#include "QORStepColour.h"
#include "QORStepElement.h"
#include "QORStepFace.h"
#include "QORStepGeometryCreators.h"
#include "QORStepPresentationCreators.h"
#include "QORStepTools.h"
#include "QORStepVisibilityMngr.h"

namespace {

// What a triangle's colour integers are preset to: one left at it means the triangle has none.
constexpr int kNoColour = 300;

// One kept triangle, with 1-based point numbers and the host's red, green, blue and opacity
// integers. `coloured` needs all four to be set: if one is still kNoColour, the triangle counts as
// uncoloured.
struct Facet {
  int points[3];
  int colour[4];
  bool coloured;
};

// The faceted entity's points and the triangles that name three distinct points of them, read
// once; the coordinates are freed and the host's closing call made when it goes.
class Facets {
 public:
  // Reads everything at construction. If the count or the points cannot be had, the triangle list
  // stays empty, which the caller tests; the destructor still frees the array and makes the
  // closing call. `entity` is kept as a raw pointer, so the caller's handle has to outlive this
  // object.
  explicit Facets(QORIExchangeFacetedEntity* entity) : _Entity(entity) {
    int triangles = 0;
    if (FAILED(entity->GetTriangleCount(triangles)) || FAILED(entity->GetPoints(_PointCount, _Coordinates)) ||
        !_Coordinates || _PointCount <= 0 || triangles <= 0)
      return;
    // The reservation is capped at 1 << 20, or 1048576 triangles, so that an absurd host count
    // cannot demand huge memory up front. Beyond that the vector grows as triangles arrive.
    _Facets.reserve(std::size_t(std::min(triangles, 1 << 20)));
    for (int f = 1; f <= triangles; ++f) {
      Facet facet{{0, 0, 0}, {kNoColour, kNoColour, kNoColour, kNoColour}, false};
      if (FAILED(entity->GetTriangle(f, facet.points, facet.colour))) continue;
      const int* p = facet.points;
      // With 4 points, (1, 2, 4) is kept, (0, 1, 2) and (3, 4, 5) fall outside the list, and (2,
      // 2, 3) names a point twice. Later code indexes with these numbers without testing their
      // range again.
      const bool named = std::all_of(p, p + 3, [this](int n) { return n >= 1 && n <= _PointCount; });
      if (!named || p[0] == p[1] || p[1] == p[2] || p[0] == p[2]) continue;
      facet.coloured = std::none_of(facet.colour, facet.colour + 4, [](int c) { return c == kNoColour; });
      _Facets.push_back(facet);
    }
  }
  ~Facets() {
    delete[] _Coordinates;
    _Entity->EndTriangles();
  }
  // The object owns the coordinate array, so a copy would free it twice and repeat the closing
  // call.
  Facets(const Facets&) = delete;
  Facets& operator=(const Facets&) = delete;

  int PointCount() const { return _PointCount; }
  const double* Coordinates() const { return _Coordinates; }
  const std::vector<Facet>& Triangles() const { return _Facets; }

 private:
  QORIExchangeFacetedEntity* _Entity;
  int _PointCount = 0;
  double* _Coordinates = nullptr;
  std::vector<Facet> _Facets;
};

// The faceted B-rep, the open shell of a surface body, the closed shell of a volume.
enum class Form { Brep, OpenShell, ClosedShell };

QORUnicodeString NameOf(const QORBaseUnknown_var& element) {
  QORUnicodeString name;
  if (const QORIExchangeProperty_var property{element}) property->GetName(name);
  return name;
}

// The solid or shell entity of the form, empty; `faces` receives the aggregate of its faces.
DXSdaiAppInstance* MakeTop(Form form, DXSdaiModel* model, const QORUnicodeString& name, bool ifc,
                           DXSdaiAggrInstance*& faces) {
  if (form != Form::Brep) {
    const bool open = form == Form::OpenShell;
    if (ifc)
      return QORSdaiCreatorHelper(model, open ? "IFCOPENSHELL" : "IFCCLOSEDSHELL").Aggregate("CFSFACES", faces).Instance();
    return QORSdaiCreatorHelper(model, open ? "OPEN_SHELL" : "CLOSED_SHELL")
        .String("NAME", name)
        .Aggregate("CFS_FACES", faces)
        .Instance();
  }
  // The B-rep needs two entities: the solid is returned, while `faces` belongs to the shell set as
  // its OUTER. The caller thus fills the shell but styles the solid.
  QORSdaiCreatorHelper solid(model, ifc ? "IFCFACETEDBREP" : "FACETED_BREP");
  if (!solid) return nullptr;
  QORSdaiCreatorHelper shell(model, ifc ? "IFCCLOSEDSHELL" : "CLOSED_SHELL");
  if (!shell) return nullptr;
  if (!ifc) {
    solid.String("NAME", name);
    shell.String("NAME", name);
  }
  shell.Aggregate(ifc ? "CFSFACES" : "CFS_FACES", faces);
  return solid.Entity("OUTER", shell.Instance()).Instance();
}

// Writes each of the three forms. The facets are read and tested before the first instance is
// created, so an element without usable triangles adds nothing to the model.
DXSdaiAppInstance* WriteFaceted(Form form, QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                const double colour[4], QORStepFaceOverrides* overrides) {
  if (!context) return nullptr;
  DXSdaiModel* model = context->GetSdaiModel();
  const QORIExchangeFacetedEntity_var faceted(element);
  if (!faceted || !model) return nullptr;
  const QORUnicodeString name = NameOf(element);
  // `faceted` is declared earlier and so destroyed later, which the Facets destructor needs for
  // its last call on the entity.
  const Facets facets(faceted.Get());
  if (facets.Triangles().empty()) return nullptr;
  const bool ifc = QORStepTools::IsIFC2X3Requested();

  // One point per reported point; a point that cannot be made keeps its number, and the
  // triangles through it are left out.
  QORListPtrDXSdaiAppInstance points;
  points.Reserve(facets.PointCount());
  for (int i = 0; i < facets.PointCount(); ++i)
    points.Append(CreateSdaiCartesianPoint(model, name, facets.Coordinates() + 3 * std::size_t(i)));

  DXSdaiAggrInstance* faces = nullptr;
  DXSdaiAppInstance* top = MakeTop(form, model, name, ifc, faces);
  if (!top || !faces) return nullptr;

  if (ifc && form == Form::Brep)
    QORStepElement::SetIfcGraphicProperty(context, top, colour[0], colour[1], colour[2], colour[3]);
  const bool colours = QORStepTools::IsColorsLayersRequested() != 0;
  DXSdaiAppInstance* styledItem = nullptr;
  // The styled item has to exist before the loop, because the overriding items written there refer
  // to it. With `overrides` that item is the caller's to write, so none is made here.
  if (colours && !overrides)
    if (DXSdaiAppInstance* style =
            Create_Colour(context, colour[0], colour[1], colour[2], colour[3], nullptr, nullptr, nullptr)) {
      styledItem = CreateSdaiStyledItem(model, " ", {style}, 1, top);
      if (styledItem && QORStepFacetedForm::IsHidden(element))
        QORStepVisibilityMngr::AddInvisibleElement(model, top, styledItem);
      Ajoute_ListOfSIBrep(styledItem);
    }

  // Comparing bytes instead of reals keeps rounding from producing needless overrides: an element
  // red of 0.5 becomes 128 and equals a triangle's 128, although 128 as a real is about 0.502.
  const QORStepFacetedForm::Bytes own = QORStepFacetedForm::ColourBytes(colour);
  for (const Facet& facet : facets.Triangles()) {
    const int* p = facet.points;
    if (!points[p[0]] || !points[p[1]] || !points[p[2]]) continue;
    const QORStepFacetedForm::Bytes bytes =
        facet.coloured ? QORStepFacetedForm::TriangleBytes(facet.colour) : QORStepFacetedForm::Bytes{};
    const bool differs = facet.coloured && !(bytes == own);
    const double rgb[3] = {QORStepFacetedForm::ByteToReal(bytes.value[0]), QORStepFacetedForm::ByteToReal(bytes.value[1]),
                           QORStepFacetedForm::ByteToReal(bytes.value[2])};
    DXSdaiAppInstance* face = nullptr;
    if (ifc) {
      face = QORStepFacetedForm::CreateIfcFaceSurface(model, p, points, form == Form::Brep);
      // The fourth byte is opacity while the property takes transparency, hence the subtraction:
      // 191 gives 1 - 0.749, about 0.251.
      if (face && differs)
        QORStepElement::SetIfcGraphicProperty(context, face, rgb[0], rgb[1], rgb[2],
                                              1.0 - QORStepFacetedForm::ByteToReal(bytes.value[3]));
    } else {
      face = QORStepFacetedForm::CreateSdaiFaceSurface(model, "", p, facets.Coordinates(), points);
    }
    if (!face) continue;
    faces->AddMember(face);
    // The override carries the triangle's colour, not its opacity.
    if (colours && differs && (styledItem || overrides))
      if (DXSdaiAppInstance* style = Create_Colour(context, rgb[0], rgb[1], rgb[2], 0.0, nullptr, nullptr, nullptr)) {
        if (overrides)
          overrides->Add(face, style);
        else
          Ajoute_ListOfSIBrep(CreateSdaiOverRidingSI(model, " ", {style}, 1, face, styledItem));
      }
  }
  return top;
}

}  // namespace

QORStepFacetedForm::Bytes QORStepFacetedForm::ColourBytes(const double colour[4]) {
  // Scales by 255 and rounds by adding a half before truncating, with values outside 0..1 clamped:
  // 0.2 gives int(51.5), which is 51. The fourth value is first turned from transparency into
  // opacity, so 0.25 gives int(191.75), which is 191.
  const auto byte = [](double v) { return v >= 1.0 ? 255 : v <= 0.0 ? 0 : int(v * 255.0 + 0.5); };
  return {{byte(colour[0]), byte(colour[1]), byte(colour[2]), byte(1.0 - colour[3])}};
}

QORStepFacetedForm::Bytes QORStepFacetedForm::TriangleBytes(const int colour[4]) {
  Bytes b{};
  for (int k = 0; k < 4; ++k) b.value[k] = colour[k] >= 0 && colour[k] < 255 ? colour[k] : 255;
  return b;
}

double QORStepFacetedForm::ByteToReal(int byte) {
  // The factor below is a rounded 1 / 255, so the two ends are returned directly rather than
  // trusting the product to be exact. In between, 51 gives about 0.2.
  if (byte >= 255) return 1.0;
  if (byte <= 0) return 0.0;
  return byte * 0.00392156862745098;
}

DXSdaiAppInstance* QORStepFacetedForm::CreateFacetedBrepInStep(QORBaseUnknown_var& element,
                                                               QORSTEPExportInterface* context, const double colour[4]) {
  return WriteFaceted(Form::Brep, element, context, colour, nullptr);
}

DXSdaiAppInstance* QORStepFacetedForm::CreateFacetedShellInStep(QORBaseUnknown_var& element,
                                                                QORSTEPExportInterface* context, const double colour[4],
                                                                bool closed, QORStepFaceOverrides* overrides) {
  return WriteFaceted(closed ? Form::ClosedShell : Form::OpenShell, element, context, colour, overrides);
}

bool QORStepFacetedForm::IsHidden(const QORBaseUnknown_var& element) {
  const QORIExchangeProperty_var property(element);
  // Preset to shown: an element without the property interface, or whose call fails, does not
  // count as hidden.
  short show = 1;
  return property && SUCCEEDED(property->GetShow(show)) && show == 0;
}

// The plane comes from `coordinates` and the loop from `points`, so both must follow the same
// numbering. The triangle's numbers are not range-checked here; for WriteFaceted, Facets has
// already done it.
DXSdaiAppInstance* QORStepFacetedForm::CreateSdaiFaceSurface(DXSdaiModel* model, const QORUnicodeString& name,
                                                             const int triangle[3], const double* coordinates,
                                                             const QORListPtrDXSdaiAppInstance& points) {
  const auto at = [coordinates](int n) {
    const double* c = coordinates + 3 * std::size_t(n - 1);
    return QORMathPoint(c[0], c[1], c[2]);
  };
  const QORMathPoint a = at(triangle[0]), b = at(triangle[1]), c = at(triangle[2]);
  // The first corner and the two edges leaving it define the plane. Taking the edges in the
  // triangle's order ties the plane's orientation to that of the loop, which SAME_SENSE true
  // relies on.
  const QORMathPlane plane(a, b - a, c - a);
  const QORMathPoint& o = plane.GetOrigin();
  const QORMathVector n = plane.GetNormal(), x = plane.GetFirstDirection();
  const double origin[3] = {o.GetX(), o.GetY(), o.GetZ()}, normal[3] = {n.GetX(), n.GetY(), n.GetZ()},
               first[3] = {x.GetX(), x.GetY(), x.GetZ()};
  DXSdaiAppInstance* surface = CreateSdaiPlane(model, name, origin, normal, first);
  if (!surface) return nullptr;
  // A failed loop needs no test of its own, since CreateSdaiFaceBound answers null for a null
  // loop.
  DXSdaiAppInstance* bound = CreateSdaiFaceBound(
      model, name, CreateSdaiPolyLoop(model, name, points[triangle[0]], points[triangle[1]], points[triangle[2]]));
  if (!bound) return nullptr;
  return QORSdaiCreatorHelper(model, "FACE_SURFACE")
      .String("NAME", name)
      .Members("BOUNDS", {bound})
      .Entity("FACE_GEOMETRY", surface)
      .Boolean("SAME_SENSE", true)
      .Instance();
}

DXSdaiAppInstance* QORStepFacetedForm::CreateSdaiFaceBound(DXSdaiModel* model, const QORUnicodeString& name,
                                                           DXSdaiAppInstance* loop) {
  if (!loop) return nullptr;
  return QORSdaiCreatorHelper(model, "FACE_OUTER_BOUND")
      .String("NAME", name)
      .Entity("BOUND", loop)
      .Boolean("ORIENTATION", true)
      .Instance();
}

DXSdaiAppInstance* QORStepFacetedForm::CreateSdaiPolyLoop(DXSdaiModel* model, const QORUnicodeString& name,
                                                          DXSdaiAppInstance* p1, DXSdaiAppInstance* p2,
                                                          DXSdaiAppInstance* p3) {
  return QORSdaiCreatorHelper(model, "POLY_LOOP").String("NAME", name).Members("POLYGON", {p1, p2, p3}).Instance();
}

// Unlike the STEP face, this one carries no plane: the polygon of shared points alone gives its
// geometry, so no coordinates are passed. The result is null when the loop or the bound is not
// made.
DXSdaiAppInstance* QORStepFacetedForm::CreateIfcFaceSurface(DXSdaiModel* model, const int triangle[3],
                                                           const QORListPtrDXSdaiAppInstance& points, bool outer) {
  DXSdaiAppInstance* loop =
      QORSdaiCreatorHelper(model, "IFCPOLYLOOP")
          .Members("POLYGON", {points[triangle[0]], points[triangle[1]], points[triangle[2]]})
          .Instance();
  DXSdaiAppInstance* bound = QORSdaiCreatorHelper(model, outer ? "IFCFACEOUTERBOUND" : "IFCFACEBOUND")
                                 .Entity("BOUND", loop)
                                 .Boolean("ORIENTATION", true)
                                 .Instance();
  if (!loop || !bound) return nullptr;
  return QORSdaiCreatorHelper(model, "IFCFACE").Members("BOUNDS", {bound}).Instance();
}

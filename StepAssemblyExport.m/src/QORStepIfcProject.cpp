#include "QORStepIfcProject.h"

#include <cmath>
#include <ctime>
#include <span>

#include "QORDXUnicodeString.h"
#include "QORStepOptions.h"
#include "QORStepSettings.h"
#include "QORStepTools.h"

namespace {

// The namespace of the name-based UUIDs of this module's IFC identifiers.
constexpr const char* kGlobalIdNamespace = "3f5c2a9e-8b71-4d06-a4e3-1c9b7d2e5f80";

// IFC's base-64 digits of GlobalIds.
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

QORUnicodeString Setting(std::string_view key, const char* fallback) {
  const QORUnicodeString value = QORStepSettings::Instance().Value(key);
  return value.IsEmpty() ? QORUnicodeString(fallback) : value;
}

// The SI prefix and name of the length units of the settings that are SI units; null prefix for
// the metre.
struct LengthUnitForm {
  const char* prefix;  // null: no prefix
  const char* conversionName;  // non-null: a conversion-based unit of that name
  double metres;               // of the conversion-based unit
};
LengthUnitForm LengthForm(int unit) {
  switch (unit) {
    case 1: return {nullptr, "INCH", 0.0254};
    case 2: return {nullptr, "FOOT", 0.3048};
    case 3: return {"CENTI", nullptr, 0.0};
    case 4: return {nullptr, nullptr, 0.0};
    case 5: return {"MICRO", nullptr, 0.0};
    default: return {"MILLI", nullptr, 0.0};
  }
}

// The kinds of items, for the representation type.
enum ItemKind : unsigned { kSwept = 1, kAdvancedSwept = 2, kBrep = 4, kSurface = 8, kTessellation = 16,
                           kPoint = 32, kCurve = 64, kOther = 128 };

unsigned KindOf(DXSdaiAppInstance* item) {
  if (item->IsKindOf("IFCEXTRUDEDAREASOLID") || item->IsKindOf("IFCREVOLVEDAREASOLID")) return kSwept;
  if (item->IsKindOf("IFCSWEPTDISKSOLID") || item->IsKindOf("IFCSWEPTAREASOLID")) return kAdvancedSwept;
  if (item->IsKindOf("IFCFACETEDBREP")) return kBrep;
  if (item->IsKindOf("IFCSHELLBASEDSURFACEMODEL") || item->IsKindOf("IFCFACEBASEDSURFACEMODEL") ||
      item->IsKindOf("IFCCONNECTEDFACESET"))
    return kSurface;
  if (item->IsKindOf("IFCTESSELLATEDFACESET")) return kTessellation;
  if (item->IsKindOf("IFCCARTESIANPOINT")) return kPoint;
  if (item->IsKindOf("IFCCURVE")) return kCurve;
  return kOther;
}

}  // namespace

QORUnicodeString QORStepIfcProject::GlobalId(std::string_view key) {
  const std::string uuid = QORDXUnicodeString::GenerateUUIDv5(QORUnicodeString(kGlobalIdNamespace),
                                                              QORUnicodeString(key))
                               .ToUTF8();
  unsigned __int128 n = 0;
  for (const char c : uuid)
    if (const int v = HexValue(c); v >= 0) n = (n << 4) | unsigned(v);
  char text[23];
  for (int i = 21; i >= 0; --i) {
    text[i] = kDigits[unsigned(n & 63)];
    n >>= 6;
  }
  text[22] = '\0';
  return QORUnicodeString(text);
}

const char* QORStepIfcProject::RepresentationType(DXSdaiAggrInstance* items) {
  unsigned kinds = 0;
  for (int i = 1; items && i <= items->GetMemberCount(); ++i)
    if (DXSdaiAppInstance* item = items->GetMember(i).GetInstance()) kinds |= KindOf(item);
  switch (kinds) {
    case kSwept: return "SweptSolid";
    case kAdvancedSwept:
    case kSwept | kAdvancedSwept: return "AdvancedSweptSolid";
    case kBrep: return "Brep";
    case kSurface: return "SurfaceModel";
    case kTessellation: return "Tessellation";
    case kPoint: return "Point";
    case kCurve: return "Curve3D";
    default: break;
  }
  if ((kinds & ~(kSwept | kAdvancedSwept | kBrep)) == 0) return "SolidModel";
  if ((kinds & (kSwept | kAdvancedSwept | kBrep | kOther)) == 0) return "GeometricSet";
  return "SolidModel";
}

QORSdaiCreatorHelper QORStepIfcProject::Root(const char* entity, std::string_view key, const QORUnicodeString& name) {
  QORSdaiCreatorHelper root(_Model, entity);
  root.String("GLOBALID", GlobalId(_Key + "/" + std::string(key))).Entity("OWNERHISTORY", _History);
  root.StringIfNotEmpty("NAME", name);
  return root;
}

DXSdaiAppInstance* QORStepIfcProject::Origin() {
  if (!_Origin) {
    const double zero[3] = {0, 0, 0};
    DXSdaiAppInstance* point = QORSdaiCreatorHelper(_Model, "IFCCARTESIANPOINT").Reals("COORDINATES", zero).Instance();
    _Origin = QORSdaiCreatorHelper(_Model, "IFCAXIS2PLACEMENT3D").Entity("LOCATION", point).Instance();
  }
  return _Origin;
}

DXSdaiAppInstance* QORStepIfcProject::OwnerHistory() {
  QORSdaiCreatorHelper person(_Model, "IFCPERSON");
  person.String("FAMILYNAME", Setting("author", "unknown"));
  QORSdaiCreatorHelper organization(_Model, "IFCORGANIZATION");
  organization.String("NAME", Setting("organization", "unknown"));
  DXSdaiAppInstance* user = QORSdaiCreatorHelper(_Model, "IFCPERSONANDORGANIZATION")
                                .Entity("THEPERSON", person.Instance())
                                .Entity("THEORGANIZATION", organization.Instance())
                                .Instance();
  DXSdaiAppInstance* developer =
      QORSdaiCreatorHelper(_Model, "IFCORGANIZATION").String("NAME", "Tervalon").Instance();
  DXSdaiAppInstance* application = QORSdaiCreatorHelper(_Model, "IFCAPPLICATION")
                                       .Entity("APPLICATIONDEVELOPER", developer)
                                       .String("VERSION", Setting("preprocessor", "QORStepExport"))
                                       .String("APPLICATIONFULLNAME", Setting("originating_system", "QORStepExport"))
                                       .String("APPLICATIONIDENTIFIER", "QORStepExport")
                                       .Instance();
  // A change with its date: IFC4 wants the date of an ADDED change, IFC2X3 wants a change.
  const int now = int(std::time(nullptr));
  return QORSdaiCreatorHelper(_Model, "IFCOWNERHISTORY")
      .Entity("OWNINGUSER", user)
      .Entity("OWNINGAPPLICATION", application)
      .Enum("CHANGEACTION", "ADDED")
      .Integer("LASTMODIFIEDDATE", now)
      .Integer("CREATIONDATE", now)
      .Instance();
}

DXSdaiAppInstance* QORStepIfcProject::LengthUnit() {
  const LengthUnitForm form = LengthForm(QORStepTools::GetUnit());
  const auto siUnit = [this](const char* prefix, const char* type, const char* name) {
    QORSdaiCreatorHelper unit(_Model, "IFCSIUNIT");
    unit.Enum("UNITTYPE", type);
    if (prefix) unit.Enum("PREFIX", prefix);
    return unit.Enum("NAME", name).Instance();
  };
  if (!form.conversionName) return siUnit(form.prefix, "LENGTHUNIT", "METRE");
  DXSdaiAppInstance* dimensions = QORSdaiCreatorHelper(_Model, "IFCDIMENSIONALEXPONENTS")
                                      .Integer("LENGTHEXPONENT", 1)
                                      .Integer("MASSEXPONENT", 0)
                                      .Integer("TIMEEXPONENT", 0)
                                      .Integer("ELECTRICCURRENTEXPONENT", 0)
                                      .Integer("THERMODYNAMICTEMPERATUREEXPONENT", 0)
                                      .Integer("AMOUNTOFSUBSTANCEEXPONENT", 0)
                                      .Integer("LUMINOUSINTENSITYEXPONENT", 0)
                                      .Instance();
  DXSdaiAppInstance* factor = QORSdaiCreatorHelper(_Model, "IFCMEASUREWITHUNIT")
                                  .Select("VALUECOMPONENT", DXSdaiPrimitiveH(form.metres), "IFCLENGTHMEASURE")
                                  .Select("UNITCOMPONENT", siUnit(nullptr, "LENGTHUNIT", "METRE"))
                                  .Instance();
  return QORSdaiCreatorHelper(_Model, "IFCCONVERSIONBASEDUNIT")
      .Entity("DIMENSIONS", dimensions)
      .Enum("UNITTYPE", "LENGTHUNIT")
      .String("NAME", form.conversionName)
      .Entity("CONVERSIONFACTOR", factor)
      .Instance();
}

DXSdaiAppInstance* QORStepIfcProject::Units() {
  DXSdaiAppInstance* angle = QORSdaiCreatorHelper(_Model, "IFCSIUNIT")
                                 .Enum("UNITTYPE", "PLANEANGLEUNIT")
                                 .Enum("NAME", "RADIAN")
                                 .Instance();
  QORSdaiCreatorHelper assignment(_Model, "IFCUNITASSIGNMENT");
  if (DXSdaiAggrInstance* units = assignment ? assignment.Instance()->CreateAggrInstance(assignment.Attr("UNITS")) : nullptr)
    for (DXSdaiAppInstance* unit : {LengthUnit(), angle})
      QORSdaiCreatorHelper::AddSelectMember(units, _Model, "IFCUNIT", DXSdaiPrimitiveH(unit));
  return assignment.Instance();
}

bool QORStepIfcProject::Begin(const QORUnicodeString& name, std::string_view key) {
  if (!_Model || !_Model->GetEntityDefinition("IFCPROJECT")) return false;
  _Key = std::string(key);
  _History = OwnerHistory();

  double tolerance = 0.001;
  if (const QORStepOptions* options = QORStepTools::GetStepOptions()) options->GetTolerance(tolerance);
  _Context = QORSdaiCreatorHelper(_Model, "IFCGEOMETRICREPRESENTATIONCONTEXT")
                 .String("CONTEXTTYPE", "Model")
                 .Integer("COORDINATESPACEDIMENSION", 3)
                 .Real("PRECISION", tolerance * QORSdaiCreatorHelper::LengthFactor())
                 .Select("WORLDCOORDINATESYSTEM", Origin())
                 .Instance();
  _Project = Root("IFCPROJECT", "project", name.IsEmpty() ? QORUnicodeString("project") : name)
                 .Members("REPRESENTATIONCONTEXTS", {_Context})
                 .Entity("UNITSINCONTEXT", Units())
                 .Instance();

  _SitePlacement = QORSdaiCreatorHelper(_Model, "IFCLOCALPLACEMENT").Select("RELATIVEPLACEMENT", Origin()).Instance();
  _Site = Root("IFCSITE", "site", "site")
              .Entity("OBJECTPLACEMENT", _SitePlacement)
              .Enum("COMPOSITIONTYPE", "ELEMENT")
              .Instance();
  Root("IFCRELAGGREGATES", "project/site", {}).Entity("RELATINGOBJECT", _Project).Members("RELATEDOBJECTS", {_Site});
  return _Project && _Site;
}

DXSdaiAggrInstance* QORStepIfcProject::BodyItems(const void* product) {
  if (!_Model || !_Project) return nullptr;
  Body& body = _Bodies[product];
  if (!body.items) body.items = _Model->CreateAggrInstance();
  return body.items;
}

DXSdaiAppInstance* QORStepIfcProject::Placement(const QORMathTransformation& placement) {
  if (placement.IsIdentity())
    return QORSdaiCreatorHelper(_Model, "IFCLOCALPLACEMENT")
        .Entity("PLACEMENTRELTO", _SitePlacement)
        .Select("RELATIVEPLACEMENT", Origin())
        .Instance();
  const QORMathVector t = placement.GetVector();
  const double f = QORSdaiCreatorHelper::LengthFactor();
  const double location[3] = {t.GetX() * f, t.GetY() * f, t.GetZ() * f};
  const QORMath3x3Matrix& m = placement.GetMatrix();
  const QORMathVector zColumn = m.GetThirdColumn(), xColumn = m.GetFirstColumn();
  const double z[3] = {zColumn.GetX(), zColumn.GetY(), zColumn.GetZ()};
  const double x[3] = {xColumn.GetX(), xColumn.GetY(), xColumn.GetZ()};
  DXSdaiAppInstance* point = QORSdaiCreatorHelper(_Model, "IFCCARTESIANPOINT").Reals("COORDINATES", location).Instance();
  DXSdaiAppInstance* axis = QORSdaiCreatorHelper(_Model, "IFCDIRECTION").Reals("DIRECTIONRATIOS", z).Instance();
  DXSdaiAppInstance* reference = QORSdaiCreatorHelper(_Model, "IFCDIRECTION").Reals("DIRECTIONRATIOS", x).Instance();
  DXSdaiAppInstance* relative = QORSdaiCreatorHelper(_Model, "IFCAXIS2PLACEMENT3D")
                                    .Entity("LOCATION", point)
                                    .Entity("AXIS", axis)
                                    .Entity("REFDIRECTION", reference)
                                    .Instance();
  return QORSdaiCreatorHelper(_Model, "IFCLOCALPLACEMENT")
      .Entity("PLACEMENTRELTO", _SitePlacement)
      .Select("RELATIVEPLACEMENT", relative)
      .Instance();
}

DXSdaiAppInstance* QORStepIfcProject::ShapeOf(Body& body, int placements) {
  if (!body.shape) {
    body.shape = QORSdaiCreatorHelper(_Model, "IFCSHAPEREPRESENTATION")
                     .Entity("CONTEXTOFITEMS", _Context)
                     .String("REPRESENTATIONIDENTIFIER", "Body")
                     .String("REPRESENTATIONTYPE", RepresentationType(body.items))
                     .Put("ITEMS", sdaiAGGR, DXSdaiPrimitiveH(body.items))
                     .Instance();
    if (body.shape && placements > 1)
      body.map = QORSdaiCreatorHelper(_Model, "IFCREPRESENTATIONMAP")
                     .Select("MAPPINGORIGIN", Origin())
                     .Entity("MAPPEDREPRESENTATION", body.shape)
                     .Instance();
  }
  DXSdaiAppInstance* shape = body.shape;
  if (body.map) {
    // Each element places the one body through an identity mapping: its own placement moves it.
    const double zero[3] = {0, 0, 0};
    DXSdaiAppInstance* origin = QORSdaiCreatorHelper(_Model, "IFCCARTESIANPOINT").Reals("COORDINATES", zero).Instance();
    DXSdaiAppInstance* identity =
        QORSdaiCreatorHelper(_Model, "IFCCARTESIANTRANSFORMATIONOPERATOR3D").Entity("LOCALORIGIN", origin).Instance();
    DXSdaiAppInstance* mapped = QORSdaiCreatorHelper(_Model, "IFCMAPPEDITEM")
                                    .Entity("MAPPINGSOURCE", body.map)
                                    .Entity("MAPPINGTARGET", identity)
                                    .Instance();
    shape = QORSdaiCreatorHelper(_Model, "IFCSHAPEREPRESENTATION")
                .Entity("CONTEXTOFITEMS", _Context)
                .String("REPRESENTATIONIDENTIFIER", "Body")
                .String("REPRESENTATIONTYPE", "MappedRepresentation")
                .Members("ITEMS", {mapped})
                .Instance();
  }
  return QORSdaiCreatorHelper(_Model, "IFCPRODUCTDEFINITIONSHAPE").Members("REPRESENTATIONS", {shape}).Instance();
}

int QORStepIfcProject::WriteElements(const std::vector<Occurrence>& occurrences) {
  if (!_Project) return 0;
  std::unordered_map<const void*, int> placements;
  for (const Occurrence& o : occurrences) ++placements[o.product];
  std::vector<DXSdaiAppInstance*> elements;
  for (const Occurrence& o : occurrences) {
    const auto body = _Bodies.find(o.product);
    if (body == _Bodies.end() || !body->second.items || body->second.items->GetMemberCount() == 0) continue;
    DXSdaiAppInstance* shape = ShapeOf(body->second, placements[o.product]);
    QORSdaiCreatorHelper element = Root("IFCBUILDINGELEMENTPROXY", "element/" + o.key, o.name);
    element.StringIfNotEmpty("DESCRIPTION", o.description)
        .Entity("OBJECTPLACEMENT", Placement(o.placement))
        .Entity("REPRESENTATION", shape)
        .StringIfNotEmpty("TAG", o.tag);
    if (element) elements.push_back(element.Instance());
  }
  if (!elements.empty())
    Root("IFCRELCONTAINEDINSPATIALSTRUCTURE", "site/elements", {})
        .Members("RELATEDELEMENTS", std::span<DXSdaiAppInstance* const>(elements))
        .Entity("RELATINGSTRUCTURE", _Site);
  return int(elements.size());
}

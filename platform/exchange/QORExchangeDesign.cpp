/*
 * Builds the in-memory input document of a design and holds one ready-made example. The builder
 * keeps a handle to one document from its constructor on; products and materials are created into
 * that document's lists and handed back by reference for the caller to fill, and Build settles the
 * roots last and hands out that same document. The anonymous functions use the builder as a host
 * would: BuildDemo makes the products, gives two of them a solid through Cylinder, then places
 * them in the gearbox with Placement. BuildBuiltInDesign picks the example by its name.
 */
#include "QORExchangeDesign.h"

#include <algorithm>
#include <numbers>
#include <set>

#include "QORExchangeBodyBuilder.h"

QORExchangeDesignBuilder::QORExchangeDesignBuilder(QORUnicodeString name)
    : _Document(QORMake<QORExchangeMemInputDocument>()) {
  _Document->SetDesignName(std::move(name));
}

QORExchangeDesignBuilder& QORExchangeDesignBuilder::SetName(QORUnicodeString name) {
  _Document->SetDesignName(std::move(name));
  return *this;
}

QORExchangeDesignBuilder& QORExchangeDesignBuilder::SetPath(QORUnicodeString path) {
  _Document->SetPath(std::move(path));
  return *this;
}

QORExchangeMemRepresentation& QORExchangeDesignBuilder::AddRepresentation(const QORUnicodeString& type,
                                                                          const QORUnicodeString& name) {
  return _Document->AddRepresentation(type, name);
}

QORExchangeMemProduct& QORExchangeDesignBuilder::AddProduct(QORUnicodeString identifier, QORUnicodeString version,
                                                            QORUnicodeString name, QORUnicodeString description) {
  QORExchangeMemProduct_var product = QORMake<QORExchangeMemProduct>();
  product->SetIdentification(std::move(identifier), std::move(version), std::move(name), std::move(description));
  // Products and materials draw from one counter, so their numbers differ until SetNumber is
  // called: in the demo the material takes 1 (then changed to 101), the gearbox 2, the casing 3
  // and the shaft 4.
  product->SetNumber(++_Count);
  _Document->DesignProducts().push_back(product);
  return *product;
}

QORExchangeMemMaterial& QORExchangeDesignBuilder::AddMaterial(QORUnicodeString identifier) {
  QORExchangeMemMaterial_var material = QORMake<QORExchangeMemMaterial>(std::move(identifier));
  material->SetNumber(++_Count);
  _Document->DesignMaterials().push_back(material);
  return *material;
}

QORExchangeDesignBuilder& QORExchangeDesignBuilder::AddRoot(QORExchangeMemProduct& product) {
  _Document->DesignRoots().emplace_back(&product);
  return *this;
}

QORIExchangeInputDocument_var QORExchangeDesignBuilder::Build() {
  QORListValQORIExchangeProduct_var roots;
  if (!_Document->DesignRoots().empty()) {
    for (const QORExchangeMemProduct_var& root : _Document->DesignRoots()) roots.Append(QORIExchangeProduct_var(root));
  } else {
    // A product counts as placed when an instance in some product of the document refers to it,
    // compared by address. In the demo the gearbox places the casing and the shaft, which leaves
    // the gearbox as the one root.
    std::set<const QORExchangeMemProduct*> placed;
    for (const QORExchangeMemProduct_var& product : _Document->DesignProducts())
      for (const QORExchangeMemProductInstance_var& instance : product->Instances()) placed.insert(&instance->Product());
    for (const QORExchangeMemProduct_var& product : _Document->DesignProducts())
      if (!placed.contains(product.Get())) roots.Append(QORIExchangeProduct_var(product));
  }
  // A fresh structure is made on each Build from the roots as they stand now.
  QORVar<QORExchangeMemProductRepresentation> structure = QORMake<QORExchangeMemProductRepresentation>();
  structure->SetRoots(std::move(roots));
  _Document->SetRepresentation(kQORProductStructureRepresentation, structure);
  return _Document;
}

// Keep this list in step with the names that BuildBuiltInDesign compares.
std::vector<std::string_view> QORExchangeBuiltInDesignNames() { return {"demo"}; }

namespace {

// A solid cylinder along +z from `base`: a seam line, two circles and three faces with outward
// normals (the caps' loops run clockwise about their normals' opposite so they bound the disc).
QORExchangeMemVolume& Cylinder(QORExchangeBodyBuilder& b, QORExchangeBodyBuilder::P3 base, double radius,
                               double length) {
  const QORExchangeBodyBuilder::P3 top = {base[0], base[1], base[2] + length};
  QORExchangeMemVertex& v0 = b.Vertex({base[0] + radius, base[1], base[2]});
  QORExchangeMemVertex& v1 = b.Vertex({top[0] + radius, top[1], top[2]});
  const std::array<double, 2> turn = {0, 2 * std::numbers::pi};
  QORExchangeMemEdge& bottom = b.Edge(&b.Circle(base, {0, 0, 1}, {1, 0, 0}, radius), &v0, &v0, turn);
  QORExchangeMemEdge& upper = b.Edge(&b.Circle(top, {0, 0, 1}, {1, 0, 0}, radius), &v1, &v1, turn);
  // The line starts at v0 and its direction spans the whole height, so parameter 0 lies at v0 and
  // 1 at v1; a unit direction would need the range 0 to `length`.
  QORExchangeMemEdge& seam = b.Edge(&b.Line({base[0] + radius, base[1], base[2]}, {0, 0, length}), &v0, &v1,
                                    std::array<double, 2>{0, 1});
  using B = QORExchangeBodyBuilder;
  // The loop goes down the seam from v1 to v0, round the bottom circle, up the seam to v1 and
  // round the upper circle reversed. Together with the two caps each of the three edges is then
  // used twice, once each way, which is what makes the shell closed.
  QORExchangeMemFace& side = b.Face(&b.Cylinder(base, {0, 0, 1}, {1, 0, 0}, radius),
                                    {{B::Use(seam, true), B::Use(bottom), B::Use(seam), B::Use(upper, true)}});
  QORExchangeMemFace& lower = b.Face(&b.Plane(base, {0, 0, -1}, {1, 0, 0}), {{B::Use(bottom, true)}});
  QORExchangeMemFace& cap = b.Face(&b.Plane(top, {0, 0, 1}, {1, 0, 0}), {{B::Use(upper)}});
  QORExchangeMemVolume& volume = b.Volume({&b.Shell({&side, &lower, &cap})});
  // Its extruded form, for IFC output.
  QORExchangeSweptSolid swept;
  // The profile circle is centred on the origin, since the location below already moves it to the
  // base; centred on the base it would be shifted twice.
  swept.profile = QORMake<QORExchangeMemProfile>(b.Circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, radius),
                                                 std::vector<QORExchangeMemCurve_var>{});
  swept.depth = length;
  std::copy(base.begin(), base.end(), swept.location);
  volume.SetSwept(std::move(swept));
  b.Body().AddVolume(volume);
  return volume;
}

QORMathTransformation Placement(const double rowByRow[9], double x, double y, double z) {
  return QORMathTransformation(QORMath3x3Matrix(rowByRow), QORMathVector(x, y, z));
}

// A gearbox: a casing and a shaft used twice, with user properties, a material, PDM data and
// coloured solids (a drum casing, a shaft of the diameter its property gives), each with its
// extruded form for IFC output.
// Kept equal to examples/designs/demo.json.
QORDXDesign BuildDemo() {
  QORExchangeDesignBuilder b("demo");
  QORExchangeMemMaterial& aluminium = b.AddMaterial("Aluminium");
  aluminium.SetIdentification("Aluminium", "", "Aluminium", "AlMg3").SetNumber(101);

  QORExchangeMemProduct& gearbox = b.AddProduct("gearbox", "A", "Gearbox", "Gearbox assembly");
  gearbox.AddUserProperty("project", "demo", "string").AddUserProperty("revision", "3", "integer");
  QORExchangePLMData& gearboxPLM = gearbox.PLM();
  gearboxPLM.AddAttribute("VNAME", "A.1");
  gearboxPLM.SetApproval("approved", "released");
  gearboxPLM.date = "2024-01-15T08:00:00.0Z";
  gearboxPLM.AddOwner("ORGANIZATION", "DEMO");
  gearboxPLM.AddOwner("ORGANIZATION NAME", "Demo Works");
  gearboxPLM.AddOwner("PERSON", "engineer");
  gearboxPLM.AddOwner("ROLE", "designer");

  QORExchangeMemProduct& casing = b.AddProduct("casing", "B", "Casing", "Die-cast casing");
  casing.SetSource(0);
  QORExchangeBodyBuilder casingBody(casing, "casing");
  // Radius 45 about x = 30 reaches from x = -15 to 75, so in x the casing spans both shafts, which
  // are placed at 0 and 60.
  Cylinder(casingBody, {30, 0, 0}, 45, 30).SetColour(0.75, 0.76, 0.78).SetName("casing");
  casing.AddUserProperty("weight", "1.8", "mass").AddUserProperty("wall", "3", "length");
  casing.AddUserProperty("painted", "false", "boolean");
  QORExchangePLMData& casingPLM = casing.PLM();
  casingPLM.AddAttribute("VNAME", "B.4");
  casingPLM.SetApproval("approved", "released");
  casingPLM.date = "2024-01-10T14:20:00.0Z";
  casingPLM.AddOwner("ORGANIZATION", "DEMO");
  casingPLM.AddOwner("PERSON", "engineer");
  casingPLM.AddOwner("ROLE", "designer");
  casing.AddMaterial(aluminium);

  QORExchangeMemProduct& shaft = b.AddProduct("shaft", "A", "Shaft", "Ground steel shaft");
  shaft.SetSource(1);
  QORExchangeBodyBuilder shaftBody(shaft, "shaft");
  Cylinder(shaftBody, {0, 0, 0}, 6, 100).SetColour(0.35, 0.37, 0.40).SetName("shaft");
  shaft.AddUserProperty("diameter", "12", "length").AddUserProperty("ratio", "0.5", "real");

  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Read by rows, the third column is (0, -1, 0): as a matrix times a column vector it turns the
  // shaft's +z axis to -y.
  const double quarterTurnAboutX[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
  gearbox.AddInstance(casing, "casing.1", "Casing");
  gearbox.AddInstance(shaft, "shaft.1", "Input shaft", Placement(identity, 0, 0, 40));
  gearbox.AddInstance(shaft, "shaft.2", "Output shaft", Placement(quarterTurnAboutX, 60, 0, 40));
  return b.Build();
}

}  // namespace

QORDXDesign BuildBuiltInDesign(std::string_view name) {
  if (name == "demo") return BuildDemo();
  return {};
}

// The compiled SDAI dictionaries against the EXPRESS long forms they come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SdaiDictionary.h"

namespace {

using namespace sdai::dict;

// Four rows of kSchemas share this name, one for each edition, so the name alone does not tell
// which dictionary is meant; the tests tell them apart by source file or by object identifier.
constexpr const char* kAp242 = "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF";

// One expected dictionary: the long form it was compiled from, its schema name, and the object
// identifier that must stand first in SchemaDef::objectIds.
struct SchemaCase {
  const char* file;
  const char* name;
  const char* objectId;  // empty: the schema names no edition
};

// Build order, as AllSchemas lists them.
const SchemaCase kSchemas[] = {
    {"ap203.exp", "CONFIG_CONTROL_DESIGN", ""},
    {"ap203e2_mim_lf.exp", "AP203_CONFIGURATION_CONTROLLED_3D_DESIGN_OF_MECHANICAL_PARTS_AND_ASSEMBLIES_MIM_LF",
     "{ 1 0 10303 403 2 1 2 }"},
    {"AP214E3_2010.exp", "AUTOMOTIVE_DESIGN", "{ 1 0 10303 214 1 1 1 1 }"},
    {"ap242e1_mim_lf.exp", kAp242, "{ 1 0 10303 442 1 1 4 }"},
    {"ap242e2_mim_lf.exp", kAp242, "{ 1 0 10303 442 3 1 4 }"},
    {"ap242e3_mim_lf.exp", kAp242, "{ 1 0 10303 442 4 1 4 }"},
    {"ap242e4_mim_lf.exp", kAp242, "{ 1 0 10303 442 5 1 4 }"},
    {"IFC2X3_TC1.exp", "IFC2X3", ""},
    {"IFC4.exp", "IFC4", ""},
    {"IFC4X1.exp", "IFC4X1", ""},
    {"IFC4X2.exp", "IFC4X2", ""},
    {"IFC4X3_ADD2.exp", "IFC4X3_ADD2", ""},
};

// Given as file names because the four AP242 editions could not be told apart by schema name.
const char* const kStepSchemas[] = {"ap203.exp",          "ap203e2_mim_lf.exp", "AP214E3_2010.exp",
                                    "ap242e1_mim_lf.exp", "ap242e2_mim_lf.exp", "ap242e3_mim_lf.exp",
                                    "ap242e4_mim_lf.exp"};

// Exact, case-sensitive match on the source file name. FindSchema cannot replace it for the AP242
// editions: given the bare name it answers with the last one. A file without a dictionary gives
// null.
const SchemaDef* BySource(std::string_view file) {
  for (const SchemaDef* s : AllSchemas())
    if (s->source == file) return s;
  return nullptr;
}

// Copies the names in parameter order, so one comparison with a vector literal checks the
// spelling, the number and the order of the attributes, and a failure prints both lists.
std::vector<std::string> Names(std::span<const AttrDef> attrs) {
  std::vector<std::string> out;
  for (const AttrDef& a : attrs) out.emplace_back(a.name);
  return out;
}

// The same for enumeration items. The braces reach the iterator-range constructor, since an
// iterator does not convert to a string.
std::vector<std::string> Names(std::span<const std::string_view> items) { return {items.begin(), items.end()}; }

// Declarations counted line by line, independently of the dictionary compiler.
struct Counts {
  std::size_t entities = 0, types = 0;
};
// Both patterns are anchored to the start of the line and each line adds at most one to a count.
// "TYPE label = STRING;" counts as a type; the equals sign must stand on the same line as the
// name. A file that cannot be opened gives zero for both counts.
Counts CountDeclarations(const std::filesystem::path& file) {
  static const std::regex entity(R"(^\s*ENTITY\s+[A-Za-z_]\w*)", std::regex::icase);
  static const std::regex type(R"(^\s*TYPE\s+[A-Za-z_]\w*\s*=)", std::regex::icase);
  std::ifstream in(file);
  Counts c;
  for (std::string line; std::getline(in, line);) {
    // The regex is slow; most lines cannot match.
    const std::size_t start = line.find_first_not_of(" \t");
    // The npos test has to come first, because subtracting npos from the size would wrap around.
    // The length test also keeps the read of line[start + 1] inside the line.
    if (start == std::string::npos || line.size() - start < 5) continue;
    const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(line[start])));
    const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(line[start + 1])));
    // END_ENTITY starts with the letters E and N too, so it would go to the regex for nothing. A
    // mixed-case "End_" still gets there and is refused by the pattern, so the counts do not
    // depend on this shortcut.
    const bool end = line.compare(start, 4, "END_") == 0 || line.compare(start, 4, "end_") == 0;
    if (a == 'E' && b == 'N' && !end) c.entities += std::regex_search(line, entity);
    if (a == 'T' && b == 'Y') c.types += std::regex_search(line, type);
  }
  return c;
}

// The folder and the table are compared as sets, so a long form without a row fails as well as a
// row without a long form, and the order in which the folder is read does not matter.
TEST(SdaiDictionary, EveryLongFormHasADictionaryWithAllItsDeclarations) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(STEPEXPORT_SCHEMA_DIR))
    if (entry.path().extension() == ".exp") files.insert(entry.path().filename().string());
  std::set<std::string> known;
  for (const SchemaCase& c : kSchemas) known.insert(c.file);
  EXPECT_EQ(files, known);

  // The loop reads AllSchemas() and kSchemas with the same index, so unequal lengths must end the
  // test here.
  ASSERT_EQ(AllSchemas().size(), std::size(kSchemas));
  for (std::size_t i = 0; i < std::size(kSchemas); ++i) {
    const SchemaCase& c = kSchemas[i];
    SCOPED_TRACE(c.file);
    const SchemaDef* s = AllSchemas()[i];
    EXPECT_EQ(s->source, c.file);
    EXPECT_EQ(s->name, c.name);
    if (*c.objectId) {
      // Must end the test when it fails, since the next line reads element 0.
      ASSERT_FALSE(s->objectIds.empty());
      EXPECT_EQ(s->objectIds[0], c.objectId);  // the one written for new models
    } else {
      EXPECT_TRUE(s->objectIds.empty());
    }
    const Counts expected = CountDeclarations(std::filesystem::path(STEPEXPORT_SCHEMA_DIR) / c.file);
    // Keeps the comparison from passing on nothing: an unreadable long form counts zero entities,
    // which would equal an empty dictionary.
    EXPECT_GT(expected.entities, 200u);
    EXPECT_EQ(s->entities.size(), expected.entities);
    // The type table holds an entry of kind Entity for each entity beside the declared TYPEs, so
    // those are left out before comparing with the TYPE count; the last check then takes both
    // counts together.
    const auto namedTypes = std::count_if(s->types.begin(), s->types.end(),
                                          [](const TypeDef* t) { return t->kind != TypeKind::Entity; });
    EXPECT_EQ(static_cast<std::size_t>(namedTypes), expected.types);
    EXPECT_EQ(s->types.size(), expected.types + expected.entities);
  }
}

// Properties every dictionary must have, whatever the schema.
TEST(SdaiDictionary, TablesAreConsistent) {
  // The checks in this loop are ASSERTs, so the first broken entry ends the test; the two traces
  // name its schema and, for entities, the entity.
  for (const SchemaDef* s : AllSchemas()) {
    SCOPED_TRACE(s->source);
    for (std::size_t i = 0; i < s->types.size(); ++i) {
      const TypeDef* t = s->types[i];
      // The index stored in a type is its own position in the table.
      ASSERT_EQ(t->index, i);
      if (i > 0) {
        // Strictly ascending names prove two things at once: the table is sorted, and no name
        // occurs twice.
        ASSERT_LT(s->types[i - 1]->name, t->name);
      }
      ASSERT_EQ(s->FindType(t->name), t);
      if (t->kind == TypeKind::Entity) {
        // The entity and its type entry must point at each other, so that code may go from one to
        // the other and come back to the same object.
        ASSERT_EQ(t->entity->type, t);
      }
      if (t->kind == TypeKind::Select) {
        // Whatever a select lists directly it must accept, including items that are selects
        // themselves.
        for (const TypeDef* sel : t->selections) ASSERT_TRUE(t->SelectAccepts(sel)) << t->name << " " << sel->name;
      }
    }
    for (std::size_t i = 0; i < s->entities.size(); ++i) {
      const EntityDef* e = s->entities[i];
      SCOPED_TRACE(e->name);
      ASSERT_EQ(e->index, i);
      ASSERT_EQ(e->schema, s);
      if (i > 0) {
        ASSERT_LT(s->entities[i - 1]->name, e->name);
      }
      ASSERT_EQ(s->FindEntity(e->name), e);
      // Keyed by owner and name together: two supertypes may each bring an attribute called NAME,
      // but the same attribute inherited along two paths may be listed only once.
      std::set<std::pair<const EntityDef*, std::string_view>> seen;
      for (std::size_t a = 0; a < e->attributes.size(); ++a) {
        const AttrDef& attr = e->attributes[a];
        ASSERT_EQ(attr.index, a);
        // The owner is the entity itself or one of its ancestors. For an entity's own attributes
        // this needs IsKindOf to hold for the entity itself.
        ASSERT_TRUE(e->IsKindOf(attr.owner));
        ASSERT_TRUE(seen.emplace(attr.owner, attr.name).second) << "twice: " << attr.name;  // diamonds
        // Only the name of the found attribute is compared, not its address, because two owners
        // may bring attributes of the same name and the lookup returns a single one.
        ASSERT_NE(e->Attr(attr.name), nullptr);
        ASSERT_EQ(e->Attr(attr.name)->name, attr.name);
      }
      // A subtype holds every parameter of each supertype, derived where the supertype has it derived,
      // and the parameters of its first supertype lead its list.
      for (const EntityDef* sup : e->supertypes) {
        ASSERT_TRUE(e->IsKindOf(sup));
        // Rules out a cycle: an entity and its supertype can never each be a kind of the other.
        ASSERT_FALSE(sup->IsKindOf(e));
        for (const AttrDef& sa : sup->attributes) {
          auto it = std::find_if(e->attributes.begin(), e->attributes.end(),
                                 [&](const AttrDef& a) { return a.owner == sa.owner && a.name == sa.name; });
          ASSERT_NE(it, e->attributes.end()) << sa.name;
          // Goes one way only. A subtype may derive what its supertype leaves explicit, as
          // ORIENTED_EDGE does with EDGE_START, but what is derived above must stay derived below.
          ASSERT_TRUE(!sa.derived || it->derived) << sa.name;
        }
      }
      if (!e->supertypes.empty()) {
        const EntityDef* first = e->supertypes[0];
        // Keeps the index loop below within the subtype's list. That loop compares names only,
        // since a subtype may change the type or the derived flag of an inherited parameter.
        ASSERT_GE(e->attributes.size(), first->attributes.size());
        for (std::size_t a = 0; a < first->attributes.size(); ++a)
          ASSERT_EQ(e->attributes[a].name, first->attributes[a].name);
      }
    }
  }
}

TEST(SdaiDictionary, CartesianPointAndBSplineCurveWithKnotsInEveryStepSchema) {
  for (const char* file : kStepSchemas) {
    SCOPED_TRACE(file);
    const SchemaDef* s = BySource(file);
    ASSERT_NE(s, nullptr);

    const EntityDef* point = s->FindEntity("CARTESIAN_POINT");
    ASSERT_NE(point, nullptr);
    // Inherited parameters come before the entity's own: NAME belongs to REPRESENTATION_ITEM,
    // COORDINATES to the point, as the owner checks below confirm.
    EXPECT_EQ(Names(point->attributes), (std::vector<std::string>{"NAME", "COORDINATES"}));
    ASSERT_EQ(point->supertypes.size(), 1u);
    EXPECT_EQ(point->supertypes[0]->name, "POINT");
    EXPECT_TRUE(point->IsKindOf("GEOMETRIC_REPRESENTATION_ITEM"));
    // IsKindOf takes a name or a definition; both forms are tried here, on ancestors beyond the
    // direct supertype POINT.
    EXPECT_TRUE(point->IsKindOf(s->FindEntity("REPRESENTATION_ITEM")));
    EXPECT_FALSE(point->IsKindOf("CURVE"));
    EXPECT_EQ(point->attributes[0].owner, s->FindEntity("REPRESENTATION_ITEM"));
    EXPECT_EQ(point->attributes[1].owner, point);
    const TypeDef* coordinates = point->Attr("COORDINATES")->type;
    EXPECT_EQ(coordinates->kind, TypeKind::List);
    EXPECT_EQ(coordinates->lower, 1);
    EXPECT_EQ(coordinates->upper, 3);
    ASSERT_NE(coordinates->element, nullptr);
    EXPECT_EQ(coordinates->element->name, "LENGTH_MEASURE");
    EXPECT_EQ(coordinates->element->kind, TypeKind::Defined);
    // The element keeps its declared type LENGTH_MEASURE, of kind Defined; Resolved() goes on to
    // the base type underneath, here Real.
    EXPECT_EQ(coordinates->element->Resolved()->kind, TypeKind::Real);
    // Positions count from 0, so COORDINATES, the second parameter, is 1; an unknown name gives -1
    // rather than an error.
    EXPECT_EQ(point->AttrIndex("COORDINATES"), 1);
    EXPECT_EQ(point->AttrIndex("NO_SUCH"), -1);
    EXPECT_EQ(point->Attr("coordinates"), nullptr);  // attribute names are given upper case

    const EntityDef* curve = s->FindEntity("B_SPLINE_CURVE_WITH_KNOTS");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(Names(curve->attributes),
              (std::vector<std::string>{"NAME", "DEGREE", "CONTROL_POINTS_LIST", "CURVE_FORM", "CLOSED_CURVE",
                                        "SELF_INTERSECT", "KNOT_MULTIPLICITIES", "KNOTS", "KNOT_SPEC"}));
    EXPECT_EQ(curve->Attr("DEGREE")->owner->name, "B_SPLINE_CURVE");
    EXPECT_EQ(curve->Attr("KNOT_SPEC")->owner, curve);
    EXPECT_EQ(curve->Attr("KNOT_SPEC")->type->name, "KNOT_TYPE");
    EXPECT_EQ(curve->Attr("KNOT_SPEC")->type->kind, TypeKind::Enumeration);
    EXPECT_EQ(curve->Attr("CONTROL_POINTS_LIST")->type->lower, 2);
    // A reference to an entity is not a copy: the list element is the very TypeDef that belongs to
    // CARTESIAN_POINT, so comparing pointers is enough.
    EXPECT_EQ(curve->Attr("CONTROL_POINTS_LIST")->type->element, point->type);
    EXPECT_FALSE(curve->isAbstract);
    EXPECT_FALSE(s->FindEntity("B_SPLINE_CURVE")->isAbstract);
    EXPECT_TRUE(s->FindEntity("APPROVAL_ASSIGNMENT")->isAbstract);

    const TypeDef* form = s->FindType("B_SPLINE_CURVE_FORM");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->kind, TypeKind::Enumeration);
    EXPECT_EQ(Names(form->items), (std::vector<std::string>{"POLYLINE_FORM", "CIRCULAR_ARC", "ELLIPTIC_ARC",
                                                            "PARABOLIC_ARC", "HYPERBOLIC_ARC", "UNSPECIFIED"}));
    EXPECT_EQ(form->ItemIndex("ELLIPTIC_ARC"), 2);
    // Item lookup ignores case, unlike the attribute lookup above: "unspecified" finds the sixth
    // item, index 5.
    EXPECT_EQ(form->ItemIndex("unspecified"), 5);
    EXPECT_EQ(form->ItemIndex("LINE"), -1);
  }
}

TEST(SdaiDictionary, RedeclaredAttributesKeepTheirPosition) {
  const SchemaDef* ap214 = BySource("AP214E3_2010.exp");
  ASSERT_NE(ap214, nullptr);
  // DERIVE SELF\edge.edge_start/edge_end: the inherited parameters are written "*", also in a subtype.
  const EntityDef* edge = ap214->FindEntity("EDGE");
  for (const char* name : {"ORIENTED_EDGE", "SEAM_EDGE"}) {
    SCOPED_TRACE(name);
    const EntityDef* e = ap214->FindEntity(name);
    ASSERT_NE(e, nullptr);
    const std::vector<std::string> expected{"NAME", "EDGE_START", "EDGE_END", "EDGE_ELEMENT", "ORIENTATION"};
    const std::vector<std::string> names = Names(e->attributes);
    // Only the first five names are compared, because SEAM_EDGE adds a parameter of its own after
    // them. The size check keeps std::equal from reading past the end of the shorter list.
    ASSERT_GE(names.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), names.begin()));
    EXPECT_TRUE(e->Attr("EDGE_START")->derived);
    EXPECT_TRUE(e->Attr("EDGE_END")->derived);
    // Deriving an attribute in a subtype does not move it: EDGE remains the owner, and only the
    // derived flag differs.
    EXPECT_EQ(e->Attr("EDGE_START")->owner, edge);
    EXPECT_FALSE(e->Attr("EDGE_ELEMENT")->derived);
    EXPECT_FALSE(e->Attr("NAME")->derived);
  }
  // The subtype's own parameter comes after the inherited ones, derived ones included.
  EXPECT_EQ(Names(ap214->FindEntity("SEAM_EDGE")->attributes).back(), "PCURVE_REFERENCE");
  // Diamond: REPRESENTATION_ITEM comes through EDGE and through GEOMETRIC_REPRESENTATION_ITEM; NAME once.
  EXPECT_EQ(Names(ap214->FindEntity("EDGE_CURVE")->attributes),
            (std::vector<std::string>{"NAME", "EDGE_START", "EDGE_END", "EDGE_GEOMETRY", "SAME_SENSE"}));
  EXPECT_EQ(Names(ap214->FindEntity("FACE_SURFACE")->attributes),
            (std::vector<std::string>{"NAME", "BOUNDS", "FACE_GEOMETRY", "SAME_SENSE"}));
  // The derived flag belongs to each entity's own copy of the attribute. Marking it for
  // ORIENTED_EDGE must leave EDGE as it was, or a plain edge would lose its start vertex.
  EXPECT_FALSE(edge->Attr("EDGE_START")->derived);

  // An explicit SELF\representation.items narrows the type but adds no parameter.
  const SchemaDef* ap242 = BySource("ap242e1_mim_lf.exp");
  ASSERT_NE(ap242, nullptr);
  const EntityDef* model = ap242->FindEntity("DRAUGHTING_MODEL");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(Names(model->attributes), (std::vector<std::string>{"NAME", "ITEMS", "CONTEXT_OF_ITEMS"}));
  // The narrowed attribute keeps its place and its owner; only the element type of the set
  // changes.
  EXPECT_EQ(model->Attr("ITEMS")->owner->name, "REPRESENTATION");
  EXPECT_EQ(model->Attr("ITEMS")->type->kind, TypeKind::Set);
  EXPECT_EQ(model->Attr("ITEMS")->type->lower, 1);
  EXPECT_EQ(model->Attr("ITEMS")->type->element->name, "DRAUGHTING_MODEL_ITEM_SELECT");
  // The supertype must still have the wider element type, so the narrowing is kept in the
  // subtype's attribute and not written through to the inherited one.
  EXPECT_EQ(ap242->FindEntity("REPRESENTATION")->Attr("ITEMS")->type->element->name, "REPRESENTATION_ITEM");

  // Several supertypes: the first one's parameters, then the second one's.
  const EntityDef* external = ap242->FindEntity("EXTERNALLY_DEFINED_REPRESENTATION");
  ASSERT_NE(external, nullptr);
  EXPECT_EQ(Names(external->attributes),
            (std::vector<std::string>{"NAME", "ITEMS", "CONTEXT_OF_ITEMS", "ITEM_ID", "SOURCE"}));

  const SchemaDef* ifc4 = FindSchema("IFC4");
  ASSERT_NE(ifc4, nullptr);
  const EntityDef* siUnit = ifc4->FindEntity("IFCSIUNIT");
  ASSERT_NE(siUnit, nullptr);
  // DIMENSIONS comes from IFCNAMEDUNIT and is derived here, yet it still takes the first position;
  // without it the three others would each move up by one.
  EXPECT_EQ(Names(siUnit->attributes), (std::vector<std::string>{"DIMENSIONS", "UNITTYPE", "PREFIX", "NAME"}));
  EXPECT_TRUE(siUnit->Attr("DIMENSIONS")->derived);
  EXPECT_FALSE(ifc4->FindEntity("IFCNAMEDUNIT")->Attr("DIMENSIONS")->derived);
  EXPECT_TRUE(siUnit->Attr("PREFIX")->optional);
  EXPECT_FALSE(siUnit->Attr("NAME")->optional);
}

TEST(SdaiDictionary, IfcCartesianPoint) {
  for (const char* name : {"IFC2X3", "IFC4", "IFC4X3_ADD2"}) {
    SCOPED_TRACE(name);
    const SchemaDef* s = FindSchema(name);
    ASSERT_NE(s, nullptr);
    const EntityDef* point = s->FindEntity("IFCCARTESIANPOINT");
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(Names(point->attributes), std::vector<std::string>{"COORDINATES"});  // DERIVE Dim is no parameter
    const TypeDef* coordinates = point->attributes[0].type;
    EXPECT_EQ(coordinates->kind, TypeKind::List);
    EXPECT_EQ(coordinates->lower, 1);
    EXPECT_EQ(coordinates->upper, 3);
    // Pointer equality again: a named element type is the same object that FindType returns.
    EXPECT_EQ(coordinates->element, s->FindType("IFCLENGTHMEASURE"));
    EXPECT_TRUE(point->IsKindOf("IFCREPRESENTATIONITEM"));
    EXPECT_EQ(s->FindEntity("IfcCartesianPoint"), point);  // entity names are case-blind
    EXPECT_EQ(s->FindEntity("CARTESIAN_POINT"), nullptr);
  }
  const TypeDef* guid = FindSchema("IFC4")->FindType("IFCGLOBALLYUNIQUEID");
  ASSERT_NE(guid, nullptr);
  EXPECT_EQ(guid->kind, TypeKind::Defined);
  EXPECT_EQ(guid->element->kind, TypeKind::String);
  // For a string, upper holds the width, so 22 together with fixedWidth means exactly 22
  // characters.
  EXPECT_EQ(guid->element->upper, 22);
  EXPECT_TRUE(guid->element->fixedWidth);
}

TEST(SdaiDictionary, SelectsAcceptTheirItemsSubtypesAndNestedSelects) {
  const SchemaDef* s = BySource("ap242e1_mim_lf.exp");
  ASSERT_NE(s, nullptr);
  const TypeDef* placement = s->FindType("AXIS2_PLACEMENT");
  ASSERT_NE(placement, nullptr);
  ASSERT_EQ(placement->kind, TypeKind::Select);
  // Must hold before the two elements are read by index.
  ASSERT_EQ(placement->selections.size(), 2u);
  EXPECT_EQ(placement->selections[0]->name, "AXIS2_PLACEMENT_2D");
  EXPECT_EQ(placement->selections[1]->name, "AXIS2_PLACEMENT_3D");
  EXPECT_EQ(placement->selections[1]->entity, s->FindEntity("AXIS2_PLACEMENT_3D"));
  EXPECT_TRUE(placement->SelectAccepts(s->FindType("AXIS2_PLACEMENT_3D")));
  EXPECT_FALSE(placement->SelectAccepts(s->FindType("CARTESIAN_POINT")));
  // A null type is simply not accepted, so the result of a failed FindType can be passed in
  // directly.
  EXPECT_FALSE(placement->SelectAccepts(nullptr));

  const TypeDef* definition = s->FindType("CHARACTERIZED_DEFINITION");
  ASSERT_NE(definition, nullptr);
  // Three direct items, yet six names are accepted below, so at least three of them are reached
  // through a nested select or as a subtype.
  EXPECT_EQ(definition->selections.size(), 3u);
  for (const char* accepted : {"CHARACTERIZED_OBJECT", "CHARACTERIZED_PRODUCT_DEFINITION", "SHAPE_DEFINITION",
                               "PRODUCT_DEFINITION", "PRODUCT_DEFINITION_SHAPE", "SHAPE_ASPECT"})
    EXPECT_TRUE(definition->SelectAccepts(s->FindType(accepted))) << accepted;
  EXPECT_TRUE(definition->SelectAccepts(s->FindType("DATUM")));  // a subtype of SHAPE_ASPECT
  EXPECT_FALSE(definition->SelectAccepts(s->FindType("PRODUCT")));
  EXPECT_FALSE(definition->SelectAccepts(s->FindType("LABEL")));

  const TypeDef* unit = s->FindType("UNIT");
  ASSERT_NE(unit, nullptr);
  const EntityDef* lengthUnit = s->FindEntity("LENGTH_UNIT+NAMED_UNIT+SI_UNIT");
  ASSERT_NE(lengthUnit, nullptr);
  // A complex entity has a type entry too and is accepted through its parts: SI_UNIT and the other
  // two make it a unit.
  EXPECT_TRUE(unit->SelectAccepts(lengthUnit->type));
  EXPECT_TRUE(unit->SelectAccepts(s->FindType("SI_UNIT")));
  // Types are matched by identity and not by spelling, so a select never accepts a type of another
  // schema.
  EXPECT_FALSE(FindSchema("IFC4")->FindType("IFCUNIT")->SelectAccepts(s->FindType("SI_UNIT")));  // other schema
}

TEST(SdaiDictionary, ComplexEntities) {
  for (const char* file : {"AP214E3_2010.exp", "ap242e1_mim_lf.exp", "ap242e4_mim_lf.exp"}) {
    SCOPED_TRACE(file);
    const SchemaDef* s = BySource(file);
    ASSERT_NE(s, nullptr);
    const EntityDef* unit = s->FindEntity("LENGTH_UNIT+NAMED_UNIT+SI_UNIT");
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->isComplex);
    EXPECT_EQ(unit->name, "LENGTH_UNIT+NAMED_UNIT+SI_UNIT");
    EXPECT_EQ(unit->schema, s);
    // A complex definition is not part of the sorted entity table. Its index starts where that
    // table ends, so it cannot be mistaken for a table position.
    EXPECT_GE(unit->index, s->entities.size());
    ASSERT_EQ(unit->parts.size(), 3u);
    EXPECT_EQ(unit->parts[0], s->FindEntity("LENGTH_UNIT"));
    EXPECT_EQ(unit->parts[2], s->FindEntity("SI_UNIT"));
    // The parts serve as the supertypes, in the same order, which is why the IsKindOf checks below
    // hold for each part.
    EXPECT_TRUE(std::equal(unit->supertypes.begin(), unit->supertypes.end(), unit->parts.begin(), unit->parts.end()));
    // Parameters follow the order of the parts: LENGTH_UNIT brings none, NAMED_UNIT brings
    // DIMENSIONS, SI_UNIT brings PREFIX and NAME. DIMENSIONS appears once although SI_UNIT
    // inherits it.
    ASSERT_EQ(Names(unit->attributes), (std::vector<std::string>{"DIMENSIONS", "PREFIX", "NAME"}));
    EXPECT_EQ(unit->attributes[0].owner, s->FindEntity("NAMED_UNIT"));
    EXPECT_TRUE(unit->attributes[0].derived);  // SI_UNIT derives the dimensions
    EXPECT_EQ(unit->attributes[1].owner, s->FindEntity("SI_UNIT"));
    EXPECT_TRUE(unit->attributes[1].optional);
    EXPECT_EQ(unit->attributes[2].index, 2);
    EXPECT_EQ(unit->AttrIndex("NAME"), 2);
    for (const char* kind : {"LENGTH_UNIT", "NAMED_UNIT", "SI_UNIT"}) EXPECT_TRUE(unit->IsKindOf(kind)) << kind;
    EXPECT_FALSE(unit->IsKindOf("MASS_UNIT"));
    // The relation runs from the complex to its parts and not back.
    EXPECT_FALSE(s->FindEntity("SI_UNIT")->IsKindOf(unit));
    EXPECT_TRUE(unit->IsKindOf(unit));
    ASSERT_NE(unit->type, nullptr);
    EXPECT_EQ(unit->type->entity, unit);
    EXPECT_EQ(unit->type->kind, TypeKind::Entity);
    // Defined once: the same definition answers again, whatever the case.
    EXPECT_EQ(s->FindEntity("LENGTH_UNIT+NAMED_UNIT+SI_UNIT"), unit);
    EXPECT_EQ(s->FindEntity("length_unit+named_unit+si_unit"), unit);
    EXPECT_NE(s->FindEntity("NAMED_UNIT+PLANE_ANGLE_UNIT+SI_UNIT"), unit);

    for (const char* rejected : {"SI_UNIT+LENGTH_UNIT+NAMED_UNIT",     // not sorted
                                 "LENGTH_UNIT+SI_UNIT",                // NAMED_UNIT missing
                                 "LENGTH_UNIT+NAMED_UNIT+NO_SUCH_UNIT", // unknown part
                                 "LENGTH_UNIT+LENGTH_UNIT+NAMED_UNIT+SI_UNIT", "LENGTH_UNIT++NAMED_UNIT+SI_UNIT",
                                 "LENGTH_UNIT+NAMED_UNIT+SI_UNIT+", "+"})
      EXPECT_EQ(s->FindEntity(rejected), nullptr) << rejected;
  }

  // Threads defining the same complex at once all get the one definition.
  const SchemaDef* e3 = BySource("ap242e3_mim_lf.exp");
  // Neither this edition nor this combination has been asked for earlier in the test. The vector
  // has its full size before the threads start, so each thread writes to an element of its own
  // that does not move.
  std::vector<const EntityDef*> found(8);
  {
    // Each jthread joins in its destructor, so the inner block ends only when all eight results
    // are written; reading them after it needs no lock.
    std::vector<std::jthread> threads;
    for (auto& f : found) threads.emplace_back([&f, e3] { f = e3->FindEntity("MASS_UNIT+NAMED_UNIT+SI_UNIT"); });
  }
  // Checked separately, since eight null results would also be equal to each other.
  ASSERT_NE(found[0], nullptr);
  EXPECT_TRUE(std::all_of(found.begin(), found.end(), [&](const EntityDef* f) { return f == found[0]; }));

  // Two parts with a NAME and a DESCRIPTION: CHARACTERIZED_OBJECT's get the "_CO" suffix.
  const SchemaDef* s = BySource("ap242e2_mim_lf.exp");
  const EntityDef* aspect = s->FindEntity("CHARACTERIZED_OBJECT+SHAPE_ASPECT");
  ASSERT_NE(aspect, nullptr);
  // The suffix changes the names but not the order: the parts are sorted, so
  // CHARACTERIZED_OBJECT's two parameters come first and SHAPE_ASPECT keeps its plain names.
  EXPECT_EQ(Names(aspect->attributes), (std::vector<std::string>{"NAME_CO", "DESCRIPTION_CO", "NAME", "DESCRIPTION",
                                                                 "OF_SHAPE", "PRODUCT_DEFINITIONAL"}));
  EXPECT_EQ(aspect->Attr("NAME_CO")->owner, s->FindEntity("CHARACTERIZED_OBJECT"));
  EXPECT_EQ(aspect->Attr("NAME")->owner, s->FindEntity("SHAPE_ASPECT"));
  EXPECT_EQ(aspect->AttrIndex("DESCRIPTION_CO"), 1);
  // Without a clash the names stay.
  const EntityDef* plain = s->FindEntity("ADDRESS+CHARACTERIZED_OBJECT");
  ASSERT_NE(plain, nullptr);
  const std::size_t addressAttributes = s->FindEntity("ADDRESS")->attributes.size();
  // CHARACTERIZED_OBJECT adds two parameters after those of ADDRESS. The count is taken from the
  // dictionary and not written as a number, and it must hold before the two reads by index.
  ASSERT_EQ(plain->attributes.size(), addressAttributes + 2);
  EXPECT_EQ(plain->attributes[addressAttributes].name, "NAME");
  EXPECT_EQ(plain->attributes[addressAttributes + 1].name, "DESCRIPTION");
}

TEST(SdaiDictionary, FindSchemaByNameAndObjectIdentifier) {
  struct Case {
    std::string text;
    const char* source;  // null: no dictionary
  };
  const std::string ap242 = kAp242;
  // The name is matched without regard to case, and extra or missing blanks do not matter. An
  // object identifier selects exactly its edition: "442 3 1 4" gives the second edition's file,
  // while "442 9 1 4" gives null and does not fall back to another edition. The name must match as
  // a whole, so "IFC4X" finds neither IFC4 nor IFC4X1, and other text after the name makes the
  // lookup fail.
  const Case cases[] = {
      {ap242 + " { 1 0 10303 442 1 1 4 }", "ap242e1_mim_lf.exp"},
      {ap242 + " { 1 0 10303 442 3 1 4 }", "ap242e2_mim_lf.exp"},
      {"ap242_managed_model_based_3d_engineering_mim_lf {1 0 10303 442 4 1 4}", "ap242e3_mim_lf.exp"},
      {ap242 + "{ 1  0 10303 442 5 1 4 }", "ap242e4_mim_lf.exp"},
      {ap242, "ap242e4_mim_lf.exp"},  // the last edition
      {"  " + ap242 + "  ", "ap242e4_mim_lf.exp"},
      {ap242 + " { 1 0 10303 442 9 1 4 }", nullptr},
      {"AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }", "AP214E3_2010.exp"},
      {"AUTOMOTIVE_DESIGN { 1 0 10303 214 3 1 1 }", "AP214E3_2010.exp"},
      {"Automotive_Design", "AP214E3_2010.exp"},
      {"CONFIG_CONTROL_DESIGN", "ap203.exp"},
      {"config_control_design", "ap203.exp"},
      {"AP203_CONFIGURATION_CONTROLLED_3D_DESIGN_OF_MECHANICAL_PARTS_AND_ASSEMBLIES_MIM_LF { 1 0 10303 403 2 1 2 }",
       "ap203e2_mim_lf.exp"},
      {"IFC2X3", "IFC2X3_TC1.exp"},
      {"ifc4", "IFC4.exp"},
      {"IFC4X3_ADD2", "IFC4X3_ADD2.exp"},
      {"IFC4X", nullptr},
      {"IFC", nullptr},
      {"NO_SUCH_SCHEMA", nullptr},
      {"", nullptr},
      {"AUTOMOTIVE_DESIGN junk", nullptr},
  };
  for (const Case& c : cases) {
    const SchemaDef* s = FindSchema(c.text);
    if (!c.source) {
      EXPECT_EQ(s, nullptr) << c.text;
    } else {
      ASSERT_NE(s, nullptr) << c.text;
      EXPECT_EQ(s->source, c.source) << c.text;
    }
  }
  const SchemaDef* ap214 = FindSchema("AUTOMOTIVE_DESIGN");
  // The first identifier is the one written for new models; the second is only another way to find
  // the same dictionary, as one of the cases above does.
  ASSERT_EQ(ap214->objectIds.size(), 2u);
  EXPECT_EQ(ap214->objectIds[1], "{ 1 0 10303 214 3 1 1 }");
}

TEST(SdaiDictionary, UnknownNamesGiveNull) {
  const SchemaDef* ap203 = FindSchema("CONFIG_CONTROL_DESIGN");
  ASSERT_NE(ap203, nullptr);
  EXPECT_EQ(ap203->FindEntity("IFCWALL"), nullptr);
  EXPECT_EQ(ap203->FindEntity("TESSELLATED_FACE"), nullptr);  // newer than AP203
  EXPECT_EQ(ap203->FindEntity(""), nullptr);
  EXPECT_EQ(ap203->FindType("NO_SUCH_TYPE"), nullptr);
  EXPECT_EQ(ap203->FindType(""), nullptr);
  // The same name is found in a newer schema, so the null from AP203 above is not due to a
  // misspelling.
  EXPECT_NE(BySource("ap242e4_mim_lf.exp")->FindEntity("TESSELLATED_FACE"), nullptr);
  const EntityDef* product = ap203->FindEntity("PRODUCT");
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(product->Attr("NO_SUCH"), nullptr);
  EXPECT_EQ(product->Attr(""), nullptr);
  // The cast selects the overload that takes a definition; a null there gives false.
  EXPECT_FALSE(product->IsKindOf(static_cast<const EntityDef*>(nullptr)));
  EXPECT_FALSE(product->IsKindOf("NO_SUCH_ENTITY"));
  // Both schemas have a PRODUCT, but a definition is a kind of another only within its own schema.
  EXPECT_FALSE(product->IsKindOf(BySource("AP214E3_2010.exp")->FindEntity("PRODUCT")));  // other schema
}

}  // namespace

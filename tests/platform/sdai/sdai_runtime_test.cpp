// The SDAI run-time: models, checked puts, aggregates, selects, enumerations, extents.
#include <cmath>
#include <limits>

#include "QORStepTools.h"
#include "SdaiTestSupport.h"

namespace {

using namespace sdaitest;
using E = DXSdaiErrorEvent;

// Asking again for the session or for the repository "REPO" gives back the same objects, so
// neither call replaces what the fixture already holds.
TEST_F(SdaiTest, ModelsComeFromTheDictionaryOfTheirSchemaText) {
  EXPECT_EQ(DXSdaiSession::CurrentSession(), DXSdaiSession::CurrentSession());
  EXPECT_EQ(DXSdaiSession::CurrentSession()->OpenVolatileModelRepo("REPO"), repo_);
  EXPECT_EQ(model_->GetSchemaText(), kAP214);
  EXPECT_EQ(model_->Underlying_schema()->GetName(), "AUTOMOTIVE_DESIGN");

  struct Case {
    const char* given;
    const char* fileSchema;
  };
  // The given text is matched without regard to case, and the model reports the dictionary's
  // spelling instead of the caller's: "automotive_design" comes back in upper case with its
  // identifier appended.
  const Case cases[] = {
      {"AUTOMOTIVE_DESIGN", "AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }"},  // the first identifier
      {"automotive_design", "AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }"},
      {"CONFIG_CONTROL_DESIGN", "CONFIG_CONTROL_DESIGN"},                    // none to add
      {"IFC4", "IFC4"},
  };
  for (const Case& c : cases) {
    DXSdaiModel* m = NewModel(c.given);
    ASSERT_NE(m, nullptr) << c.given;
    EXPECT_EQ(m->GetSchemaText(), c.fileSchema);
  }

  // A schema that is not found gives null plus an event. In the second case the name is known but
  // the identifier { 1 2 3 } is not, so the name alone does not match once an identifier is given.
  EXPECT_EQ(NewModel("NO_SUCH_SCHEMA"), nullptr);
  ExpectError(E::sdaiSD_NDEF, "unknown schema");
  EXPECT_EQ(NewModel("AUTOMOTIVE_DESIGN { 1 2 3 }"), nullptr);
  ExpectError(E::sdaiSD_NDEF, "unknown edition");
}

TEST_F(SdaiTest, DeleteModelFreesItOnce) {
  DXSdaiModel* m = repo_->CreateModel("Temporary", kAP214, 0);
  // Fill the model first, so that deletion runs on a model with a thousand instances and not on an
  // empty one.
  for (int i = 0; i < 1000; ++i) Point(i, 0, 0, m);
  EXPECT_EQ(repo_->FindModel("Temporary"), m);
  EXPECT_EQ(repo_->DeleteModel(m), S_OK);
  EXPECT_EQ(repo_->FindModel("Temporary"), nullptr);
  // m is a stale pointer by now, so DeleteModel must recognise it by comparing it with the models
  // the repository still holds, without reading through it. A null pointer gets the same answer.
  EXPECT_EQ(repo_->DeleteModel(m), E_INVALIDARG);
  EXPECT_EQ(repo_->DeleteModel(nullptr), E_INVALIDARG);
}

TEST_F(SdaiTest, EventLoggingKeepsTheEvents) {
  DXSdaiSession* s = DXSdaiSession::CurrentSession();
  // The session is shared by the whole process, so its log may hold entries from earlier tests.
  // Without this call the count of one below would depend on test order.
  s->ClearEventLog();
  s->StartEventLogging();
  New("CARTESIAN_POINT")->PutAttr("NO_SUCH", sdaiINTEGER, 1);
  s->StopEventLogging();
  // The same failing put with logging stopped: it must add nothing, which leaves the one entry
  // from the put above.
  New("CARTESIAN_POINT")->PutAttr("NO_SUCH", sdaiINTEGER, 1);
  ASSERT_EQ(s->GetEventLog().size(), 1u);
  EXPECT_EQ(s->GetEventLog()[0].errorId, E::sdaiAT_NDEF);
  // Both puts failed on purpose, and no ExpectError call deals with their events, so the fixture's
  // list is emptied by hand.
  Events().clear();
}

TEST_F(SdaiTest, EntityDefinitionsByName) {
  // Every successful lookup of this name returns the same pointer, whatever the case or string
  // class, so definitions can be compared by address.
  DXSdaiEntityDefinition* point = model_->GetEntityDefinition("CARTESIAN_POINT");
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(model_->GetEntityDefinition("cartesian_point"), point);
  EXPECT_EQ(model_->GetEntityDefinition(QORUnicodeString("CARTESIAN_POINT")), point);
  EXPECT_EQ(model_->GetEntityDefinition("IFCCARTESIANPOINT"), nullptr);  // not in this schema; no event
  // A complex entity is named by its parts joined with plus signs in alphabetical order. The name
  // must be complete: NAMED_UNIT has to be listed even though LENGTH_UNIT and SI_UNIT are both
  // kinds of it.
  EXPECT_NE(model_->GetEntityDefinition("LENGTH_UNIT+NAMED_UNIT+SI_UNIT"), nullptr);
  EXPECT_EQ(model_->GetEntityDefinition("SI_UNIT+NAMED_UNIT+LENGTH_UNIT"), nullptr);  // parts unsorted
  EXPECT_EQ(model_->GetEntityDefinition("LENGTH_UNIT+SI_UNIT"), nullptr);             // NAMED_UNIT missing

  ASSERT_NE(point->AttrDefinition("COORDINATES"), nullptr);
  // Attribute positions count from 0. NAME, which a point inherits from REPRESENTATION_ITEM, comes
  // first.
  EXPECT_EQ(point->AttrDefinition("NAME")->GetPosition(), 0);
  EXPECT_EQ(point->AttrDefinition("RADIUS"), nullptr);

  // Both creation forms; instance numbers follow creation order.
  DXSdaiAppInstance* a = model_->CreateEntityInstance(point);
  DXSdaiAppInstance* b = point->CreateEntityInstance(model_);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetInstanceId(), 1u);
  EXPECT_EQ(b->GetId(), 2u);
  EXPECT_EQ(b->GetModel(), model_);
  EXPECT_EQ(model_->GetInstanceCount(), 2u);

  // The cast picks the overload that takes a definition, because a bare nullptr would fit the
  // overload that takes a name as well.
  EXPECT_EQ(model_->CreateEntityInstance(static_cast<const DXSdaiEntityDefinition*>(nullptr)), nullptr);
  ExpectError(E::sdaiED_NDEF, "null definition");
  EXPECT_EQ(model_->CreateEntityInstance("ACTION_ASSIGNMENT"), nullptr);
  ExpectError(E::sdaiED_NVLD, "abstract entity");
  // A definition belongs to the dictionary of one schema. The point definition is valid in itself,
  // but it comes from AUTOMOTIVE_DESIGN and the IFC4 model refuses it.
  DXSdaiModel* ifc = NewModel("IFC4");
  EXPECT_EQ(ifc->CreateEntityInstance(point), nullptr);
  ExpectError(E::sdaiED_NVLD, "entity of another schema");
  // The two creations refused by model_ left no partly made instance behind, so the count is still
  // that of a and b.
  EXPECT_EQ(model_->GetInstanceCount(), 2u);
}

// Puts of every kind read back through GetAttr.
TEST_F(SdaiTest, PutsOfEveryKindReadBack) {
  // p has to be created first: the VERTEX_GEOMETRY case below expects it to render as #1.
  DXSdaiAppInstance* p = Point(1, 2, 3);
  DXSdaiAppInstance* v = New("VERTEX_POINT");
  DXSdaiAppInstance* circle = New("CIRCLE");
  DXSdaiAppInstance* edge = New("ORIENTED_EDGE");
  DXSdaiAppInstance* curve = New("COMPOSITE_CURVE");
  DXSdaiAppInstance* offset = New("COORDINATED_UNIVERSAL_TIME_OFFSET");
  DXSdaiAppInstance* measure = New("LENGTH_MEASURE_WITH_UNIT");
  DXSdaiAttrDefinition* sense = offset->GetEntityDefinition()->AttrDefinition("SENSE");
  DXSdaiAttrDefinition* value = measure->GetEntityDefinition()->AttrDefinition("VALUE_COMPONENT");
  // A real in this select is ambiguous until its defined type is named, so the select value
  // carries both the number and LENGTH_MEASURE. The same value without the type is refused in the
  // test of wrong puts.
  DXSdaiSelectH length(value, 2.5);
  length.SetUnderlyingType(model_->Underlying_schema()->Type("LENGTH_MEASURE"));

  struct Case {
    DXSdaiAppInstance* inst;
    const char* attr;
    // The code states how the value is to be put and need not be the value's own C++ type: the int
    // 7 goes in under sdaiREAL.
    int code;
    DXSdaiPrimitiveH value;
    // The text follows STEP exchange notation: strings in quotes, enumeration items and truth
    // values between dots, instances as # and number, and $ for unset.
    std::string expected;
  };
  // The cases share instances, so a later put to the same attribute replaces the earlier one.
  // DXSdaiString("abc", 2) takes just the first two characters. The enumeration index counts from
  // 0, so 2 is the third item, BEHIND.
  const Case cases[] = {
      {p, "NAME", sdaiSTRING, DXSdaiString("Control Point"), "'Control Point'"},
      {p, "NAME", sdaiSTRING, DXSdaiString("abc", 2), "'ab'"},
      {p, "NAME", sdaiSTRING, QORUnicodeString("é"), "'é'"},
      {offset, "HOUR_OFFSET", sdaiINTEGER, -2, "-2"},
      {circle, "RADIUS", sdaiREAL, 2.5, "2.5"},
      {circle, "RADIUS", sdaiREAL, 7, "7"},  // an int put as a real
      {edge, "ORIENTATION", sdaiBOOLEAN, THEsdaiFALSE, ".F."},
      {edge, "ORIENTATION", sdaiBOOLEAN, DXSdaiBoolean(true), ".T."},
      {curve, "SELF_INTERSECT", sdaiLOGICAL, THEsdaiUNKNOWN, ".U."},
      {offset, "SENSE", sdaiENUMERATION, DXSdaiEnum(sense, 2), ".BEHIND."},
      {v, "VERTEX_GEOMETRY", sdaiINSTANCE, p, "#1"},
      {measure, "VALUE_COMPONENT", sdaiSELECT, length, "LENGTH_MEASURE(2.5)"},
      {offset, "MINUTE_OFFSET", sdaiINTEGER, DXSdaiPrimitiveH(), "$"},  // OPTIONAL: may be unset
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.inst->PutAttr(c.attr, c.code, c.value), S_OK) << c.attr;
    EXPECT_EQ(Render(c.inst->GetAttr(c.attr)), c.expected) << c.attr;
  }
  // The three puts to NAME left the other attribute of p as Point made it.
  EXPECT_EQ(Render(p->GetAttr("COORDINATES")), "(1,2,3)");
  EXPECT_TRUE(p->GetAttr("COORDINATES").GetAggregate());
  EXPECT_TRUE(measure->GetAttr("VALUE_COMPONENT").IsSelect());
  // A select is read in two steps: GetSelect returns the typed wrapper, and getValue the plain
  // value inside it.
  EXPECT_DOUBLE_EQ(measure->GetAttr("VALUE_COMPONENT").GetSelect().getValue().GetReal(), 2.5);

  // By definition and with the value's own code; the unit select takes an instance directly.
  DXSdaiAppInstance* unit = New("LENGTH_UNIT+NAMED_UNIT+SI_UNIT");
  EXPECT_EQ(measure->PutAttr(measure->GetEntityDefinition()->AttrDefinition("UNIT_COMPONENT"), unit), S_OK);
  // The expected number is read from the instance, so adding another creation above does not break
  // this line.
  EXPECT_EQ(Render(measure->GetAttr("UNIT_COMPONENT")), "#" + std::to_string(unit->GetId()));
  EXPECT_EQ(measure->GetAttr("UNIT_COMPONENT").GetInstance(), unit);
  // An attribute looked up on a supertype serves its subtypes' instances too.
  DXSdaiAttrDefinition* itemName = model_->GetEntityDefinition("REPRESENTATION_ITEM")->AttrDefinition("NAME");
  DXSdaiAppInstance* dir = New("DIRECTION");
  EXPECT_EQ(dir->PutAttr(itemName, sdaiSTRING, DXSdaiString("d")), S_OK);
  EXPECT_EQ(Render(dir->GetAttr("NAME")), "'d'");
  EXPECT_EQ(Render(dir->GetAttr(itemName)), "'d'");
  // The definition is valid and not null, but CARTESIAN_POINT neither is nor inherits from the
  // entity that declares it. The name of the attribute plays no part here.
  EXPECT_EQ(p->PutAttr(measure->GetEntityDefinition()->AttrDefinition("UNIT_COMPONENT"), unit), E_INVALIDARG);
  ExpectError(E::sdaiAT_NDEF, "attribute of an unrelated entity");
  EXPECT_TRUE(v->TestAttr("VERTEX_GEOMETRY"));
  // An attribute that was never put reads as a value of type sdaiUNSET, and TestAttr tells the two
  // states apart without reading the value.
  EXPECT_FALSE(v->TestAttr("NAME"));
  EXPECT_EQ(v->GetAttr("NAME").GetType(), sdaiUNSET);
}

// Each wrong put raises the error event and leaves the instance as it was.
TEST_F(SdaiTest, WrongPutsRaiseTheErrorAndChangeNothing) {
  // The second model uses the same schema, so the foreign point has the right entity type and can
  // be refused for its model alone.
  DXSdaiModel* other = NewModel(kAP214);
  DXSdaiAppInstance* p = Point(1, 2, 3);
  DXSdaiAppInstance* foreign = Point(0, 0, 0, other);
  DXSdaiAppInstance* dir = New("DIRECTION");
  DXSdaiAppInstance* v = New("VERTEX_POINT");
  DXSdaiAppInstance* circle = New("CIRCLE");
  DXSdaiAppInstance* edge = New("ORIENTED_EDGE");
  DXSdaiAppInstance* offset = New("COORDINATED_UNIVERSAL_TIME_OFFSET");
  DXSdaiAppInstance* measure = New("LENGTH_MEASURE_WITH_UNIT");
  DXSdaiAppInstance* unit = New("LENGTH_UNIT+NAMED_UNIT+SI_UNIT");
  DXSdaiAppInstance* knots = New("B_SPLINE_CURVE_WITH_KNOTS");
  DXSdaiAttrDefinition* sense = offset->GetEntityDefinition()->AttrDefinition("SENSE");
  DXSdaiAttrDefinition* value = measure->GetEntityDefinition()->AttrDefinition("VALUE_COMPONENT");
  // KNOT_SPEC has a different enumeration type. Its index 0 would be in range for SENSE too, so
  // that case can fail on the type alone.
  DXSdaiAttrDefinition* knotSpec = knots->GetEntityDefinition()->AttrDefinition("KNOT_SPEC");
  // Give the attributes valid values before the wrong puts. A failed put that cleared or overwrote
  // one of them then shows up when the instance is compared with its earlier text.
  ASSERT_EQ(v->PutAttr("VERTEX_GEOMETRY", sdaiINSTANCE, p), S_OK);
  ASSERT_EQ(circle->PutAttr("RADIUS", sdaiREAL, 1.0), S_OK);
  ASSERT_EQ(edge->PutAttr("ORIENTATION", sdaiBOOLEAN, THEsdaiTRUE), S_OK);
  ASSERT_EQ(offset->PutAttr("SENSE", sdaiENUMERATION, DXSdaiEnum(sense, 0)), S_OK);
  ASSERT_EQ(measure->PutAttr("UNIT_COMPONENT", sdaiINSTANCE, unit), S_OK);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();

  struct Case {
    const char* what;
    DXSdaiAppInstance* inst;
    const char* attr;  // null: a null attribute definition
    int code;
    DXSdaiPrimitiveH value;
    int error;
  };
  // The expected event tells which check refused the put: AT for the attribute, VT for a kind of
  // value that cannot go in, VA for a fitting kind with a bad value, EI for an instance. So
  // UNKNOWN gives VA, because a logical code is acceptable for a BOOLEAN but this value is not.
  // SENSE has three items, so its indexes run from 0 to 2 and both 3 and -1 are out of range.
  const Case cases[] = {
      {"entity of the wrong type", v, "VERTEX_GEOMETRY", sdaiINSTANCE, dir, E::sdaiEI_NVLD},
      {"instance of another model", v, "VERTEX_GEOMETRY", sdaiINSTANCE, foreign, E::sdaiEI_NVLD},
      {"string into a REAL", circle, "RADIUS", sdaiSTRING, DXSdaiString("2"), E::sdaiVT_NVLD},
      {"NaN", circle, "RADIUS", sdaiREAL, nan, E::sdaiVA_NVLD},
      {"infinity", circle, "RADIUS", sdaiREAL, -inf, E::sdaiVA_NVLD},
      {"code that does not match", circle, "RADIUS", sdaiINTEGER, 2.5, E::sdaiVT_NVLD},
      {"binary code", circle, "RADIUS", sdaiBINARY, 2.5, E::sdaiVT_NVLD},
      {"UNKNOWN into a BOOLEAN", edge, "ORIENTATION", sdaiLOGICAL, THEsdaiUNKNOWN, E::sdaiVA_NVLD},
      {"enumeration index out of range", offset, "SENSE", sdaiENUMERATION, DXSdaiEnum(sense, 3), E::sdaiVA_NVLD},
      {"negative enumeration index", offset, "SENSE", sdaiENUMERATION, DXSdaiEnum(sense, -1), E::sdaiVA_NVLD},
      {"enumeration of another type", offset, "SENSE", sdaiENUMERATION, DXSdaiEnum(knotSpec, 0), E::sdaiVT_NVLD},
      {"select value not in the select", measure, "UNIT_COMPONENT", sdaiINSTANCE, p, E::sdaiEI_NVLD},
      {"select real without its type", measure, "VALUE_COMPONENT", sdaiSELECT, DXSdaiSelectH(value, 2.5),
       E::sdaiVT_NVLD},
      {"attribute the entity lacks", circle, "COORDINATES", sdaiREAL, 1.0, E::sdaiAT_NDEF},
      {"null attribute definition", circle, nullptr, sdaiREAL, 1.0, E::sdaiAT_NDEF},
      {"mandatory attribute unset", v, "VERTEX_GEOMETRY", sdaiINSTANCE, static_cast<DXSdaiAppInstance*>(nullptr),
       E::sdaiVA_NSET},
      {"derived attribute", unit, "DIMENSIONS", sdaiINSTANCE, p, E::sdaiAT_NVLD},
      {"aggregate into an entity attribute", v, "VERTEX_GEOMETRY", sdaiAGGR,
       dir->CreateAggrInstance("DIRECTION_RATIOS"), E::sdaiVT_NVLD},
  };

  for (const Case& c : cases) {
    // Take the text anew for each case, since several cases use the same instance.
    const std::string before = RenderAll(c.inst);
    // The null case needs the overload that takes a definition. Passing the null attr directly
    // would call the overload that takes a name.
    const HRESULT hr = c.attr ? c.inst->PutAttr(c.attr, c.code, c.value)
                              : c.inst->PutAttr(static_cast<const DXSdaiAttrDefinition*>(nullptr), c.code, c.value);
    EXPECT_TRUE(FAILED(hr)) << c.what;
    ExpectError(c.error, c.what);
    EXPECT_EQ(RenderAll(c.inst), before) << c.what;
  }

  // Members of the wrong kind, past the upper bound or not finite leave the aggregate as it was.
  DXSdaiAggrInstance* coords = p->GetAttr("COORDINATES").GetAggregate();
  struct Member {
    const char* what;
    DXSdaiPrimitiveH value;
    int error;
  };
  const Member members[] = {
      {"string member", DXSdaiString("x"), E::sdaiVT_NVLD},
      {"instance member", p, E::sdaiVT_NVLD},
      {"NaN member", nan, E::sdaiVA_NVLD},
  };
  // This list starts empty, so the upper bound cannot be what refuses a member. It is reused for
  // each case, and its count must stay 0 throughout.
  DXSdaiAggrInstance* open = New("DIRECTION")->CreateAggrInstance("DIRECTION_RATIOS");
  for (const Member& m : members) {
    EXPECT_EQ(open->AddMember(m.value), E_FAIL) << m.what;
    ExpectError(m.error, m.what);
    EXPECT_EQ(open->GetMemberCount(), 0) << m.what;
  }
  EXPECT_EQ(open->AddMember(inf), E_FAIL);
  ExpectError(E::sdaiVA_NVLD, "infinite member");
  // 4.0 is a valid member in itself. It is refused because the list already holds its three
  // coordinates.
  EXPECT_EQ(coords->AddMember(4.0), E_FAIL);
  ExpectError(E::sdaiVA_NVLD, "fourth coordinate of LIST [1:3]");
  EXPECT_EQ(Render(p->GetAttr("COORDINATES")), "(1,2,3)");
  // An inner aggregate can be made only where the members are aggregates themselves. The same
  // event answers a request for an aggregate on an attribute that does not hold one.
  EXPECT_EQ(coords->CreateAggrInstance(), nullptr);
  ExpectError(E::sdaiAI_NVLD, "inner aggregate of a list of reals");
  EXPECT_EQ(circle->CreateAggrInstance("RADIUS"), nullptr);
  ExpectError(E::sdaiAI_NVLD, "aggregate of a REAL attribute");
}

TEST_F(SdaiTest, NestedAggregatesOfAB_SplineSurface) {
  DXSdaiAppInstance* s = New("B_SPLINE_SURFACE_WITH_KNOTS");
  // The new aggregate becomes the attribute's value at once, so the rows added below go straight
  // into the surface without a further put.
  DXSdaiAggrInstance* rows = s->CreateAggrInstance("CONTROL_POINTS_LIST");
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(s->GetAttr("CONTROL_POINTS_LIST").GetAggregate(), rows);  // already the value
  DXSdaiIterInstance it(rows);
  for (int u = 0; u < 3; ++u) {
    // This call both adds the row and moves the iterator onto it. The iterator starts at 0, before
    // the first member, so the first row leaves it at 1, the second at 2 and the third at 3.
    DXSdaiAggrInstance* row = rows->CreateAggrInstance(it);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(it.Position(), u + 1);
    EXPECT_EQ(it.GetCurrentValue().GetAggregate(), row);
    for (int v = 0; v < 2; ++v) EXPECT_EQ(row->AddMember(Point(u, v, 0)), S_OK);
  }
  // Putting the aggregate the attribute already holds must succeed and keep its contents. The
  // surface is #1 and the six points follow as #2 to #7, two to a row.
  EXPECT_EQ(s->PutAttr("CONTROL_POINTS_LIST", sdaiAGGR, rows), S_OK);
  EXPECT_EQ(Render(s->GetAttr("CONTROL_POINTS_LIST")), "((#2,#3),(#4,#5),(#6,#7))");
  // An inner row checks its members against the inner type from the schema, so a real is refused
  // there just as in a plain list.
  EXPECT_EQ(rows->GetMember(2).GetAggregate()->AddMember(2.5), E_FAIL);
  ExpectError(E::sdaiVT_NVLD, "real among control points");

  // A row of points does not fit a list of reals.
  DXSdaiAggrInstance* ratios = New("DIRECTION")->CreateAggrInstance("DIRECTION_RATIOS");
  EXPECT_EQ(New("CARTESIAN_POINT")->PutAttr("COORDINATES", sdaiAGGR, rows->GetMember(1).GetAggregate()), E_FAIL);
  ExpectError(E::sdaiAI_NVLD, "list of points as coordinates");
  // A list of reals fits another list of the same reals.
  ratios->AddMember(1.0);
  EXPECT_EQ(New("DIRECTION")->PutAttr("DIRECTION_RATIOS", sdaiAGGR, ratios), S_OK);
}

// With n members an iterator has n + 2 positions: 0 before the first, 1 to n on a member, and n +
// 1 past the last. Here n is 3, so the positions run from 0 to 4.
TEST_F(SdaiTest, IteratorPositions) {
  DXSdaiAggrInstance* c = Point(10, 20, 30)->GetAttr("COORDINATES").GetAggregate();
  DXSdaiIterInstance it(c);
  EXPECT_EQ(it.Position(), 0);
  EXPECT_FALSE(it.TestPosition());
  std::vector<double> forward;
  while (it.Next()) forward.push_back(it.GetCurrentValue().GetReal());
  EXPECT_EQ(forward, (std::vector<double>{10, 20, 30}));
  // The Next that ended the loop returned false but still moved from 3 to 4. Further calls stay
  // there, so the position cannot run away.
  EXPECT_EQ(it.Position(), 4);
  EXPECT_FALSE(it.Next());
  EXPECT_EQ(it.Position(), 4);
  // End stands past the last member and not on it, which is why one Previous is needed to reach 30
  // at position 3.
  it.End();
  ASSERT_TRUE(it.Previous());
  EXPECT_EQ(it.GetCurrentValue().GetReal(), 30);
  EXPECT_EQ(it.Position(), 3);
  EXPECT_TRUE(it.TestPosition());
  it.Beginning();
  EXPECT_FALSE(it.Previous());
  // Between members the iterator gives an unset value, so a caller can tell it from a real one by
  // its type.
  EXPECT_EQ(it.GetCurrentValue().GetType(), sdaiUNSET);
  // An iterator without an aggregate acts like one over an empty aggregate: Next just returns
  // false.
  DXSdaiIterInstance none;
  EXPECT_FALSE(none.Next());
}

TEST_F(SdaiTest, SetsSkipDuplicateInstancesWhileTheCheckIsOn) {
  // The check is one static switch for all aggregates, so this test depends on no earlier one
  // having left it off.
  ASSERT_TRUE(DXSdaiAggrInstance::IsDuplicateCheckEnabled());
  DXSdaiAggrInstance* faces = New("CLOSED_SHELL")->CreateAggrInstance("CFS_FACES");
  std::vector<DXSdaiAppInstance*> f;
  for (int i = 0; i < 100; ++i) f.push_back(New("ADVANCED_FACE"));
  // Past the size where the scan gives way to the index, too.
  for (int round = 0; round < 2; ++round)
    for (DXSdaiAppInstance* face : f) EXPECT_EQ(faces->AddMember(face), round == 0 ? S_OK : S_FALSE);
  // The second round offered the same 100 faces again. S_FALSE still counts as success under
  // SUCCEEDED, so a caller has to compare with S_OK to know that a member was really added.
  EXPECT_EQ(faces->GetMemberCount(), 100);

  // The switch stays off until the enabling call below. Use no ASSERT in between: a failing one
  // would return from the test and leave the check off for the tests after it.
  DXSdaiAggrInstance::DXSdaiDisableDuplicateCheck();
  EXPECT_EQ(faces->AddMember(f[0]), S_OK);
  // The large set covers duplicates once the index is in use, and this small one covers the scan.
  DXSdaiAggrInstance* small = New("CLOSED_SHELL")->CreateAggrInstance("CFS_FACES");
  small->AddMember(f[0]);
  small->AddMember(f[0]);
  DXSdaiAggrInstance::DXSdaiEnableDuplicateCheck();
  EXPECT_EQ(faces->GetMemberCount(), 101);
  EXPECT_EQ(small->GetMemberCount(), 2);
  // Turning the check on again does not remove the duplicates already stored, but it does find
  // them: a third copy is refused.
  EXPECT_EQ(small->AddMember(f[0]), S_FALSE);
  // Lists keep duplicates.
  DXSdaiAggrInstance* list = New("COMPOSITE_CURVE")->CreateAggrInstance("SEGMENTS");
  DXSdaiAppInstance* segment = New("COMPOSITE_CURVE_SEGMENT");
  EXPECT_EQ(list->AddMember(segment), S_OK);
  EXPECT_EQ(list->AddMember(segment), S_OK);
  EXPECT_EQ(list->GetMemberCount(), 2);
}

// Two ways of counting meet here. DXSdaiEnum holds an index from 0, while the enumeration type
// numbers its items from 1 and keeps 0 for "not found". BEHIND is position 3 in the type and index
// 2 in the value, so converting takes one off or adds one.
TEST_F(SdaiTest, EnumerationsByIndexAndByNameAgree) {
  DXSdaiAttrDefinition* sense =
      model_->GetEntityDefinition("COORDINATED_UNIVERSAL_TIME_OFFSET")->AttrDefinition("SENSE");
  DXSdaiEnumerationType* type = DXSdaiEnum(sense, 0).GetEnumType();
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetName(), "AHEAD_OR_BEHIND");
  ASSERT_EQ(type->GetItemCount(), 3);
  for (const char* item : {"AHEAD", "EXACT", "BEHIND"}) {
    const int position = type->GetIndex(item);
    ASSERT_GE(position, 1) << item;
    EXPECT_EQ(type->GetItemName(position), item);
    EXPECT_EQ(QORStepTools::GetSdaiEnum(item, sense), DXSdaiEnum(sense, position - 1)) << item;
  }
  EXPECT_EQ(type->GetIndex("SIDEWAYS"), 0);
  // With three items, 4 is just past the end and 0 is the "not found" answer. Both give an empty
  // name and no failure.
  EXPECT_EQ(type->GetItemName(4), "");
  EXPECT_EQ(type->GetItemName(0), "");

  // An enumeration read back knows its type and item, as unit finders read them.
  DXSdaiAppInstance* unit = New("LENGTH_UNIT+NAMED_UNIT+SI_UNIT");
  DXSdaiAttrDefinition* prefix = unit->GetEntityDefinition()->AttrDefinition("PREFIX");
  EXPECT_EQ(unit->PutAttr(prefix, sdaiENUMERATION, QORStepTools::GetSdaiEnum("MILLI", prefix)), S_OK);
  const DXSdaiEnum read = unit->GetAttr("PREFIX").GetEnum();
  ASSERT_NE(read.GetEnumType(), nullptr);
  // Add one to go from the value's index to the type's position. Without it the name would be that
  // of the item before MILLI.
  EXPECT_EQ(read.GetEnumType()->GetItemName(read.GetIndex() + 1), "MILLI");

  // An unknown item name still yields an enumeration object, one that IsValid rejects. A caller
  // that does not test it gets the error later, from the put.
  const DXSdaiEnum bad = QORStepTools::GetSdaiEnum("NO_SUCH_ITEM", sense);
  EXPECT_FALSE(bad.IsValid());
  EXPECT_EQ(New("COORDINATED_UNIVERSAL_TIME_OFFSET")->PutAttr(sense, sdaiENUMERATION, bad), E_FAIL);
  ExpectError(E::sdaiVA_NVLD, "item the type lacks");
  EXPECT_EQ(QORStepTools::GetSdaiEnum("AHEAD", nullptr).GetEnumType(), nullptr);
}

TEST_F(SdaiTest, SelectsReachedThroughNamedTypes) {
  DXSdaiSchema* schema = model_->Underlying_schema();
  DXSdaiNamedType* lengthMeasure = schema->Type("LENGTH_MEASURE");
  ASSERT_NE(lengthMeasure, nullptr);
  EXPECT_EQ(lengthMeasure->Domain()->GetKind(), sdai::dict::TypeKind::Real);
  EXPECT_EQ(schema->Type("NO_SUCH_TYPE"), nullptr);

  // Members of a SET OF TRIMMING_SELECT made from the select type itself.
  DXSdaiSelectType* trimming = schema->Type("TRIMMING_SELECT")->Domain()->AsSelectType();
  ASSERT_NE(trimming, nullptr);
  DXSdaiAppInstance* curve = New("TRIMMED_CURVE");
  DXSdaiAggrInstance* trim = curve->CreateAggrInstance("TRIM_1");
  DXSdaiSelectH* parameter = trimming->CreateSelect();
  parameter->SetUnderlyingType(schema->Type("PARAMETER_VALUE"));
  parameter->set(0.5);
  EXPECT_EQ(trim->AddMember(*parameter), S_OK);
  // CreateSelect hands the object to the caller, who deletes it. The list is rendered after both
  // deletes and still shows both members, so AddMember does not depend on the select staying
  // alive.
  delete parameter;
  DXSdaiSelectH* point = trimming->CreateSelect();
  // An instance needs no type name in a select, so it renders as plain #2, while the real carries
  // PARAMETER_VALUE around it.
  point->set(Point(1, 0, 0));
  EXPECT_EQ(trim->AddMember(*point), S_OK);
  delete point;
  EXPECT_EQ(Render(curve->GetAttr("TRIM_1")), "(PARAMETER_VALUE(0.5),#2)");

  // A select value under a type the select lacks, or of the wrong kind for its type.
  DXSdaiAppInstance* measure = New("LENGTH_MEASURE_WITH_UNIT");
  DXSdaiAttrDefinition* value = measure->GetEntityDefinition()->AttrDefinition("VALUE_COMPONENT");
  DXSdaiSelectH wrong(value, 2.5);
  wrong.SetUnderlyingType(schema->Type("PARAMETER_VALUE"));
  EXPECT_EQ(measure->PutAttr(value, sdaiSELECT, wrong), S_OK);  // PARAMETER_VALUE is a MEASURE_VALUE
  // This type exists in the schema but is not among those of the select, so it is refused whatever
  // the value is.
  wrong.SetUnderlyingType(schema->Type("AHEAD_OR_BEHIND"));
  EXPECT_EQ(measure->PutAttr(value, sdaiSELECT, wrong), E_FAIL);
  ExpectError(E::sdaiVT_NVLD, "type not in the select");
  // The reverse case: LENGTH_MEASURE is in the select, but its domain is REAL and the value is a
  // string.
  DXSdaiSelectH text(value, DXSdaiString("long"));
  text.SetUnderlyingType(lengthMeasure);
  EXPECT_EQ(measure->PutAttr(value, sdaiSELECT, text), E_FAIL);
  ExpectError(E::sdaiVT_NVLD, "string as a LENGTH_MEASURE");
  // Both refused puts left the last good value in place.
  EXPECT_EQ(Render(measure->GetAttr(value)), "PARAMETER_VALUE(2.5)");
  // A string has one type in MEASURE_VALUE: DESCRIPTIVE_MEASURE, found without being named.
  EXPECT_EQ(measure->PutAttr(value, sdaiSELECT, DXSdaiSelectH(value, DXSdaiString("long"))), S_OK);
  EXPECT_EQ(Render(measure->GetAttr(value)), "DESCRIPTIVE_MEASURE('long')");
}

TEST_F(SdaiTest, FreeSetOfInstancesInsideASelect) {
  DXSdaiModel* m = NewModel(kAP242);
  ASSERT_NE(m, nullptr);
  DXSdaiAppInstance* usage = New("ITEM_IDENTIFIED_REPRESENTATION_USAGE", m);
  DXSdaiAttrDefinition* item = usage->GetEntityDefinition()->AttrDefinition("IDENTIFIED_ITEM");
  // A free aggregate comes from the model and belongs to no attribute yet, so the caller states
  // its kind and bounds. The upper bound is the largest 32-bit signed integer.
  DXSdaiAggrInstance* set = m->CreateAggrInstance(sdai::dict::TypeKind::Set, 0, 2147483647);
  ASSERT_NE(set, nullptr);
  DXSdaiAppInstance* a = Point(0, 0, 0, m);
  EXPECT_EQ(set->AddMember(a), S_OK);
  DXSdaiSelectH select(item, set);
  select.SetUnderlyingType(m->Underlying_schema()->Type("SET_REPRESENTATION_ITEM"));
  EXPECT_EQ(usage->PutAttr(item, sdaiSELECT, select), S_OK);
  // The set now has the defined type's members: items are checked when added.
  EXPECT_EQ(set->AddMember(Point(1, 0, 0, m)), S_OK);
  EXPECT_EQ(set->AddMember(New("PRODUCT", m)), E_FAIL);
  ExpectError(E::sdaiEI_NVLD, "a product among representation items");
  // The outer parentheses belong to the type name and the inner ones to the set. The refused
  // product took a number of its own but is not among the members.
  EXPECT_EQ(Render(usage->GetAttr(item)), "SET_REPRESENTATION_ITEM((#2,#3))");
  // The helper looks through the select and returns the very set that was put, not a copy.
  EXPECT_EQ(QORDXSdaiHelper::Instance::GetAggregate(usage, "IDENTIFIED_ITEM"), set);

  // An aggregate of a named type checks its members from the start.
  DXSdaiAggrInstance* typed = m->CreateAggrInstance(m->Underlying_schema()->Type("SET_REPRESENTATION_ITEM"));
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->AddMember(a), S_OK);
  EXPECT_EQ(typed->AddMember(New("PRODUCT", m)), E_FAIL);
  ExpectError(E::sdaiEI_NVLD, "a product in a SET_REPRESENTATION_ITEM");
  // The named type must have an aggregate as its domain. LENGTH_MEASURE is a plain REAL and gives
  // null with an event.
  EXPECT_EQ(m->CreateAggrInstance(m->Underlying_schema()->Type("LENGTH_MEASURE")), nullptr);
  ExpectError(E::sdaiAI_NVLD, "aggregate of a REAL type");

  // Without the type named, the kind of the free aggregate picks the one type of the select.
  DXSdaiAppInstance* second = New("ITEM_IDENTIFIED_REPRESENTATION_USAGE", m);
  // Kind List leads to LIST_REPRESENTATION_ITEM even though the list is empty, so its members play
  // no part in the choice. A bag finds no type that matches.
  EXPECT_EQ(second->PutAttr(item, sdaiAGGR, m->CreateAggrInstance(sdai::dict::TypeKind::List, 0, 10)), S_OK);
  EXPECT_EQ(Render(second->GetAttr(item)), "LIST_REPRESENTATION_ITEM(())");
  EXPECT_EQ(second->PutAttr(item, sdaiAGGR, m->CreateAggrInstance(sdai::dict::TypeKind::Bag, 0, 10)), E_FAIL);
  ExpectError(E::sdaiVT_NVLD, "a bag the select has no type for");
}

TEST_F(SdaiTest, HelperGetAggregate) {
  DXSdaiAppInstance* p = Point(1, 2, 3);
  EXPECT_EQ(QORDXSdaiHelper::Instance::GetAggregate(p, "COORDINATES"), p->GetAttr("COORDINATES").GetAggregate());
  EXPECT_NE(QORDXSdaiHelper::Instance::GetAggregate(p, "COORDINATES"), nullptr);
  // None of these raises an event.
  EXPECT_EQ(QORDXSdaiHelper::Instance::GetAggregate(p, "NAME"), nullptr);
  EXPECT_EQ(QORDXSdaiHelper::Instance::GetAggregate(p, "POSITION_COORDS"), nullptr);
  EXPECT_EQ(QORDXSdaiHelper::Instance::GetAggregate(nullptr, "COORDINATES"), nullptr);
  EXPECT_EQ(QORDXSdaiHelper::Instance::GetAggregate(New("CARTESIAN_POINT"), "COORDINATES"), nullptr);
}

TEST_F(SdaiTest, ComplexInstancesAndKindTests) {
  DXSdaiAppInstance* unit = New("LENGTH_UNIT+NAMED_UNIT+SI_UNIT");
  // Attributes of the parts are looked up on the complex definition itself, by name alone.
  DXSdaiAttrDefinition* name = unit->GetEntityDefinition()->AttrDefinition("NAME");
  EXPECT_EQ(unit->PutAttr(name, sdaiENUMERATION, QORStepTools::GetSdaiEnum("METRE", name)), S_OK);
  EXPECT_EQ(unit->GetEntityName(), "LENGTH_UNIT+NAMED_UNIT+SI_UNIT");
  EXPECT_TRUE(unit->GetEntityDefinition()->IsComplex());
  struct Kind {
    const char* entity;
    bool is;
  };
  // A complex instance is a kind of each of its parts and of its full name, in either case. An
  // unknown entity name is simply answered with false.
  for (const Kind k : {Kind{"LENGTH_UNIT", true}, Kind{"NAMED_UNIT", true}, Kind{"SI_UNIT", true},
                       Kind{"length_unit", true}, Kind{"LENGTH_UNIT+NAMED_UNIT+SI_UNIT", true},
                       Kind{"MASS_UNIT", false}, Kind{"CARTESIAN_POINT", false}, Kind{"NO_SUCH", false}})
    EXPECT_EQ(unit->IsKindOf(k.entity), k.is) << k.entity;
  DXSdaiAppInstance* p = Point(0, 0, 0);
  EXPECT_TRUE(p->IsKindOf("REPRESENTATION_ITEM"));
  // The test also accepts a definition and follows the supertypes upward from CARTESIAN_POINT.
  EXPECT_TRUE(p->IsKindOf(model_->GetEntityDefinition("POINT")));
  EXPECT_FALSE(p->IsKindOf("DIRECTION"));
  EXPECT_EQ(p->GetEntityName(), "CARTESIAN_POINT");
}

TEST_F(SdaiTest, ExtentsHoldSubtypesAndComplexInstancesInCreationOrder) {
  // The creation order fixes the numbers used below: si is #1, p is #2, length is #3 and angle is
  // #4. The extent of NAMED_UNIT takes #1 as a subtype and #3 and #4 as complex instances that
  // contain it.
  DXSdaiAppInstance* si = New("SI_UNIT");
  DXSdaiAppInstance* p = Point(0, 0, 0);
  DXSdaiAppInstance* length = New("LENGTH_UNIT+NAMED_UNIT+SI_UNIT");
  DXSdaiAppInstance* angle = New("NAMED_UNIT+PLANE_ANGLE_UNIT+SI_UNIT");
  DXSdaiAggrInstance* named = model_->GetEntityExtent("NAMED_UNIT");
  ASSERT_NE(named, nullptr);
  EXPECT_TRUE(named->IsExtent());
  EXPECT_EQ(Render(DXSdaiPrimitiveH(named)), "(#1,#3,#4)");
  EXPECT_EQ(Render(DXSdaiPrimitiveH(model_->GetEntityExtent("LENGTH_UNIT"))), "(#3)");
  EXPECT_EQ(Render(DXSdaiPrimitiveH(model_->GetEntityExtent("REPRESENTATION_ITEM"))), "(#2)");
  // An entity without instances still has an extent, an empty one. Null is kept for names the
  // schema does not know.
  EXPECT_EQ(model_->GetEntityExtent("PRODUCT")->GetMemberCount(), 0);
  EXPECT_EQ(model_->GetEntityExtent("NO_SUCH"), nullptr);

  // The extent follows later creations, also across many arena chunks.
  for (int i = 0; i < 20000; ++i) New("SI_UNIT");
  // The pointer was fetched before the loop and still counts the new units: the 3 from before plus
  // 20000.
  EXPECT_EQ(named->GetMemberCount(), 20003);
  DXSdaiIterInstance it(named);
  ASSERT_TRUE(it.Next());
  EXPECT_EQ(it.GetCurrentInstance(), si);
  ASSERT_TRUE(it.Next());
  EXPECT_EQ(it.GetCurrentInstance(), length);
  ASSERT_TRUE(it.Next());
  EXPECT_EQ(it.GetCurrentInstance(), angle);
  it.End();
  ASSERT_TRUE(it.Previous());
  // The last member is the newest instance of the model, so its number equals the instance count,
  // 20004 with the point included.
  EXPECT_EQ(it.GetCurrentInstance()->GetId(), model_->GetInstanceCount());
  EXPECT_EQ(model_->GetEntityExtent(model_->GetEntityDefinition("NAMED_UNIT")), named);

  // The event is about the aggregate, not the member: an extent lists what the model contains and
  // changes only through creation there. For the same reason it cannot become an attribute's
  // value.
  EXPECT_EQ(named->AddMember(p), E_FAIL);
  ExpectError(E::sdaiAI_NVLD, "extents are read-only");
  EXPECT_EQ(New("CLOSED_SHELL")->PutAttr("CFS_FACES", sdaiAGGR, named), E_FAIL);
  ExpectError(E::sdaiAI_NVLD, "an extent as a value");
}

}  // namespace

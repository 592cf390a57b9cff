// "The schema check" against the compiled dictionaries: a table of valid snippets that must give
// no message and of invalid ones that must give exactly the expected messages.
#include <gtest/gtest.h>

#include "StepCheck.h"

namespace stepcheck {
namespace {

constexpr const char* kAP214 = "AUTOMOTIVE_DESIGN { 1 0 10303 214 3 1 1 }";
constexpr const char* kIFC4 = "IFC4";

std::string Wrap(std::string_view data, std::string_view schema) {
  return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('test'),'2;1');\n"
         "FILE_NAME('t.stp','2024-05-06T07:08:09',('a'),('o'),'p','s','');\n"
         "FILE_SCHEMA(('" + std::string(schema) + "'));\nENDSEC;\nDATA;\n" + std::string(data) +
         "\nENDSEC;\nEND-ISO-10303-21;\n";
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& m : v) s += m + "\n";
  return s;
}

struct Case {
  const char* schema;
  std::string data;
  std::vector<std::string> messages;  // empty: valid
};

constexpr const char* kMillimetre = "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));";

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::vector<std::string> got = Check(ReadText(Wrap(c.data, c.schema)));
    EXPECT_EQ(got, c.messages) << c.data << "\ngot:\n" << Join(got);
  }
}

TEST(SchemaCheck, AcceptsValidInstances) {
  RunCases({
      {kAP214, "#1=CARTESIAN_POINT('',(0.,1.,2.));", {}},
      // Optional attribute left unset; references of the declared entity type.
      {kAP214, "#1=DIRECTION('',(0.,0.,1.));#2=CARTESIAN_POINT('',(0.,0.,0.));#3=AXIS2_PLACEMENT_3D('',#2,#1,$);", {}},
      // Derived supertype attribute in a complex instance; enumerations.
      {kAP214, kMillimetre, {}},
      // Typed parameter of a select; a reference accepted by a select through a subtype.
      {kAP214,
       "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));"
       "#2=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#1,'d','c');"
       "#3=CARTESIAN_POINT('',(0.));#4=PRESENTATION_LAYER_ASSIGNMENT('l','',(#3));",
       {}},
      // Attributes redeclared as derived in a simple instance; booleans.
      {kAP214,
       "#1=CARTESIAN_POINT('',(0.));#2=VERTEX_POINT('',#1);#3=DIRECTION('',(1.,0.));#4=VECTOR('',#3,1.);"
       "#5=LINE('',#1,#4);#6=EDGE_CURVE('',#2,#2,#5,.T.);#7=ORIENTED_EDGE('',*,*,#6,.F.);",
       {}},
      {kIFC4,
       "#1=IFCCARTESIANPOINT((0.,0.,0.));#2=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);"
       "#3=IFCPROPERTYSINGLEVALUE('p',$,IFCLABEL('x'),$);"
       "#4=IFCPROPERTYSINGLEVALUE('q',$,IFCLENGTHMEASURE(2.5),#2);",
       {}},
      // ARRAY [1:2] holds exactly two members; a LOGICAL may be unknown.
      {kIFC4, "#1=IFCMATERIALLAYERWITHOFFSETS($,10.,.U.,$,$,$,$,.AXIS1.,(1.,2.));", {}},
  });
}

TEST(SchemaCheck, ReportsInstanceFaults) {
  RunCases({
      {kAP214, "#1=CARTESIAN_POINT('',(0.,1.,2.),3.);", {"#1 CARTESIAN_POINT: 3 parameters, expected 2"}},
      {kAP214, "#1=cartesian_point('',(0.));", {"#1 cartesian_point: entity name cartesian_point not upper case"}},
      {kAP214, "#1=NO_SUCH_THING('');", {"#1 NO_SUCH_THING: entity NO_SUCH_THING not in schema AUTOMOTIVE_DESIGN"}},
      {kAP214, "#1=ACTION_ASSIGNMENT(#1);", {"#1 ACTION_ASSIGNMENT: abstract entity instantiated alone"}},
      {kAP214, "#1=CARTESIAN_POINT('',(0.));#1=CARTESIAN_POINT('',(1.));",
       {"#1 CARTESIAN_POINT: duplicate instance id"}},
      {kAP214, "#1=CARTESIAN_POINT($,(0.));", {"#1 CARTESIAN_POINT: NAME: $ for a mandatory attribute"}},
      {kAP214, "#1=CARTESIAN_POINT(*,(0.));", {"#1 CARTESIAN_POINT: NAME: * where the attribute is not derived"}},
      {kAP214, "#1=CARTESIAN_POINT(5,(0.));", {"#1 CARTESIAN_POINT: NAME: expected STRING, got integer 5"}},
      {kAP214, "#1=CARTESIAN_POINT(LABEL('x'),(0.));",
       {"#1 CARTESIAN_POINT: NAME: typed parameter LABEL where no select is expected"}},
      {kAP214, "#1=CARTESIAN_POINT('',(0,1.,2.));",
       {"#1 CARTESIAN_POINT: COORDINATES[1]: integer literal 0 for a REAL"}},
      {kAP214, "#1=CARTESIAN_POINT('',(0.,1.,2.,3.));",
       {"#1 CARTESIAN_POINT: COORDINATES: 4 members, expected 1 to 3"}},
      {kAP214, "#1=CARTESIAN_POINT('',());", {"#1 CARTESIAN_POINT: COORDINATES: 0 members, expected 1 to 3"}},
      {kAP214, "#1=CARTESIAN_POINT('',(0.,$));",
       {"#1 CARTESIAN_POINT: COORDINATES[2]: $ in an aggregate without optional members"}},
      {kAP214, "#1=CARTESIAN_POINT('',0.5);", {"#1 CARTESIAN_POINT: COORDINATES: expected LIST, got real 0.5"}},
      {kAP214, "#1=DIRECTION('',(1.,0.));#2=AXIS2_PLACEMENT_3D('',#1,$,$);",
       {"#2 AXIS2_PLACEMENT_3D: LOCATION: #1 DIRECTION is not a kind of CARTESIAN_POINT"}},
      {kAP214, "#2=AXIS2_PLACEMENT_3D('',#9,$,$);", {"#2 AXIS2_PLACEMENT_3D: LOCATION: reference #9 does not resolve"}},
      {kAP214, "#1=CARTESIAN_POINT('',(0.));#2=VERTEX_POINT('',#1);#3=VERTEX_LOOP('',#2);#4=FACE_BOUND('',#3,.U.);",
       {"#4 FACE_BOUND: ORIENTATION: expected BOOLEAN, got .U."}},
      {kAP214,
       "#1=CARTESIAN_POINT('',(0.));#2=VERTEX_POINT('',#1);#3=DIRECTION('',(1.,0.));#4=VECTOR('',#3,1.);"
       "#5=LINE('',#1,#4);#6=EDGE_CURVE('',#2,#2,#5,.T.);#7=ORIENTED_EDGE('',#2,*,#6,.F.);",
       {"#7 ORIENTED_EDGE: EDGE_START: derived attribute must be written *"}},
  });
}

TEST(SchemaCheck, ReportsSelectAndEnumerationFaults) {
  RunCases({
      {kAP214, "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METER.));",
       {"#1 LENGTH_UNIT+NAMED_UNIT+SI_UNIT: record SI_UNIT: NAME: .METER. is not an item of SI_UNIT_NAME"}},
      {kAP214, "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.milli.,.METRE.));",
       {"#1 LENGTH_UNIT+NAMED_UNIT+SI_UNIT: record SI_UNIT: PREFIX: .milli. is not an item of SI_PREFIX"}},
      {kAP214, std::string(kMillimetre).append("#2=UNCERTAINTY_MEASURE_WITH_UNIT(LABEL('x'),#1,'d','c');"),
       {"#2 UNCERTAINTY_MEASURE_WITH_UNIT: VALUE_COMPONENT: typed parameter LABEL is not in select MEASURE_VALUE"}},
      {kAP214, std::string(kMillimetre).append("#2=UNCERTAINTY_MEASURE_WITH_UNIT(1.E-07,#1,'d','c');"),
       {"#2 UNCERTAINTY_MEASURE_WITH_UNIT: VALUE_COMPONENT: select MEASURE_VALUE needs a reference or a typed "
        "parameter, got real 1e-07"}},
      {kAP214, std::string(kMillimetre).append("#2=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1),#1,'d','c');"),
       {"#2 UNCERTAINTY_MEASURE_WITH_UNIT: VALUE_COMPONENT(LENGTH_MEASURE): integer literal 1 for a REAL"}},
      {kAP214, "#1=APPLICATION_CONTEXT('a');#2=PRESENTATION_LAYER_ASSIGNMENT('l','',(#1));",
       {"#2 PRESENTATION_LAYER_ASSIGNMENT: ASSIGNED_ITEMS[1]: #1 APPLICATION_CONTEXT is not in select LAYERED_ITEM"}},
      {kAP214, "#1=CARTESIAN_POINT('',(0.));#2=PRESENTATION_LAYER_ASSIGNMENT('l','',(#1,#1));",
       {"#2 PRESENTATION_LAYER_ASSIGNMENT: ASSIGNED_ITEMS[2]: #1 repeated in a SET of unique members"}},
      {kIFC4, "#1=IFCPROPERTYSINGLEVALUE('p',$,IFCCARTESIANPOINT(1.),$);",
       {"#1 IFCPROPERTYSINGLEVALUE: NOMINALVALUE: typed parameter IFCCARTESIANPOINT is not in select IFCVALUE"}},
      {kIFC4, "#1=IFCROOT('x',$,$,$);", {"#1 IFCROOT: abstract entity instantiated alone"}},
      {kIFC4, "#1=IFCMATERIALLAYERWITHOFFSETS($,10.,.U.,$,$,$,$,.AXIS1.,(1.));",
       {"#1 IFCMATERIALLAYERWITHOFFSETS: OFFSETVALUES: 1 members, expected 2"}},
  });
}

TEST(SchemaCheck, ReportsComplexInstanceFaults) {
  RunCases({
      {kAP214, "#1=(NAMED_UNIT(*)LENGTH_UNIT()SI_UNIT(.MILLI.,.METRE.));",
       {"#1 NAMED_UNIT+LENGTH_UNIT+SI_UNIT: partial records not sorted"}},
      {kAP214, "#1=(LENGTH_UNIT()LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));",
       {"#1 LENGTH_UNIT+LENGTH_UNIT+NAMED_UNIT+SI_UNIT: partial record LENGTH_UNIT repeated"}},
      {kAP214, "#1=(LENGTH_UNIT()SI_UNIT(.MILLI.,.METRE.));",
       {"#1 LENGTH_UNIT+SI_UNIT: supertype NAMED_UNIT of LENGTH_UNIT missing",
        "#1 LENGTH_UNIT+SI_UNIT: supertype NAMED_UNIT of SI_UNIT missing"}},
      {kAP214, "#1=(CARTESIAN_POINT((0.))GEOMETRIC_REPRESENTATION_ITEM()POINT()REPRESENTATION_ITEM(''));",
       {"#1 CARTESIAN_POINT+GEOMETRIC_REPRESENTATION_ITEM+POINT+REPRESENTATION_ITEM: single leaf CARTESIAN_POINT: "
        "write a simple instance"}},
      {kAP214, "#1=(LENGTH_UNIT()NAMED_UNIT($)SI_UNIT(.MILLI.,.METRE.));",
       {"#1 LENGTH_UNIT+NAMED_UNIT+SI_UNIT: record NAMED_UNIT: DIMENSIONS: derived attribute must be written *"}},
      {kAP214, "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.));",
       {"#1 LENGTH_UNIT+NAMED_UNIT+SI_UNIT: record SI_UNIT: 1 parameters, expected 2"}},
  });
}

TEST(SchemaCheck, ReportsHeaderFaults) {
  auto check = [](const std::string& header) {
    return Check(ReadText("ISO-10303-21;HEADER;" + header + "ENDSEC;DATA;ENDSEC;END-ISO-10303-21;"));
  };
  const std::string desc = "FILE_DESCRIPTION(('d'),'2;1');";
  const std::string name = "FILE_NAME('n','2024-05-06T07:08:09',('a'),('o'),'p','s','');";
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {desc + name + "FILE_SCHEMA(('AUTOMOTIVE_DESIGN'));", {}},
      {desc + name + "FILE_SCHEMA(('NO_SCHEMA'));", {"FILE_SCHEMA: unknown schema 'NO_SCHEMA'"}},
      {desc + name + "FILE_SCHEMA(('IFC4','IFC2X3'));", {"FILE_SCHEMA: one schema expected, found 2"}},
      {name + desc + "FILE_SCHEMA(('IFC4'));",
       {"HEADER: FILE_DESCRIPTION, FILE_NAME and FILE_SCHEMA must open the header, in that order"}},
      {desc + "FILE_NAME('n','2024-05-06',('a'),('o'),'p','s','');FILE_SCHEMA(('IFC4'));",
       {"FILE_NAME: parameter 2: time stamp '2024-05-06' is not ISO 8601"}},
      {desc + "FILE_NAME('n','2024-05-06T07:08:09',(),('o'),'p','s');FILE_SCHEMA(('IFC4'));",
       {"FILE_NAME: 6 parameters, expected 7"}},
      {desc + "FILE_NAME('n','2024-05-06T07:08:09',(),('o'),'p','s','');FILE_SCHEMA(('IFC4'));",
       {"FILE_NAME: parameter 3: expected a non-empty list of strings, got list"}},
      {"FILE_DESCRIPTION(('d'),'2');" + name + "FILE_SCHEMA(('IFC4'));",
       {"FILE_DESCRIPTION: parameter 2: implementation level '2' is not 'N;N'"}},
      {desc + "FILE_NAME('" + std::string(257, 'x') + "','2024-05-06T07:08:09',('a'),('o'),'p','s','');" +
           "FILE_SCHEMA(('IFC4'));",
       {"FILE_NAME: parameter 1: longer than 256 characters"}},
  };
  for (const auto& [header, messages] : cases) EXPECT_EQ(check(header), messages) << header;
}

TEST(SchemaCheck, JudgesTheHandWrittenFixtures) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"cube_ap214.stp", {}},
      {"open_faces_ap214.stp", {}},
      {"bad_count.stp", {"#21 CARTESIAN_POINT: 3 parameters, expected 2"}},
      {"dangling.stp", {"#31 VERTEX_POINT: VERTEX_GEOMETRY: reference #999 does not resolve"}},
      {"unknown_entity.stp", {"#136 NOT_AN_AP214_ENTITY: entity NOT_AN_AP214_ENTITY not in schema AUTOMOTIVE_DESIGN"}},
  };
  for (const auto& [name, messages] : cases) {
    File f = ReadFile(std::string(STEPCHECK_DATA_DIR) + "/" + name);
    EXPECT_EQ(Check(f), messages) << name;
  }
}

}  // namespace
}  // namespace stepcheck

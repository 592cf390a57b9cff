#pragma once
// Fixture of the annotation and view creator tests: the geometry fixture (the geometry writer
// service exists, as in a save) with the few presentation entities the creators take as
// arguments, built directly.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "QORSdaiCreatorHelper.h"
#include "QORStepAnnotationCreators.h"
#include "module/geometry/GeometryTestSupport.h"

namespace annotationtest {

constexpr double kOrigin[3] = {0, 0, 0};
constexpr double kX[3] = {1, 0, 0};
constexpr double kZ[3] = {0, 0, 1};

class AnnotationCreators : public geometrytest::GeometryTest {
 protected:
  // A curve style in a presentation style assignment, the style every occurrence is given, and
  // a line to annotate.
  void MakeStyleAndItem(DXSdaiModel*& m) {
    DXSdaiAppInstance* colour =
        QORSdaiCreatorHelper(m, "COLOUR_RGB").String("NAME", "").Real("RED", 0).Real("GREEN", 0).Real("BLUE", 0).Instance();
    DXSdaiAppInstance* font = QORSdaiCreatorHelper(m, "DRAUGHTING_PRE_DEFINED_CURVE_FONT").String("NAME", "continuous").Instance();
    QORSdaiCreatorHelper curveStyle(m, "CURVE_STYLE");
    curveStyle.String("NAME", "")
        .Select("CURVE_FONT", font)
        .Select("CURVE_WIDTH", DXSdaiPrimitiveH(0.5), "POSITIVE_LENGTH_MEASURE")
        .Entity("CURVE_COLOUR", colour);
    style = QORSdaiCreatorHelper(m, "PRESENTATION_STYLE_ASSIGNMENT").Instance();
    QORSdaiCreatorHelper::AddSelectMember(style->CreateAggrInstance("STYLES"), m, "PRESENTATION_STYLE_SELECT",
                                          DXSdaiPrimitiveH(curveStyle.Instance()));
    line = CreateSdaiLine(m, "line", kOrigin, kX);
    ASSERT_NE(line, nullptr);
  }
  // A TESSELLATED_GEOMETRIC_SET of one coordinates list: what a tessellated occurrence draws.
  DXSdaiAppInstance* MakeTessellatedSet(DXSdaiModel*& m) {
    QORSdaiCreatorHelper coordinates(m, "COORDINATES_LIST");
    coordinates.String("NAME", "").Integer("NPOINTS", 1);
    DXSdaiAggrInstance* points = coordinates.Instance()->CreateAggrInstance("POSITION_COORDS");
    DXSdaiAggrInstance* point = points->CreateAggrInstance();
    for (double c : kOrigin) point->AddMember(c);
    return QORSdaiCreatorHelper(m, "TESSELLATED_GEOMETRIC_SET")
        .String("NAME", "")
        .Members("CHILDREN", {coordinates.Instance()})
        .Instance();
  }
  // An element a draughting callout may hold: the tessellated occurrence of AP242 (the switch
  // absent), a curve occurrence elsewhere.
  DXSdaiAppInstance* MakeCalloutElement(DXSdaiModel*& m) {
    if (QORStepTools::IsAP242Requested() && AreTessellatedAnnotationsEnabled()) {
      DXSdaiAppInstance* occurrence = CreateSdaiAnnotationOccurrence(m, "", style, MakeTessellatedSet(m));
      TakeEvents();  // the refused NAME_CO and DESCRIPTION_CO
      return occurrence;
    }
    return QORSdaiCreatorHelper(m, "ANNOTATION_CURVE_OCCURRENCE")
        .String("NAME", "")
        .Members("STYLES", {style})
        .EntityOrSelect("ITEM", line, QORStepTools::IsAP242Requested())
        .Instance();
  }
  // A leader line of two points.
  DXSdaiAppInstance* MakeLeaderLine(DXSdaiModel*& m) {
    auto point = [&m](const double* at) {
      return QORSdaiCreatorHelper(m, "APLL_POINT")
          .String("NAME", "")
          .Reals("COORDINATES", std::span<const double>(at, 3))
          .Enum("SYMBOL_APPLIED", 0)
          .Instance();
    };
    return QORSdaiCreatorHelper(m, "ANNOTATION_TO_MODEL_LEADER_LINE")
        .String("NAME", "")
        .Members("GEOMETRIC_ELEMENTS", {point(kOrigin), point(kX)})
        .Instance();
  }
  // Writes the current model and expects the schema check to find exactly the faults whose
  // texts end as `known` says: the mandatory attributes the creators leave to their callers.
  // A known fault that is gone fails too, so that the list follows the creators.
  stepcheck::File WriteWithKnownFaults(const std::string& name, const std::vector<std::string>& known) {
    const std::string path = (dir_ / (name + ".stp")).string();
    EXPECT_EQ(QORStepTools::WriteExchangeStructure(model_, path), 1) << path;
    stepcheck::File file = stepcheck::ReadFile(path);
    const std::vector<std::string> faults = stepcheck::Check(file);
    auto matches = [](const std::string& fault, const std::string& end) { return fault.ends_with(end); };
    for (const std::string& fault : faults)
      if (std::none_of(known.begin(), known.end(), [&](const std::string& k) { return matches(fault, k); }))
        ADD_FAILURE() << name << ": " << fault;
    for (const std::string& k : known)
      if (std::none_of(faults.begin(), faults.end(), [&](const std::string& f) { return matches(f, k); }))
        ADD_FAILURE() << name << ": the known fault '" << k << "' is gone";
    return file;
  }
  DXSdaiAppInstance *style = nullptr, *line = nullptr;
};


}  // namespace annotationtest

#pragma once
// A reader of the PMI of a written file, of our own, over the navigation of StepNav.h: it follows
// each annotation (its DRAUGHTING_CALLOUT in AP242, its annotation occurrence elsewhere) to the
// geometry it presents (placed, in the file's length unit), its curve style, the annotation
// planes and saved views that show it, the product geometry it is about, its semantic
// counterpart and the faces that applies to, and its PMI validation properties; and reads the
// saved views with their cameras.
//
//   stepcheck::File file = stepcheck::ReadFile(path);
//   stepcheck::PmiReport pmi = stepcheck::ReadPmi(file);
//   const stepcheck::PmiAnnotation* flatness = pmi.Find("Flatness.1");
//   EXPECT_EQ(flatness->semanticFaces, std::vector<std::string>{"top"});
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "StepCheck.h"

namespace stepcheck {

using PmiPoint = std::array<double, 3>;

// One piece of an annotation's geometry.
struct PmiGeometry {
  std::uint64_t id = 0;
  std::string type;                             // TESSELLATED_CURVE_SET, POLYLINE, TRIMMED_CURVE, ...
  std::vector<std::vector<PmiPoint>> polylines;  // placed; an arc sampled
  int triangles = 0;
  double area = 0;
  PmiPoint areaCentre{};                        // area-weighted, placed
};

struct PmiCurveStyle {
  bool found = false;
  PmiPoint rgb{};
  std::string font;  // pre-defined curve font name
  double width = 0;
};

struct PmiAnnotation {
  std::uint64_t callout = 0;     // AP242
  std::uint64_t occurrence = 0;  // the annotation's own occurrence (not an override)
  std::string name;
  std::string typeName;          // NAME of the set the occurrence presents ("flatness", ...)
  std::string occurrenceType;    // entity of the occurrence
  PmiCurveStyle style;
  std::vector<PmiCurveStyle> overrides;  // over-riding styles of its components
  std::vector<PmiGeometry> geometry;     // of every occurrence but the overrides, in file order
  double length = 0;                     // of all its polylines
  std::vector<std::string> planes;       // ANNOTATION_PLANEs whose ELEMENTS hold it
  std::vector<std::string> views;        // draughting models other than the main one that hold it
  std::vector<std::string> affectedFaces;  // names of the faces its "GDT" shape aspects stand for
  std::vector<std::uint64_t> related;    // callouts it relates to (DRAUGHTING_CALLOUT_RELATIONSHIP)
  // Semantic PMI linked to it ("PMI representation to presentation link").
  std::string semanticType;              // FLATNESS_TOLERANCE, DATUM_FEATURE, DIMENSIONAL_SIZE, ...
  std::string semanticName;
  std::vector<std::string> semanticFaces;
  double semanticValue = 0;              // tolerance magnitude or nominal size
  bool hasLimits = false;
  double lower = 0, upper = 0;           // plus-minus bounds of a size
  std::string datum;                     // identification of a datum feature's datum
  // "pmi validation property" entries: numbers by item name, points by item name.
  std::map<std::string, double> validation;
  std::map<std::string, PmiPoint> validationPoints;
  std::map<std::string, std::string> validationTexts;  // descriptive items: their description
};

struct PmiPlane {
  std::uint64_t id = 0;
  std::string name;
  PmiPoint origin{}, normal{};
  std::vector<std::uint64_t> elements;
};

struct PmiView {
  std::uint64_t id = 0;
  std::string name;
  std::string entity;
  std::uint64_t camera = 0;
  std::string cameraType;  // CAMERA_MODEL_D3, CAMERA_MODEL_D3_MULTI_CLIPPING
  std::string projection;  // CENTRAL, PARALLEL
  PmiPoint eye{}, sight{};
  bool clipping = false;
  std::string modelView;   // MODEL_GEOMETRIC_VIEW or DEFAULT_MODEL_GEOMETRIC_VIEW over it, "" none
  std::vector<std::uint64_t> shown;  // annotations in its ITEMS (callouts or occurrences)
  std::vector<std::string> geometry; // entities of the representation it maps, by type
  std::string relatedTo;             // the draughting model it is related to (MDADR), by name
  std::map<std::string, double> validation;
};

struct PmiReport {
  std::uint64_t mainModel = 0;
  std::vector<PmiAnnotation> annotations;  // in file order
  std::vector<PmiPlane> planes;
  std::vector<PmiView> views;
  std::map<std::string, double> validation;  // of the product definition shape
  std::vector<std::string> problems;

  const PmiAnnotation* Find(std::string_view name, std::size_t nth = 0) const;
  const PmiView* View(std::string_view name) const;
  std::string ProblemText() const;
};

PmiReport ReadPmi(const File& file);

}  // namespace stepcheck

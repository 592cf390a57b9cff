// The entry of the AP242 tessellated shape writer and its state: one tessellated shape
// representation per root node, the validation properties and box of the representation, the
// report block.
#include "QORStepTessellatedShapeWriter.h"

#include <cstdio>
#include <limits>

#include "DXSdai.h"
#include "QORDXEnvironmentVariable.h"
#include "QORDXStats.h"
#include "QORDXTvp.h"
#include "QORExchangeErr.h"
#include "QORMsgCatalog.h"
#include "QORReport.h"
#include "QORStepOptions.h"
#include "QORStepShapeCreators.h"
#include "QORStepTessCoordinates.h"
#include "QORStepTessItems.h"
#include "QORStepTessellatedWriter.h"
#include "QORStepTools.h"

namespace QORStepTessWriter {

void Box::Clear() {
  constexpr double kMax = std::numeric_limits<double>::max();
  v[0] = v[1] = v[2] = kMax;
  v[3] = v[4] = v[5] = -kMax;
}

void Box::Add(double x, double y, double z) {
  const double p[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    if (p[i] < v[i]) v[i] = p[i];
    if (p[i] > v[i + 3]) v[i + 3] = p[i];
  }
}

void Box::Add(const Box& other) {
  if (other.IsEmpty()) return;
  Add(other.v[0], other.v[1], other.v[2]);
  Add(other.v[3], other.v[4], other.v[5]);
}

void Totals::Join(int itemCount, double itemMeasure, const double c[3]) {
  if (count == 0 || !(measure > 0.0)) {
    for (int i = 0; i < 3; ++i) centre[i] = c[i];
  } else {
    for (int i = 0; i < 3; ++i) centre[i] = (itemMeasure * c[i] + measure * centre[i]) / (itemMeasure + measure);
  }
  count += itemCount;
  measure += itemMeasure;
}

State& TheState() {
  // Read once, when the library is loaded: a defined variable counts as set.
  static State state = [] {
    State s;
    s.edgeLengthTrace = QORGetEnv("QORDXGPEdgeInSTEPTess_Validation") != nullptr;
    s.canonicalLink = QORGetEnv("QORDXNoCanonicalInfo") == nullptr;
    s.sharedPoints = QORGetEnv("QORDXSTEPTessNoWatertightWithSharePoint") == nullptr;
    return s;
  }();
  return state;
}
// The settings are those of the load, not of the first export.
[[maybe_unused]] const State& g_loaded = TheState();

void FlushSharedPoints() {
  State& s = TheState();
  if (s.sharedList && !s.sharedValues.IsEmpty()) PopulateSdaiCoordinatesList(s.sharedList, s.sharedValues);
  s.sharedValues.Clear();
  s.pointTable.RemoveAll();
  s.sharedList = nullptr;
}

void AbandonOpenItem() {
  State& s = TheState();
  FlushSharedPoints();
  s.CloseItem();
  s.faces.clear();
  s.surfaceSums.Clear();
  s.curveSums.Clear();
}

QORUnicodeString Place(unsigned identifier) {
  const State& s = TheState();
  return QORStepTess::NodePlace(s.path, identifier, s.representationName);
}

void PutCorrupted(const QORUnicodeString& what, unsigned identifier, const char* why, int code) {
  if (QORExchangeErr* sink = GetExchangeErr())
    sink->PutUnicodeMessage(QORUnicodeString("A ") + what + " " + Place(identifier) + " is corrupted and not exported: " +
                                why,
                            0, code);
}

void PutNotExported(const char* what, unsigned identifier, const std::string& why) {
  QORStepTess::PutNotExported(what, Place(identifier), why);
}


}  // namespace QORStepTessWriter

namespace {

// The relationship that makes a tessellated shape representation the shape of the product
// besides its exact shape representation.
DXSdaiAppInstance* CreateTessellatedShapeRepresentationRelationship(DXSdaiModel*& model,
                                                                    DXSdaiAppInstance* shapeRepresentation,
                                                                    DXSdaiAppInstance* tessellated) {
  return CreateSdaiRepresentationRelationship_Type("SHAPE_REPRESENTATION_RELATIONSHIP", model, " ", " ",
                                                   shapeRepresentation, tessellated);
}

}  // namespace

DXSdaiAppInstance* QORStepTessWriter::EnsureRepresentation() {
  State& s = TheState();
  if (s.representation) return s.representation;
  DXSdaiModel* model = s.model;
  s.representation = CreateSdaiTessellatedShapeRepresentation(model, "", s.representationItems, s.context);
  if (!s.representation) return nullptr;
  if (QORStepTools::GetStepTessMode() == 1)
    CreatePartLinkToAlternateRepresentation(model, s.productDefinitionShape, s.representation);
  else
    CreateTessellatedShapeRepresentationRelationship(model, s.shapeRepresentation, s.representation);
  return s.representation;
}

namespace {

using QORStepTessWriter::State;
using QORStepTessWriter::TheState;

// Everything one representation left: no item, face or point of it reaches the next one.
void Reset(State& s) {
  s.CloseItem();
  s.written.clear();
  s.writtenIndex.clear();
  s.faces.clear();
  s.sharedValues.Clear();
  s.pointTable.RemoveAll();
  s.sharedList = nullptr;
  s.pointSetList = nullptr;
  s.representation = nullptr;
  s.representationItems = nullptr;
  s.itemBox.Clear();
  s.surfaceSums.Clear();
  s.curveSums.Clear();
  s.surfaceTotals = {};
  s.curveTotals = {};
  s.partBox.Clear();
  for (double& length : s.edgeLengths) length = 0.0;
}

void PutEdgeLengths(const State& s) {
  QORExchangeErr* sink = GetExchangeErr();
  if (!s.edgeLengthTrace || !sink) return;
  static const char* const kTexts[3] = {"Length of TESSELLATED_EDGE: ",
                                        "Length of TESSELLATED_CONNECTING_EDGE_FROM_FACE1: ",
                                        "Length of TESSELLATED_CONNECTING_EDGE_FROM_FACE2: "};
  for (int i = 0; i < 3; ++i) {
    char number[64];
    std::snprintf(number, sizeof number, "%g", s.edgeLengths[i]);
    sink->PutUnicodeMessage(QORUnicodeString(kTexts[i]) + number, 4, 2);
  }
}

void PutReportBlock(const State& s) {
  QORReport* report = StaticReport();
  if (!report) return;
  const char* separator = "\n======================================================";
  report->PutCharMsg(separator);
  report->PutCharMsg("");
  report->PutCharMsg(QORMsgCatalog::GetText("QORStepMsg", "QORStepMsg.Exp.TVPofPart"));
  // A representation without geometry has no box: none is reported.
  report->PutMsgTessellatedProperties(1, s.surfaceTotals.count, s.curveTotals.count, s.surfaceTotals.centre,
                                      s.curveTotals.centre, s.surfaceTotals.measure, s.curveTotals.measure,
                                      s.partBox.IsEmpty() ? nullptr : s.partBox.v);
  report->PutCharMsg(separator);
}

}  // namespace

int ExportTessellatedShapeRepresentation(const QORIExchangeTessellatedRepresentation_var& representation,
                                         DXSdaiAppInstance* context, DXSdaiModel* model,
                                         DXSdaiAppInstance* shapeRepresentation,
                                         DXSdaiAppInstance* productDefinitionShape) {
  State& s = TheState();
  Reset(s);
  QORDXTvp::InitLastTessellatedProperties();
  s.model = model;
  s.context = context;
  s.productDefinitionShape = productDefinitionShape;
  s.shapeRepresentation = shapeRepresentation;

  int level = 0;
  if (QORStepOptions* options = QORStepTools::GetStepOptions()) options->GetValidationPropertyLevel(level);
  s.validation = level >= 2 ? 1 : 0;

  // A schema without tessellated items cannot hold any of this: nothing is written, and the
  // report says so.
  if (representation && model && !model->GetEntityDefinition("TESSELLATED_SHAPE_REPRESENTATION")) {
    if (QORReport* report = StaticReport()) {
      const QORUnicodeString parameters[] = {QORStepTools::GetProtocolName()};
      report->PutCharMsg(QORMsgCatalog::BuildMessage("QORStepMsg", "QORStepMsg.Exp.TessellatedNotInProtocol",
                                                     parameters)
                             .View());
    }
    return 1;
  }

  s.representationName = QORUnicodeString();
  if (representation) representation->GetName(s.representationName);
  unsigned roots = 0;
  bool counted = false;
  std::string error;
  if (representation &&
      !QORStepTess::HostAnswers([&] { counted = SUCCEEDED(representation->GetRootNodeCount(roots)); }, error)) {
    // Without its roots nothing of the representation can be written.
    QORStepTess::PutRepresentationNotExported(s.representationName, error);
  }
  if (!counted) roots = 0;
  for (unsigned i = 0; i < roots; ++i) {
    // The representation comes with the root's first item (the validation properties of an
    // item name the representation that holds it), or after the walk.
    s.representation = nullptr;
    s.representationItems = nullptr;
    s.path.assign(1, i + 1);
    TessItemList list;
    // A host error that no element caught ends its root: what the root wrote before stays, as its
    // items were written whole.
    const bool answered = QORStepTess::HostAnswers(
        [&] {
          QORBaseUnknown_var root;
          if (SUCCEEDED(representation->GetRootNode(i, root)))
            ExportTessellatedNode(representation, root, list, nullptr, QORMathTransformation());
        },
        error);
    if (!answered) {
      QORStepTessWriter::AbandonOpenItem();
      s.path.assign(1, i + 1);
      QORStepTessWriter::PutNotExported("tessellated node", 0, error);
    }
    if (!list.IsEmpty() && QORStepTessWriter::EnsureRepresentation() && s.representationItems)
      for (DXSdaiAppInstance* item : list.Items()) s.representationItems->AddMember(item);
    s.representation = nullptr;
    s.representationItems = nullptr;
  }
  s.path.clear();
  if (counted) PutEdgeLengths(s);
  if (representation) WriteTessellatedRepresentationProperties();
  PutReportBlock(s);
  if (QORDXStats::QORDXStatsCurrent) QORDXStats::QORDXStatsCurrent->StoreMemoryPeak();

  QORStepTessWriter::FlushSharedPoints();
  Reset(s);
  return 1;
}

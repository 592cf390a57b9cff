#include "QORStepWire.h"

#include <string>

#include "DXSdai.h"
#include "QORDXApplicativeDataMapping.h"
#include "QORDXError.h"
#include "QORDXTrace.h"
#include "QORExchangeErr.h"
#include "QORIExchangeProperties.h"
#include "QORReport.h"
#include "QORSTEPExportInterface.h"
#include "QORStepAttrCurveStyleExp.h"
#include "QORStepColour.h"
#include "QORStepEdge.h"
#include "QORStepIdentificationAttributes.h"
#include "QORStepLayer.h"
#include "QORStepOptions.h"
#include "QORStepPresentationCreators.h"
#include "QORStepTools.h"
#include "QORStepToolsGvp.h"
#include "QORStepTopologyCreators.h"
#include "QORStepVisibilityMngr.h"
#include "QORStepWriterTools.h"
#include "ZorbTkCompatCtx.h"

namespace {

// Defaults of the curve style.
constexpr double kDefaultWidth = 0.13;
constexpr int kDefaultLineType = 1;

constexpr int kLevel = 6;
constexpr const char* kSource = "STEPPart42Export.m/src/QORStepWire";

void Trace(const char* text) { GetStepTrace().Put(kLevel, text); }

// Whether the wire is the neutral fibre of a composite ply, written as CURVE_11: composites data
// is exported, the schema is AP242 from its second edition on and the host's applicative data
// name the wire's modeller identifier.
bool IsNeutralFibre(const QORBaseUnknown_var& element) {
  const QORStepOptions* options = QORStepTools::GetStepOptions();
  if (!options || options->CompositesSetting() != 0 || QORStepTools::GetSchemasForExport() < 6) return false;
  const QORDXApplicativeDataMapping* mapping = QORDXApplicativeDataMapping::GetInstance();
  int identifier = 0;
  return mapping && mapping->IsNeutralFiberMappingAvailable() >= 0 &&
         QORStepWriterTools::ModellerId(element, identifier) && mapping->LocateNeutralFiberID(identifier) >= 0;
}

// The IFC entity a curve of that type is written as; null for a type of no IFC writer.
const char* IfcEntityOf(const IID& type) {
  if (type == QORIExchangeLine::kIID) return "IFCLINE";
  if (type == QORIExchangeCircle::kIID) return "IFCCIRCLE";
  if (type == QORIExchangeEllipse::kIID) return "IFCELLIPSE";
  if (type == QORIExchangeBSplineCurve::kIID) return "IFCBSPLINECURVEWITHKNOTS";
  if (type == QORIExchangePolyLine::kIID) return "IFCPOLYLINE";
  return nullptr;
}

// Whether the IFC schema of `model` has a form for the curve of every edge of the wire (IFC2X3
// has none for B-spline curves).
bool IfcHoldsEdgeCurves(const QORBaseUnknown_var& wire, DXSdaiModel* model) {
  const auto holds = [&](const QORIExchangeEdge_var& edge) {
    QORIExchangeCurve_var curve;
    IID type{};
    if (!edge || FAILED(edge->GetCurve(curve)) || !curve || curve->GetTypeIdentifier(type) != S_OK) return true;
    const char* entity = IfcEntityOf(type);
    return !entity || model->GetEntityDefinition(entity);
  };
  const QORIExchangeWire_var exchangeWire(wire);
  // A lonely edge: a wire of that one edge.
  if (!exchangeWire) return holds(QORIExchangeEdge_var(wire));
  QORStepWriterTools::HandedList<QORListValQORIExchangeEdgeUse_var> uses(exchangeWire.Get());
  exchangeWire->GetEdgeUses(uses.Out());
  for (int i = 1; uses && i <= uses.Size(); ++i) {
    const QORIExchangeEdgeUse_var& use = (*uses)[i];
    QORIExchangeEdge_var edge;
    if (use && SUCCEEDED(use->GetEdge(edge)) && !holds(edge)) return false;
  }
  return true;
}

}  // namespace

const QORMetaClass* QORStepWire::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepWire", QORStepElement::MetaObject()});
}
const QORMetaClass* QORStepWire::GetMetaObject() const { return MetaObject(); }

QORIExchangeElement_var CreateQORStepWire() { return QORStepElement::Make<QORStepWire>(); }

QORUnicodeString QORStepWire::MappingLineType(int lineType) {
  return QORUnicodeString(QORStepAttrCurveStyleExp::LineTypeName(lineType));
}

void QORStepWire::PresentCurve(DXSdaiModel* model, DXSdaiAppInstance* item, const QORIExchangeProperty_var& property,
                               bool defaultsBelowRange) {
  double width = kDefaultWidth;
  if (FAILED(property->GetLineWidth(width)) || (defaultsBelowRange && width <= 0.0)) width = kDefaultWidth;
  int lineType = kDefaultLineType;
  if (FAILED(property->GetLineType(lineType)) || (defaultsBelowRange && lineType < 1)) lineType = kDefaultLineType;
  double red = 1.0, green = 1.0, blue = 1.0;
  property->GetColor(red, green, blue);

  DXSdaiAppInstance* font = QORStepAttrCurveStyleExp::GetSdaiCurveFont(model, MappingLineType(lineType), lineType);
  DXSdaiAppInstance* colour = StoreColour(model, red, green, blue, 0);
  DXSdaiAppInstance* styled = nullptr;
  if (font && colour)
    if (DXSdaiAppInstance* style = CreateCurveStyle(model, " ", font, width, colour))
      if (DXSdaiAppInstance* assignment = CreateSdaiPSA(model, {style}, 1)) {
        styled = CreateSdaiStyledItem(model, " ", {assignment}, 1, item);
        if (styled) AjouteEdgeWireSI(styled);
      }

  int layer = -1;
  property->GetLayer(layer);
  QORStepLayer::ExportLayer(model, item, layer, 1);
  short show = 1;
  if (SUCCEEDED(property->GetShow(show)) && show == 0) QORStepVisibilityMngr::AddInvisibleElement(model, item, styled);
}

void QORStepWire::AddEdgeValidation(const QORBaseUnknown_var& wire, const QORBaseUnknown_var& edgeElement) {
  const QORIExchangeEdge_var edge(edgeElement);
  double length = -1.0;
  if (QORStepWriterTools::ValidationLevel() == 0 || !edge || FAILED(edge->GetLength(length))) return;
  double centre[3] = {0, 0, 0}, minimum[3], maximum[3];
  const QORIExchangeValidationProperties_var values(edgeElement);
  const bool centred =
      values && values->GetValidationProperty(QORIExchangeValidationProperties::kCentre, nullptr, centre) == S_OK;
  const bool boxed = QORStepWriterTools::ValidationBox(edgeElement, minimum, maximum);
  const double box[6] = {minimum[0], minimum[1], minimum[2], maximum[0], maximum[1], maximum[2]};
  if (QORStepWriterTools::ComposesValidation(wire))
    QORDXGvp::ComposeLastGeometricPropertiesWire(length, centred ? centre : nullptr, boxed ? box : nullptr);
  QORDXGvp record;
  record.SetLength(length);
  if (centred) record.SetWireCentroid(centre);
  if (boxed) record.SetBoundingBox(box);
  _Gvp += record;
}

bool QORStepWire::WriteSegment(const QORBaseUnknown_var& wire, const QORBaseUnknown_var& edgeElement, bool reversed,
                               bool last, QORSTEPExportInterface* context, QORListPtrDXSdaiAppInstance& segments) {
  AddEdgeValidation(wire, edgeElement);
  const DXSdaiBoolean sameSense = reversed ? DXSdaiBoolean(false) : DXSdaiBoolean(true);
  const QORUnicodeString transition = last ? "DISCONTINUOUS" : "CONTINUOUS";
  QORIExchangeElement_var writer = ConstructWriter(edgeElement, &QORIExchangeEdge::kIID);
  auto* edgeWriter = dynamic_cast<QORStepEdge*>(WriterOf(writer));
  QORBaseUnknown_var argument(edgeElement);
  DXSdaiAppInstance* curve =
      edgeWriter ? edgeWriter->CreateInStepBis(argument, context, QORStepTools::IsColorsLayersRequested()) : nullptr;
  DXSdaiAppInstance* segment =
      curve ? CreateSdaiCompositeCurveSegment(context->GetSdaiModel(), curve, sameSense, transition) : nullptr;
  if (!segment) {
    Trace("<E> QORStepWire: an edge gives no curve, its segment is lost\n");
    return false;
  }
  segments.Append(segment);
  return true;
}

bool QORStepWire::WriteSegments(const QORBaseUnknown_var& wire, QORSTEPExportInterface* context,
                                QORListPtrDXSdaiAppInstance& segments, int& lost, int& total) {
  lost = total = 0;
  const QORIExchangeWire_var exchangeWire(wire);
  if (!exchangeWire) {
    // A lonely edge: a wire of that one edge, along it.
    total = 1;
    if (!WriteSegment(wire, wire, false, true, context, segments)) ++lost;
    return true;
  }
  QORStepWriterTools::HandedList<QORListValQORIExchangeEdgeUse_var> uses(exchangeWire.Get());
  exchangeWire->GetEdgeUses(uses.Out());
  if (!uses) return false;
  const int n = total = uses.Size();
  segments.Reserve(n);
  for (int i = 1; i <= n; ++i) {
    const QORIExchangeEdgeUse_var& use = (*uses)[i];
    QORIExchangeEdge_var edge;
    if (!use || FAILED(use->GetEdge(edge)) || !edge) {
      Trace("<E> QORStepWire: an edge use without edge\n");
      return false;
    }
    int orientation = 0;
    use->GetOrientation(orientation);
    if (!WriteSegment(wire, QORBaseUnknown_var(edge.Get()), orientation != 0, i == n, context, segments)) ++lost;
  }
  return true;
}

void QORStepWire::WriteValidationProperties(QORSTEPExportInterface* context) {
  DXSdaiModel* model = context->GetSdaiModel();
  if (QORStepTools::IsGVPRequested()) {
    DXSdaiAppInstance* aspect = QORStepToolsGvp::CreeShapeAspect(model, context->GetSdaiContext(),
                                                                 context->GetSdaiProductDefinitionShape(), _Curve);
    QORUnicodeString text = QORStepWriterTools::InstanceText(_Curve);
    QORStepToolsGvp::CreeGvp(model, context->GetSdaiContext(), aspect, _Gvp, text, 0, 0);
  }
  if (QORReport* report = StaticReport()) report->PutMsgGeometricProperties(1, _Gvp);
}

void QORStepWire::WritePresentation(const QORBaseUnknown_var& element, QORSTEPExportInterface* context) {
  DXSdaiModel* model = context->GetSdaiModel();
  QORStepWriterTools::ExportUserProperties(context, _Curve, element);
  PresentCurve(model, _Curve, QORIExchangeProperty_var(element), true);
  CreateUUIDAttributeFromIdProperty(model, "Wire", QORIExchangeIdProperty_var(element), _Curve);
}

DXSdaiAppInstance* QORStepWire::CreateInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) {
  _Curve = nullptr;
  _Gvp = QORDXGvp();
  const QORIExchangeWire_var wire(element);
  const QORIExchangeEdge_var edge(element);  // a lonely edge, written as a wire of one edge
  const QORIExchangeProperty_var property(element);
  if ((!wire && !edge) || !property || !context) return nullptr;
  try {
    ZorbTkCompatCtx scope;
    QORUnicodeString name;
    property->GetName(name);
    DXSdaiModel* model = context->GetSdaiModel();
    if (!model) {
      Trace("<E> SdaiModel associated to the STEP Interface retrieved NULL\n");
      PutResult(element, kNotWritten);
      return nullptr;
    }
    const int level = QORStepWriterTools::ValidationLevel();

    // A wire on a curve the IFC schema has no form for is not written; its representation says
    // so once, whatever the number of such wires.
    if (QORStepTools::IsIFC2X3Requested() && !IfcHoldsEdgeCurves(element, model)) {
      if (context->FirstTime("QORStepMsg.Exp.WireNotInProtocol"))
        if (QORExchangeErr* sink = GetExchangeErr())
          sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.WireNotInProtocol",
                           {QORStepTools::GetProtocolName(), name});
      PutResult(element, kSubElementMissing);
      return nullptr;
    }

    QORListPtrDXSdaiAppInstance segments;
    int lost = 0, total = 0;
    if (!WriteSegments(element, context, segments, lost, total)) {
      PutResult(element, kSubElementMissing);
      return nullptr;
    }
    if (segments.IsEmpty()) {
      if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.WrongWire", {name});
      PutResult(element, kSubElementMissing);
      return nullptr;
    }
    // A wire that lost a segment would have a gap its segments do not tell: it is not written.
    if (lost > 0) {
      if (QORExchangeErr* sink = GetExchangeErr())
        sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.WireLostSegment",
                         {QORStepWriterTools::Describe(element), QORUnicodeString(std::to_string(lost)),
                          QORUnicodeString(std::to_string(total))});
      PutResult(element, kSubElementMissing);
      return nullptr;
    }

    _Curve = IsNeutralFibre(element) ? CreateSdaiCurve_11(model, name, segments, THEsdaiUNKNOWN)
                                     : CreateSdaiCompositeCuve(model, name, segments, THEsdaiUNKNOWN);
    if (!_Curve) {
      Trace("<E> QORStepWire: Sdai Composite Curve not Created ...\n");
      PutResult(element, kNotWritten);
      return nullptr;
    }

    if (level >= 2) WriteValidationProperties(context);
    if (QORStepTools::IsIFC2X3Requested()) {
      double colour[4];
      ReadColour(element, colour);
      // A component above 1 is no colour of the wire's: it is written white.
      if (colour[0] > 1.0 || colour[1] > 1.0 || colour[2] > 1.0) colour[0] = colour[1] = colour[2] = 1.0;
      SetIfcGraphicProperty(context, _Curve, colour[0], colour[1], colour[2], colour[3]);
    }
    if (QORStepTools::IsColorsLayersRequested()) WritePresentation(element, context);
    QORStepWriterTools::ExportGroups(model, _Curve, element);
    if (QORStepWriterTools::RegistersGeometry()) QORStepWriterTools::LinkAndRegister(model, _Curve, element);
    PutResult(element, kWritten);
    return _Curve;
  } catch (QORDXError& error) {
    Trace("<E> Error in QORStepWire::CreateInStep\n");
    _Curve = nullptr;
    PutResult(element, kNotWritten);
    error.SetLocation(kSource, 0);
    throw;
  }
}

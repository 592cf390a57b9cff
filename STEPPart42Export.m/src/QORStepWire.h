#pragma once
// The wire writer: one wire of a body (QORIExchangeWire) as one curve.
//
// CreateInStep writes a COMPOSITE_CURVE named after the wire whose segments are the trimmed
// curves of its edges (the edge writer's CreateInStepBis), in the wire's order: CONTINUOUS but
// the last (DISCONTINUOUS), SAME_SENSE false for an edge used against its direction. The neutral
// fibre of a composite ply (a wire the applicative data mapping names, while composites data is
// exported, from the second edition of AP242 on) is the complex CURVE_11 instead, a composite
// curve that also carries a plane-angle measure. A lonely edge of a body, given instead of a wire,
// is written as a wire of that one edge. A wire that would lose a segment (an edge that gives no
// curve: "QORStepMsg.Exp.WireLostSegment", every edge: "QORStepMsg.Exp.WrongWire") or that has an
// edge use without edge writes no curve: its segments would say CONTINUOUS across the gap.
//
// Around the curve, as the settings ask: the wire's geometric validation properties (the sum of
// its edges', each also composed into the body's running ones), its IFC style; with colours and
// layers its user-defined attributes, curve style (width, pre-defined line font, colour), layer,
// invisibility and identifier attribute ("Wire"); its groups; the link from the body's
// tessellated wire registered under its modeller identifier.
//
// The body driver calls CreateInStep for lonely wires and files the curve itself; wires met
// elsewhere go through the writer template. The result of the wire: 1 written, 4 an edge use
// without edge or a lost segment, 0 no model or no curve made (or an error, raised again).
#include "QORDXGvp.h"
#include "QORIExchangeProperties.h"
#include "QORStepElement.h"

class QOR_EXPORT QORStepWire final : public QORStepElement {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  DXSdaiAppInstance* CreateInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) override;
  QORUnicodeString GetRepName() override { return kGeometricallyBoundedSurface; }
  // The curve of the last CreateInStep, null when none was written.
  DXSdaiAppInstance* GetSdaiInstance() const override { return _Curve; }

  // The pre-defined curve font of a host line type: 1 "continuous", 2 and 6 "dotted", 3
  // "dashed", 4 and 7 "chain", 5 "chain double dash", any other "continuous".
  static QORUnicodeString MappingLineType(int lineType);

  // The presentation of a curve-like item (the wire's curve, an axis system's placement) from
  // the element's properties: its curve style (the pre-defined font of the line type, the width in
  // the model's length unit and the colour, white by default, in a CURVE_STYLE assigned by one
  // STYLED_ITEM that joins the export's edge-and-wire styled items), its layer and, when hidden,
  // its invisibility. A failed width or line-type query gives the default; with
  // `defaultsBelowRange` so does a width of 0 or less and a line type below 1. A piece that
  // cannot be made (a line type outside 1 to 7 has no font) leaves the item unstyled.
  static void PresentCurve(DXSdaiModel* model, DXSdaiAppInstance* item, const QORIExchangeProperty_var& property,
                           bool defaultsBelowRange);

 protected:
  ~QORStepWire() override = default;

 private:
  // The segments of the wire's edge uses (of a lonely edge: one along it), `lost` counting the
  // edges that give no curve among `total`; false for an edge use without edge.
  bool WriteSegments(const QORBaseUnknown_var& wire, QORSTEPExportInterface* context,
                     QORListPtrDXSdaiAppInstance& segments, int& lost, int& total);
  // The segment of one edge (its trimmed curve, against the edge when `reversed`, DISCONTINUOUS
  // when `last`); false when the edge gives no curve.
  bool WriteSegment(const QORBaseUnknown_var& wire, const QORBaseUnknown_var& edge, bool reversed, bool last,
                    QORSTEPExportInterface* context, QORListPtrDXSdaiAppInstance& segments);
  // The edge's validation values: composed into the body's running ones (unless the wire says
  // not to) and added to the wire's own.
  void AddEdgeValidation(const QORBaseUnknown_var& wire, const QORBaseUnknown_var& edge);
  void WriteValidationProperties(QORSTEPExportInterface* context);
  void WritePresentation(const QORBaseUnknown_var& element, QORSTEPExportInterface* context);

  QORDXGvp _Gvp;  // the wire's validation values, summed over its edges
  DXSdaiAppInstance* _Curve = nullptr;
};

// The mapping's factory.
QOR_EXPORT QORIExchangeElement_var CreateQORStepWire();

/*
 * Writes a swept volume as an IFC extruded area, revolved area or swept disk solid. Each form asks
 * the element for its interface and data, has the curves written by their own writers, creates the
 * solid and gives it the colour. The extruded and revolved forms go through WriteProfile with the
 * shared curve dimension switched to two, and it must be back at three before curves in space are
 * written. A null result means the form was not written; failures that go through Fail and caught
 * QORDXErrors are also recorded on the volume's writer.
 */
#include "QORStepIfcSolids.h"

#include "QORDXError.h"
#include "QORDXTrace.h"
#include "QORIExchangeGeometry.h"
#include "QORSTEPExportInterface.h"
#include "QORStepElement.h"
#include "QORStepExportHolders.h"
#include "QORStepGeometryCreators.h"
#include "ZorbTkCompatCtx.h"

namespace {

constexpr int kLevel = 5;

void Trace(const char* text) { GetStepTrace().Put(kLevel, text); }

// The curve dimension while a profile is written: two from Begin, three again when it goes.
class PlanarCurves {
 public:
  PlanarCurves() : _Holder(QORStep2D3DCurve::GetInstance()) {}
  // The holder is shared, so a dimension left at two would reach curves written later. Resetting
  // it in the destructor covers the early returns and a rethrown error alike; three is set even if
  // Begin was not called.
  ~PlanarCurves() { _Holder->SetCurveDim(3); }
  PlanarCurves(const PlanarCurves&) = delete;
  PlanarCurves& operator=(const PlanarCurves&) = delete;
  void Begin() { _Holder->SetCurveDim(2); }

 private:
  QORStep2D3DCurve* _Holder;
};

// Records the failure of a swept form for the volume, with its trace, and answers null.
DXSdaiAppInstance* Fail(QORStepElement& writer, const QORBaseUnknown_var& element, const char* text) {
  if (text) Trace(text);
  writer.PutResult(element, QORStepElement::kNotWritten);
  return nullptr;
}

// Writes `curve` through its writer of the element mapping; `missing` is the trace of a curve
// without writer, `unwritten` that of a writer that writes nothing. Null on either failure,
// which is recorded for the volume.
DXSdaiAppInstance* WriteCurve(QORStepElement& writer, const QORBaseUnknown_var& element, const QORBaseUnknown_var& curve,
                              QORSTEPExportInterface* context, const char* missing, const char* unwritten,
                              PlanarCurves* planar) {
  // The handle stays in scope until the curve is written, because curveWriter is a raw pointer
  // obtained from it.
  const QORIExchangeElement_var handle = QORStepElement::ConstructWriter(curve);
  QORStepElement* curveWriter = QORStepElement::WriterOf(handle);
  if (!curveWriter) return Fail(writer, element, missing);
  // The dimension changes only once a writer is known, just before it runs. For the next curve of
  // the same profile Begin simply sets two again.
  if (planar) planar->Begin();
  QORBaseUnknown_var argument(curve);
  DXSdaiAppInstance* instance = curveWriter->CreateInStep(argument, context);
  return instance ? instance : Fail(writer, element, unwritten);
}

// The IFC profile of `profile`, its curves in two dimensions; null when the profile gives no
// outer curve (nothing recorded) or a curve is not written (recorded).
DXSdaiAppInstance* WriteProfile(QORStepElement& writer, const QORBaseUnknown_var& element,
                                QORSTEPExportInterface* context, QORIExchangeBldProfileDef* profile,
                                PlanarCurves& planar) {
  QORIExchangeCurve_var outer;
  QORListValQORIExchangeCurve_var inner;
  // The outer curve is first asked for alone. GetCurves follows when that gave nothing or when
  // inner curves are reported, and its result replaces `hr`, so its failure ends the profile even
  // if the first call succeeded.
  HRESULT hr = profile->GetOuterCurve(outer);
  int innerCount = 0;
  // The inner curves are asked for whenever the profile has any: a profile never loses a void.
  if (FAILED(hr) || !outer || (SUCCEEDED(profile->GetInnerCurveCount(innerCount)) && innerCount > 0))
    hr = profile->GetCurves(outer, inner);
  if (FAILED(hr) || !outer) return nullptr;
  constexpr const char* kNoWriter = "<E> Swept Area is not a QORIExchangeElement\n";
  constexpr const char* kNotCreated = "<E> Sdai Swept Area not Created\n";
  DXSdaiAppInstance* outerCurve =
      WriteCurve(writer, element, QORBaseUnknown_var(outer.Get()), context, kNoWriter, kNotCreated, &planar);
  if (!outerCurve) return nullptr;
  // A void that cannot be written would fill the hole: the profile is not written without it.
  QORListPtrDXSdaiAppInstance voids;
  for (const QORIExchangeCurve_var& curve : inner) {
    DXSdaiAppInstance* instance =
        WriteCurve(writer, element, QORBaseUnknown_var(curve.Get()), context, kNoWriter, kNotCreated, &planar);
    if (!instance) return nullptr;
    voids.Append(instance);
  }
  // The callers have already found the context and the model to be non-null. The voids then pick
  // the entity: none gives the plain closed profile, one or more the profile that lists them.
  DXSdaiModel* model = context->GetSdaiModel();
  return voids.IsEmpty() ? CreateSdaiIFCArbitraryClosedProfileDef(model, outerCurve, "closed profile")
                         : CreateSdaiIFCArbitraryProfileDefWithVoids(model, outerCurve, voids, "profile with voids");
}

// A null solid passes through unstyled, so the callers can nest the creator in this call without
// testing its result.
DXSdaiAppInstance* Styled(QORSTEPExportInterface* context, DXSdaiAppInstance* solid, const double colour[4]) {
  if (solid) QORStepElement::SetIfcGraphicProperty(context, solid, colour[0], colour[1], colour[2], colour[3]);
  return solid;
}

}  // namespace

DXSdaiAppInstance* QORStepIfcSolids::CreateIFCExtrudedAreaSolidInStep(QORStepElement& writer,
                                                                      QORBaseUnknown_var& element,
                                                                      QORSTEPExportInterface* context,
                                                                      const double colour[4]) {
  // Declared outside the try block: once a curve has been begun, the dimension stays at two
  // through the solid's creation, and it is reset as the function is left, after the handler below
  // has run for an error.
  PlanarCurves planar;
  try {
    ZorbTkCompatCtx scope;
    if (!context) return Fail(writer, element, "<E> STEP Interface NULL\n");
    DXSdaiModel* model = context->GetSdaiModel();
    if (!model) return Fail(writer, element, "<E> SdaiModel associated to the STEP Interface retrieved NULL\n");
    const QORIExchangeExtrudedSolid_var solid(element);
    if (!solid) return Fail(writer, element, "<E> Extruded Area Solid is not a QORIExchangeElement\n");
    double direction[3] = {0, 0, 0}, depth = 0.0, location[3] = {0, 0, 0}, axis[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    QORIExchangeBldProfileDef_var profile;
    // Without extrusion data, a profile or a position the null goes back unrecorded, and
    // CreateIFCSweptSolidInStep moves on to the next form.
    if (FAILED(solid->GetExtrusion(direction, depth, profile)) || !profile ||
        FAILED(solid->GetPosition(location, axis, x)))
      return nullptr;
    DXSdaiAppInstance* area = WriteProfile(writer, element, context, profile.Get(), planar);
    if (!area) return nullptr;
    return Styled(context,
                  CreateSdaiIFCExtrudedAreaSolid(model, area, direction, depth, location, axis, x, "extruded area solid"),
                  colour);
  } catch (QORDXError& error) {
    // The failure is recorded here because the error does not stop in this function. Rethrowing it
    // also ends the trial of the remaining forms.
    Trace("<E> Exception capturee dans CreateIFCExtrudedAreaSolidInStep\n");
    writer.PutResult(element, QORStepElement::kNotWritten);
    throw;
  }
}

DXSdaiAppInstance* QORStepIfcSolids::CreateIFCRevolvedAreaSolidInStep(QORStepElement& writer,
                                                                      QORBaseUnknown_var& element,
                                                                      QORSTEPExportInterface* context,
                                                                      const double colour[4]) {
  PlanarCurves planar;
  try {
    ZorbTkCompatCtx scope;
    // A missing context or model gives null without a trace or a record here, whereas the extruded
    // form reports both.
    DXSdaiModel* model = context ? context->GetSdaiModel() : nullptr;
    if (!model) return nullptr;
    const QORIExchangeRevolvedSolid_var solid(element);
    if (!solid) return Fail(writer, element, "<E> Revolved Area Solid is not a QORIExchangeElement\n");
    double first[3] = {0, 0, 0}, second[3] = {0, 0, 1}, angle = 0.0;
    double location[3] = {0, 0, 0}, axis[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    QORIExchangeBldProfileDef_var profile;
    // As for the extrusion, missing revolution data is not recorded. The angle later goes to the
    // creator as the solid reports it, with no conversion on the way.
    if (FAILED(solid->GetRevolution(first, second, angle, profile)) || !profile ||
        FAILED(solid->GetPosition(location, axis, x)))
      return nullptr;
    DXSdaiAppInstance* area = WriteProfile(writer, element, context, profile.Get(), planar);
    if (!area) return nullptr;
    // The solid reports the axis's point, then its direction; the creator takes them the other way.
    return Styled(context,
                  CreateSdaiIFCRevolvedAreaSolid(model, area, second, first, angle, location, axis, x,
                                                 "Revolved area solid"),
                  colour);
  } catch (QORDXError& error) {
    Trace("<E> Exception caught in CreateIFCRevolvedAreaSolidInStep\n");
    writer.PutResult(element, QORStepElement::kNotWritten);
    throw;
  }
}

DXSdaiAppInstance* QORStepIfcSolids::CreateIFCSweptDiskSolidInStep(QORStepElement& writer, QORBaseUnknown_var& element,
                                                                   QORSTEPExportInterface* context,
                                                                   const double colour[4]) {
  try {
    ZorbTkCompatCtx scope;
    DXSdaiModel* model = context ? context->GetSdaiModel() : nullptr;
    if (!model) return nullptr;
    // This form has neither profile nor position: the directrix itself places the solid in space.
    // The radii and the start and end values are handed to the creator as reported.
    const QORIExchangeSweptDiskSolid_var solid(element);
    if (!solid) return Fail(writer, element, "<E> Swept disk solid is not a QORIExchangeElement\n");
    QORBaseUnknown_var directrix;
    double radius = 0.0, innerRadius = 0.0, start = 0.0, end = 0.0;
    if (FAILED(solid->GetSweptDisk(directrix, radius, innerRadius, start, end)) || !directrix) return nullptr;
    // The directrix is a curve of the space: the holder stays at three dimensions.
    DXSdaiAppInstance* curve =
        WriteCurve(writer, element, directrix, context, "<E> Diretrix Profile is not a QORIExchangeElement\n",
                   "<E> Sdai Diretrix Curve not Created\n", nullptr);
    if (!curve) return nullptr;
    return Styled(context,
                  CreateSdaiIFCSweptDiskSolid(model, curve, radius, innerRadius, start, end, "Swept disk solid"), colour);
  } catch (QORDXError& error) {
    Trace("<E> Exception caught in CreateIFCSweptDiskSolidInStep\n");
    writer.PutResult(element, QORStepElement::kNotWritten);
    throw;
  }
}

DXSdaiAppInstance* QORStepIfcSolids::CreateIFCSweptSolidInStep(QORStepElement& writer, QORBaseUnknown_var& element,
                                                               QORSTEPExportInterface* context, const double colour[4]) {
  // The first form that gives a solid wins, so an element that can answer for several is written
  // as an extrusion before a revolution, and as a revolution before a disk. A null leads on to the
  // next form whether or not it was recorded, while a QORDXError leaves at once. The null of the
  // disk form is the final answer.
  if (DXSdaiAppInstance* solid = CreateIFCExtrudedAreaSolidInStep(writer, element, context, colour)) return solid;
  if (DXSdaiAppInstance* solid = CreateIFCRevolvedAreaSolidInStep(writer, element, context, colour)) return solid;
  return CreateIFCSweptDiskSolidInStep(writer, element, context, colour);
}

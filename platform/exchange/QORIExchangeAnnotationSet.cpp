// The host's adapter of the annotation-set writer interface: a writer overrides what it writes,
// and every other operation writes nothing and answers E_NOTIMPL.
#include "QORIExchangeAnnotationSet.h"

// Gives a writer a complete set of overridable defaults: identity and interface lookup work here,
// while the PMI operations are stubs that ignore their arguments. An interface query for the
// writer's identifier is answered by this class with a counted pointer, and other queries go on to
// QORBaseUnknown. The stubs hold no state, call neither each other nor the base, and can be called
// in any order. Since they leave the handles they receive untouched, a caller has to look at the
// HRESULT before it reads an element or a key.
const QORMetaClass* QOREExchangeAnnotationSetWriterAdapter::MetaObject() {
  // A function-local static is initialised once, on the first call, and is then shared by all
  // instances, so the slot outlives any single writer.
  static QORMetaSlot slot;
  // The parent given is the meta object of QORBaseUnknown, although the direct C++ base is the
  // writer interface. The interface is therefore reached through QueryInterface, not named as the
  // parent here.
  return slot.Get({"QOREExchangeAnnotationSetWriterAdapter", QORBaseUnknown::MetaObject()});
}
// Being virtual, this lets a call through a base pointer reach the static meta object. A derived
// writer that does not override it reports the adapter's class instead of its own.
const QORMetaClass* QOREExchangeAnnotationSetWriterAdapter::GetMetaObject() const { return MetaObject(); }

// Succeeds here for one identifier only, that of the writer interface. A derived writer that
// offers further interfaces should test its own identifiers first and then call this method, or
// the writer interface is no longer found.
HRESULT QOREExchangeAnnotationSetWriterAdapter::QueryInterface(const IID& iid, void** out) {
  // The null test comes first because the branch writes through out. A null out skips the branch
  // even when the identifier matches, and is passed to the base.
  if (out && iid == QORIExchangeAnnotationSetWriter::kIID) {
    // The conversion must happen before the pointer becomes void*. With virtual inheritance the
    // interface part may lie at another address than this, and a caller casts the void* straight
    // back to the interface type.
    QORIExchangeAnnotationSetWriter* answer = this;
    // The reference is taken for the caller, who has to release it once; without it the caller's
    // release would drop a reference held by someone else.
    answer->AddRef();
    *out = answer;
    return S_OK;
  }
  // The base's result is returned unchanged, so the outcome for an unknown identifier or a null
  // out is decided there.
  return QORBaseUnknown::QueryInterface(iid, out);
}

// E_NOTIMPL is a failure code, so FAILED() is true for it. A writer with nothing to prepare still
// has to override this if its caller is to see success.
HRESULT QOREExchangeAnnotationSetWriterAdapter::InitPMIWriter() { return E_NOTIMPL; }
// The address is dropped, not stored. A writer that needs its context has to override this and
// keep the pointer itself.
HRESULT QOREExchangeAnnotationSetWriterAdapter::SetPMIWriterContext(void*) { return E_NOTIMPL; }
HRESULT QOREExchangeAnnotationSetWriterAdapter::ClosePMIWriter() { return E_NOTIMPL; }
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIStandard(const QORUnicodeString&) { return E_NOTIMPL; }
// The handle is not even read, so a null one does no harm here; an override that returns an
// element has to fill it.
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIGraphicPresentation(PMIElementHandle*) { return E_NOTIMPL; }
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIAuthorableText(const QORUnicodeString&, PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIAnnotationPlane(PMIElementHandle*) { return E_NOTIMPL; }
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIShapeAspect(const ShapeAspectIdentification&,
                                                                     PMIElementHandle*) {
  return E_NOTIMPL;
}
// Items and components are separate lists: geometry can arrive directly in the first or as entries
// of kind kGeometry in the second. An override has to allow for both, and for entries of kind
// kNone.
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIShapeElement(const ShapeAspectIdentification&,
                                                                      const QORListValGeometricItemForPMI&,
                                                                      const QORListValQORExchangePMIComponentEntry&,
                                                                      PMIElementHandle*) {
  return E_NOTIMPL;
}
// Unlike CreatePMIShapeElement there is no list of geometric items, so geometry can come only
// through the component entries.
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMICompositeShapeElement(
    const ShapeAspectIdentification&, const QORListValQORExchangePMIComponentEntry&, PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMISimpleShapeElement(const ShapeAspectIdentification&,
                                                                            const QORExchangePMIMeasure&,
                                                                            const QORListValQORUnicodeString&,
                                                                            PMIElementHandle*) {
  return E_NOTIMPL;
}
// The four texts are name, description, type and target identifier, in that order. They share one
// type, so the compiler does not notice an exchange.
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIDatumTarget(const QORUnicodeString&, const QORUnicodeString&,
                                                                     const QORUnicodeString&, const QORUnicodeString&,
                                                                     const QORListValGeometricItemForPMI&,
                                                                     PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIAxisSystem(PMIElementHandle*) { return E_NOTIMPL; }
// An array parameter such as double[3] is adjusted to a pointer, so this matches the declaration.
// The length 3 is a convention that the compiler does not check.
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIPoint(const double*, PMIElementHandle*) { return E_NOTIMPL; }
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMILine(const double*, const double*, PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIDirection(const double*, PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDatumTargetAxisSystem(PMIElementHandle*,
                                                                            const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDatumTargetMeasure(PMIElementHandle*, const QORUnicodeString&,
                                                                         const QORExchangePMIMeasure&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIDatum(const QORUnicodeString&, const QORUnicodeString&,
                                                               const QORUnicodeString&, PMIElementHandle*) {
  return E_NOTIMPL;
}
// The datum comes first, as a key, and the feature second, as a handle; AddPMIDatumTarget takes
// its handle first and its key second.
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDatumFeature(const QORUnicodeString&, PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDatumTarget(PMIElementHandle*, const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIDatumSystem(const QORUnicodeString&, PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMINamedDatumSystem(const QORUnicodeString&,
                                                                          const QORUnicodeString&, PMIElementHandle*) {
  return E_NOTIMPL;
}
// The first handle is the existing system and the last is the new compartment. Both have the same
// type, so only their position tells input from output.
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDatumReferenceCompartment(PMIElementHandle*,
                                                                                const QORUnicodeString&,
                                                                                PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDatumReferenceElement(PMIElementHandle*, const QORUnicodeString&,
                                                                            PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::RoundOutPMIDatumReferenceCompartment(PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDatumReferenceModifier(PMIElementHandle*,
                                                                             const QORExchangePMIModifier&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDatumSystemAxisSystem(PMIElementHandle*,
                                                                            const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIDimensionalSize(const QORUnicodeString&,
                                                                         const QORUnicodeString&, PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIAngularSize(const QORUnicodeString&, const QORUnicodeString&,
                                                                     PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDimAppliedTo(PMIElementHandle*, const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDimDimensionRepresentation(PMIElementHandle*,
                                                                                 const QORUnicodeString&) {
  return E_NOTIMPL;
}
// The value handle is left as it came, so its element stays null if the caller began with a
// default one. Later operations on that value would then have no element to work on.
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDimValue(PMIElementHandle*, PMIValueHandle*) { return E_NOTIMPL; }
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDimValueFormat(PMIValueHandle*, const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDimFlag(PMIElementHandle*, const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDimRepT2Description(PMIElementHandle*, const QORUnicodeString&) {
  return E_NOTIMPL;
}
// The lower measure precedes the upper one.
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDimValueWithTolerances(PMIValueHandle*,
                                                                             const QORExchangePMIMeasure&,
                                                                             const QORExchangePMIMeasure&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDimLimitsAndFits(PMIValueHandle*, const QORUnicodeString&,
                                                                       const QORUnicodeString&,
                                                                       const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIDimensionalLocation(const QORUnicodeString&,
                                                                             const QORUnicodeString&, bool,
                                                                             PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIAngularLocation(const QORUnicodeString&,
                                                                         const QORUnicodeString&, PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::SetPMIDimensionalLocationElement(PMIElementHandle*,
                                                                                 const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIDimOriginAndTarget(PMIElementHandle*, const QORUnicodeString&,
                                                                         const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIGeometricalTolerance(const QORUnicodeString&,
                                                                              const QORUnicodeString&,
                                                                              PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::SetPMIGeometricalToleranceElement(PMIElementHandle*,
                                                                                  const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIGeometricalToleranceElement(PMIElementHandle*,
                                                                                  const QORUnicodeString&) {
  return E_NOTIMPL;
}
// Each flag stands just before the measure it governs, except that the area unit type comes
// between the first unit size and the second flag. The datum system keys and the applied key are
// pointers, so an override has to allow for null, which the reference parameters do not need.
HRESULT QOREExchangeAnnotationSetWriterAdapter::SetPMIGeometricalToleranceMainElement(
    const QORExchangePMIMeasure&, bool, const QORExchangePMIMeasure&, bool, const QORExchangePMIMeasure&,
    const QORUnicodeString&, bool, const QORExchangePMIMeasure&, const QORListValQORUnicodeString*,
    const QORUnicodeString*, const QORUnicodeString&, PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMICompositeSegment(PMIElementHandle*, const QORUnicodeString&) {
  return E_NOTIMPL;
}
// The tolerance is the first handle and the new zone the last, with the form type between them.
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMIToleranceZone(PMIElementHandle*, const QORUnicodeString&,
                                                                       PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMITolZoneRepresetativeElement(PMIElementHandle*,
                                                                                  const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMINonUniformZoneDefinition(PMIElementHandle*,
                                                                               const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMITolZoneDefBoundary(PMIElementHandle*, const QORUnicodeString&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIProjectedZoneDefinition(PMIElementHandle*,
                                                                              const QORUnicodeString&,
                                                                              const QORExchangePMIMeasure&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMITolZoneRunoutZoneDefinition(PMIElementHandle*,
                                                                                  const QORExchangePMIMeasure&) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::AddPMIGeometricalToleranceModifier(PMIElementHandle*,
                                                                                   const QORUnicodeString&) {
  return E_NOTIMPL;
}
// The two overloads are independent: this one does not fall back on the shorter one, so a writer
// has to override each form it supports. Overriding just one hides the other for calls made
// through the derived type, though calls through the interface still reach both.
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMISavedView(const QORBaseUnknown_var&,
                                                                   const QORListValQORUnicodeString&,
                                                                   const QORListValQORUnicodeString&,
                                                                   PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreatePMISavedView(const QORBaseUnknown_var&, PMIElementHandle*) {
  return E_NOTIMPL;
}
HRESULT QOREExchangeAnnotationSetWriterAdapter::CreateProduct(const QORBaseUnknown_var&, PMIElementHandle*) {
  return E_NOTIMPL;
}

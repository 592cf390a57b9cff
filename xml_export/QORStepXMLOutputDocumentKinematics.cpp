// The XML output document's call-backs of a product's mechanisms (kinematics request 1): the
// mechanisms' representations when the walk meets the product, and their instances when it
// meets an instance of the product. They go into the shared writer's document.
#include "QORIExchangeKinematics.h"
#include "QORStepOptions.h"
#include "QORStepXMLAbstractNode.h"
#include "QORStepXMLGeomDataMapping.h"
#include "QORStepXMLOutputDocument.h"

namespace {

constexpr int kMechanismRequest = 1;

// The product's mechanism list and the writer that takes them: the shared one, under the
// mechanism request only; null when either is missing.
QORStepXMLWriterPS* MechanismsAndWriter(const QORStepXMLOutputDocument& document, const QORIExchangeProduct_var& product,
                                        QORIExchangeProductTmp_var& withMechanisms) {
  // Any other request ends here, before the product is looked at. The shared writer is null before
  // the first product and in assembly modes 3 and 4, so both call-backs below return E_FAIL then.
  if (QORStepOptions::KinematicExportRequested() != kMechanismRequest) return nullptr;
  withMechanisms = QORIExchangeProductTmp_var(product);
  return withMechanisms ? document.GetNonNestedWriter() : nullptr;
}

}  // namespace

// The mechanisms are read from the product itself, and the list parameter is not used. The value
// returned is that of GetMechanisms; failures while writing a mechanism do not change it.
HRESULT QORStepXMLOutputDocument::CreateProductApplicativeDataReference(QORIExchangeProduct_var product,
                                                                        QORListValQORIExchangeRepresentation_var&) {
  const QORIExchangeProduct_var held = std::move(product);
  QORIExchangeProductTmp_var withMechanisms;
  QORStepXMLWriterPS* writer = MechanismsAndWriter(*this, held, withMechanisms);
  if (!writer) return E_FAIL;
  QORListValQORIExchangeRepresentation_var mechanisms;
  const HRESULT result = withMechanisms->GetMechanisms(mechanisms);
  QORStepXMLNode space;
  // One coordinate space serves all mechanisms of the product, and none is made when there are no
  // mechanisms.
  if (!mechanisms.IsEmpty()) writer->CreateKinematicCoordinateSpace(space);
  for (const QORIExchangeRepresentation_var& representation : mechanisms) {
    const QORIExchangeProductMechanism_var mechanism(representation);
    if (!mechanism) continue;
    writer->WriteMechanismRepresentation(space, mechanism, &_AnimationKeys);
    QORListValQORUnicodeString keys;
    mechanism->GetInstanceKeys(keys);
    for (const QORUnicodeString& key : keys) _AnimationKeys.Announce(key);
    QORListValQORIExchangeProductJoint_var joints;
    mechanism->GetJoints(joints);
    if (!joints.IsEmpty()) _AnimationKeys.SetState(QORStepXMLAnimationKeys::kEveryInstance);
    for (const QORIExchangeProductJoint_var& joint : joints) {
      if (!joint) continue;
      // A joint has two sides, numbered 1 and 2, and each brings its own instances and contact
      // geometry.
      for (int side = 1; side <= 2; ++side) {
        QORListValQORUnicodeString instances;
        joint->GetInstances(side, instances);
        for (const QORUnicodeString& key : instances) _AnimationKeys.Announce(key);
        bool curve = false;
        QORListVal<int> identifiers;
        // Contact geometry is registered only for a side that names an instance, and it is paired
        // with the first key: for keys K1 and K2, both are announced but the identifiers go with
        // K1.
        if (instances.IsEmpty() || joint->GetContactGeometry(side, curve, identifiers) != S_OK) continue;
        QORStepXMLGeomDataMapping* mapping = QORStepXMLGeomDataMapping::CreateInstance();
        mapping->SetOwner(this);
        mapping->InsertGeomInstancePair(&identifiers, instances[1]);
      }
    }
    // Set back after each mechanism, with or without joints, so that the wider state does not
    // carry over to the next one or past this call.
    _AnimationKeys.SetState(QORStepXMLAnimationKeys::kAnnouncedOnly);
  }
  return result;
}

HRESULT QORStepXMLOutputDocument::CreateProductApplicativeDataReferenceInstance(
    QORIExchangeProductInstance_var instance, QORIExchangeProduct_var product, QORListValQORIExchangeRepresentation_var&) {
  const QORIExchangeProductInstance_var heldInstance = std::move(instance);
  const QORIExchangeProduct_var held = std::move(product);
  QORIExchangeProductTmp_var withMechanisms;
  QORStepXMLWriterPS* writer = MechanismsAndWriter(*this, held, withMechanisms);
  if (!writer) return E_FAIL;
  QORListValQORIExchangeRepresentation_var mechanisms;
  withMechanisms->GetMechanisms(mechanisms);
  // Unlike the call-back above, a product without mechanisms is E_FAIL here.
  if (mechanisms.IsEmpty()) return E_FAIL;
  // The instance's usage, which the instance call-back wrote.
  QORStepXMLNode usage;
  // The usage is found only if the instance call-back ran before this one; otherwise the writer
  // receives a null handle in its place.
  if (const auto it = _UsageOfInstance.find(QORBaseUnknown_var(heldInstance.Get()).Get()); it != _UsageOfInstance.end())
    usage = it->second;
  // The value returned is that of the last mechanism written, and E_FAIL stays when no
  // representation is a mechanism. The last argument tells the writer whether the list has several
  // entries: false for 1, true from 2 on.
  HRESULT result = E_FAIL;
  for (const QORIExchangeRepresentation_var& representation : mechanisms)
    if (const QORIExchangeProductMechanism_var mechanism(representation); mechanism)
      result = writer->WriteMechanismInstance(mechanism, &_AnimationKeys,
                                              usage.IsNull() ? QORBaseUnknown_var() : QORStepXMLAbstractNode::Wrap(usage),
                                              mechanisms.Size() >= 2);
  return result;
}

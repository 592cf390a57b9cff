#pragma once
// In-memory semantic PMI of an annotation-set representation: shape aspects, datum targets,
// datums and datum systems answering the interfaces of QORIExchangeAnnotationSet.h.
//
//   auto rep = ...;  // a QORExchangeMemAnnotationSetRepresentation
//   auto& top = QORExchangeMemPMIShapeAspect::Make(*rep, "top");   // kept by the representation
//   top.faces = {17};
//   top.geometryFile = "plate_Rep.stp";
//   rep->AddDerivedShapeAspect(top.Handle());
//   auto& a = QORExchangeMemPMIItem::Make(*rep, QORExchangeMemPMIItem::kDatum, "A");
//   a.label = "A";
//   a.feature = &top;
//   rep->AddItem(a.Handle());
//
// Aspects and items refer to each other by address, the representation keeping them all, so a
// composite that contains itself holds no reference to itself.
//
// The geometric items of an aspect are its faces, each with the entity number that the last
// write of a geometry file recorded for the face's modeller identifier in the applicative data
// mapping (QORDXApplicativeDataMapping), and the name of the part's geometry file; a face without
// a recorded number gives no item. The representation's geometry links name those identifiers,
// one link per face, so that a writer can register them before it writes the files.
#include <array>
#include <vector>

#include "QORExchangeMemory.h"
#include "QORIExchangeAnnotationSet.h"

class QOR_EXPORT QORExchangeMemPMIShapeAspect : public virtual QORIExchangePMIShapeAspect,
                                                public virtual QORIExchangePMIDerivedShapeAspect {
 public:
  // A new aspect of that identifier, kept by the representation.
  static QORExchangeMemPMIShapeAspect& Make(QORExchangeMemAnnotationSetRepresentation& owner,
                                            const QORUnicodeString& identifier);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORBaseUnknown_var Handle() { return QORBaseUnknown_var(static_cast<QORIExchangePMIShapeAspect*>(this)); }

  ShapeAspectIdentification identification;
  bool composite = false;
  bool derived = false;  // answers QORIExchangePMIDerivedShapeAspect, its components being what it derives from
  std::vector<QORExchangeMemPMIShapeAspect*> components;
  std::vector<int> faces;  // modeller identifiers
  QORExchangePMIPartRecord part;
  QORUnicodeString geometryFile;

  HRESULT GetIdentification(ShapeAspectIdentification& out) override;
  HRESULT IsComposite(bool& out) override;
  HRESULT GetSubAspects(QORExchangePMIList& aspects) override;
  HRESULT GetGeometricItems(QORListValGeometricItemForPMI& items) override;
  HRESULT GetPartRecord(QORExchangePMIPartRecord& out) override;
  HRESULT GetDerivedFrom(QORExchangePMIList& aspects) override;

 protected:
  ~QORExchangeMemPMIShapeAspect() override = default;
};

// One datum target, datum or datum system; it answers QORIExchangePMI and the interface of its
// kind only.
class QOR_EXPORT QORExchangeMemPMIItem : public virtual QORIExchangePMI,
                                         public virtual QORIExchangePMIDatumTarget,
                                         public virtual QORIExchangePMIDatum,
                                         public virtual QORIExchangePMIDatumSystem {
 public:
  enum Kind { kDatumTarget, kDatum, kDatumSystem };
  struct Reference {
    QORUnicodeString label;
    QORExchangeMemPMIItem* datum = nullptr;
    std::vector<QORExchangePMIModifier> modifiers;
  };
  struct Compartment : Reference {
    std::vector<Reference> common;
  };

  static QORExchangeMemPMIItem& Make(QORExchangeMemAnnotationSetRepresentation& owner, Kind kind,
                                     const QORUnicodeString& identifier);
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  QORBaseUnknown_var Handle() { return QORBaseUnknown_var(static_cast<QORIExchangePMI*>(this)); }

  Kind kind = kDatum;
  QORUnicodeString name, description, identifier;
  QORExchangePMIPartRecord part;
  std::vector<QORExchangeMemPMIShapeAspect*> appliesTo;
  // A datum target.
  QORUnicodeString targetType, targetId;
  std::vector<int> targetFaces;
  QORUnicodeString geometryFile;
  // A datum.
  QORUnicodeString label;
  QORExchangeMemPMIShapeAspect* feature = nullptr;
  std::vector<QORExchangeMemPMIItem*> targets;
  // A datum system: up to three compartments, an empty label for none.
  std::array<Compartment, 3> compartments;

  // QORIExchangePMI
  HRESULT GetName(QORUnicodeString& out) override;
  HRESULT GetDescription(QORUnicodeString& out) override;
  HRESULT GetIdentifier(QORUnicodeString& out) override;
  HRESULT GetPartRecord(QORExchangePMIPartRecord& out) override;
  HRESULT GetAppliedShapeAspects(QORExchangePMIList& aspects) override;
  // QORIExchangePMIDatumTarget
  HRESULT GetTargetType(QORUnicodeString& out) override;
  HRESULT GetTargetIdentifier(QORUnicodeString& out) override;
  HRESULT GetTargetGeometry(QORListValGeometricItemForPMI& items) override;
  // QORIExchangePMIDatum
  HRESULT GetLabel(QORUnicodeString& out) override;
  HRESULT GetFeatureAspect(QORBaseUnknown_var& aspect) override;
  HRESULT GetTargets(QORExchangePMIList& out) override;
  // QORIExchangePMIDatumSystem: a label is looked up among the compartments, then their common
  // datums.
  HRESULT GetCompartmentLabels(QORUnicodeString& first, QORUnicodeString& second, QORUnicodeString& third) override;
  HRESULT GetDatum(const QORUnicodeString& label, QORBaseUnknown_var& datum) override;
  HRESULT GetCommonDatumLabels(const QORUnicodeString& label, QORListValQORUnicodeString& labels) override;
  HRESULT GetModifiers(const QORUnicodeString& label, QORListValQORExchangePMIModifier& modifiers) override;

 protected:
  ~QORExchangeMemPMIItem() override = default;

 private:
  const Reference* Find(const QORUnicodeString& label) const;
};

// The geometric items of faces of a part's geometry file, as the aspects and targets give them.
QOR_EXPORT QORListValGeometricItemForPMI QORExchangeMemPMIGeometricItems(const std::vector<int>& faces,
                                                                        const QORUnicodeString& geometryFile);

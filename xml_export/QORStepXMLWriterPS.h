#pragma once
// The writer of one AP242 XML product-structure file: it owns one writer-service document and
// writes into it what the XML output document's call-backs ask for (a "Part" with its
// "PartVersion" and "PartView" per product, the document's one "ViewContext", an occurrence per
// product instance), then saves the document as one ".stpx" file.
//
// What the host's information query gives is written this way: the product's identifier is the
// part's identifier (role "identification information", in the context of the producing
// organisation), its name the part's name (the identifier when it has none), its version text
// the version's identifier ("/NULL" when empty), its description the version's description;
// an instance's identifier is its occurrence's identifier, its name the usage's description.
#include <set>
#include <map>
#include <unordered_map>
#include <vector>

#include "QORIExchange.h"
#include "QORIExchangeKinematics.h"
#include "QORIExchangeAnnotationSet.h"
#include "QORStepBoundingBox.h"
#include "QORIExchangeConfiguration.h"
#include "QORIExchangePMIDimensions.h"
#include "QORStepXMLNode.h"
#include "QORStepXMLWriterPDMInfo.h"
#include "QORStepXMLWriterService.h"

class QORStepXMLAnimationKeys;

// The links and frames of the two ends of a kinematic pair (a null link: the end has none).
struct QORStepXMLPairLinks {
  QORStepXMLNode link1, link2, frame1, frame2;
};

class QOR_EXPORT QORStepXMLWriterPS : public QORBaseUnknown {
 public:
  QORStepXMLWriterPS() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  // ---- Life cycle and setters
  // A new document (InitDocument's result is the result); the save flag set, no file name, no
  // product; the PDM flag from the exchange option "Vorn_STP_PDM".
  HRESULT Init();
  HRESULT SetToSave(bool save);
  // The name made a valid file name.
  HRESULT SetFileName(const QORUnicodeString& name);
  HRESULT SetProduct(const QORIExchangeProduct_var& product);
  bool IsToSave() const { return _ToSave; }
  const QORUnicodeString& GetFileName() const { return _FileName; }
  const QORIExchangeProduct_var& GetProduct() const { return _Product; }
  // The document's service, null before Init.
  QORStepXMLWriterService* GetService() const { return _Service.Get(); }
  // The document's PDM and life-cycle writer; null with "QORStepXMLExport_NoLifecycle".
  QORStepXMLWriterPDMInfo* GetPDMWriter() const { return _PDMInfo.Get(); }

  // ---- Writing a product
  // The product's part, version and view, the view's export-mode classification and the part
  // content; `partView` receives the view. E_FAIL without a document.
  HRESULT WritePart(const QORIExchangeProduct_var& product, const QORUnicodeString& productName,
                    QORStepXMLNode& partView);
  // "Part" (reused for a further version of a part of the same identification), "PartVersion"
  // and "PartView" of the product; with `specifiedReference` the view is classified so.
  HRESULT CreatePartElements(const QORIExchangeProduct_var& product, QORStepXMLNode& part, QORStepXMLNode& partVersion,
                             QORStepXMLNode& partView, bool specifiedReference);
  // The version's description and, for an assembly, the view's assembly type. E_FAIL without a
  // document or product.
  HRESULT WritePartContent(const QORIExchangeProduct_var& product, const QORStepXMLNode& part,
                           const QORStepXMLNode& partVersion, const QORStepXMLNode& partView,
                           const QORUnicodeString& productName);
  // The usage of the child view in the parent view for the instance: a "ViewOccurrenceRelationship"
  // under the parent view, its "Occurrence" under the child view, and its placement (the three
  // columns of the host's row-by-row matrix, then the translation). A placement that cannot be
  // read, or holds a value that is no finite number, is written as the identity and reported.
  // S_FALSE and a null relationship when the document is not to be saved.
  HRESULT WriteOccurrence(const QORStepXMLNode& parentView, const QORStepXMLNode& childView,
                          const QORIExchangeProductInstance_var& instance, QORStepXMLNode& relationship);

  // The part that `other` saves, as a part view of this document classified "specified reference"
  // (one per other writer), with a document assignment (role "assembly") of the other's file
  // when `assignFile`; `view` receives it. E_FAIL without other writer or product, S_FALSE and a
  // null view when this document is not to be saved.
  HRESULT WritePartReference(const QORStepXMLWriterPS* other, QORStepXMLNode& view, bool assignFile = true);

  // ---- Files the document refers to
  // A "DocumentAssignment" (role "mandatory") under `holder` of a new digital file for `path`:
  // role "geometry" a Part 21 geometry file, "assembly" or "dictionary" an XML document of the
  // data set. E_FAIL without document or for any other role.
  HRESULT AssignDocument(const QORStepXMLNode& holder, const QORUnicodeString& path, const QORUnicodeString& role);
  // The geometry file `path` the save wrote for the representation of `input`: the digital file
  // of the input's document when the PDM writer wrote one, else a new geometry assignment of
  // `holder`.
  HRESULT AssignGeometryFile(const QORStepXMLNode& holder, QORBaseUnknown* input, const QORUnicodeString& path);
  // The input document as a document of this document's PDM data (`element` its version).
  // E_FAIL without PDM writer.
  HRESULT WriteDocumentReference(QORIExchangeInputDocument_var& document, QORStepXMLNode& element);
  // Appends to `paths` the path (location joined with name) of every "File" of the data
  // container not in it yet, in the document's order. E_UNEXPECTED for an empty data container.
  HRESULT CollectReferencedFiles(std::vector<QORUnicodeString>& paths) const;
  // Every digital file whose path CollectReferencedFiles gave and `names` holds now lies beside
  // the XML file (location ".") under the name `names` gives it.
  void RelocateDigitalFiles(const std::unordered_map<QORUnicodeString, QORUnicodeString>& names);

  // ---- Saving
  // Writes the document as `directory`/file name. E_INVALIDARG for a folder that does not exist,
  // S_FALSE when the document is not to be saved (or was saved), E_UNEXPECTED without document
  // or for a file name not ending in ".stpx", E_FAIL without root; otherwise the write's result,
  // a failure being reported as "Impossible to save: " and the file name.
  HRESULT Save(const QORUnicodeString& directory);

  // ---- Small services for the other writers
  HRESULT AddChildWithText(const QORUnicodeString& name, const QORUnicodeString& text, const QORStepXMLNode& parent);
  // The uid of the part view of the product name (kept only for assembly PMI); E_FAIL when none.
  HRESULT GetPartViewUid(const QORUnicodeString& productName, QORUnicodeString& uid) const;
  // The element of the product instance recorded under the key in the assembly data mapping.
  HRESULT GetInstanceNode(const QORUnicodeString& instanceKey, QORStepXMLNode& node) const;
  HRESULT AddNumericValue(const QORStepXMLNode& parent, double value, const QORUnicodeString& name);
  // A "PropertyValueAssignment" under `holder`, classified `classification` (element key
  // `kind`), of one numerical value per entry, in key order: named by the key, holding its value
  // text, counted in the unit "each" and defined by the document's "quality property" definition
  // of property type `kind`. E_FAIL without document.
  HRESULT WriteQualityProperties(const QORStepXMLNode& holder, const QORUnicodeString& classification,
                                 const QORUnicodeString& kind, std::map<QORUnicodeString, QORUnicodeString> values);

  // ---- Semantic PMI: shape elements, datums and datum systems (QORStepXMLWriterPSPMI.cpp)
  // Shape elements, datums, targets and systems go under the part view of the handle's part key;
  // without one nothing is made, the handle gets no key, the log says why, and the result is
  // E_FAIL. A shape element's "Description" comes before its "Name", as the schema orders them.
  // "xsi:type" "n0:" and the type; E_FAIL for an empty type.
  HRESULT CreateShapeElement(const QORUnicodeString& name, const QORUnicodeString& type,
                             const QORUnicodeString& description, PMIElementHandle* handle);
  // As CreateShapeElement, without "xsi:type" for an empty type name.
  HRESULT CreateShapeElementFromIdentification(const ShapeAspectIdentification& identification,
                                               PMIElementHandle* handle);
  // The list `listName` of references under `parent`, one per entry; a geometry entry becomes a
  // shape element of its own under `parent`, before the list. E_FAIL at the first null entry or
  // empty key, what came before it written.
  HRESULT AddComponents(const QORUnicodeString& listName, const QORStepXMLNode& parent,
                        const QORListValQORExchangePMIComponentEntry& entries);
  // One `element` holding a reference `reference` per component entry. E_FAIL at the first null
  // entry, geometry entry or empty key.
  HRESULT AddReferenceList(const QORUnicodeString& element, const QORUnicodeString& reference,
                           const QORStepXMLNode& parent, const QORListValQORExchangePMIComponentEntry& entries);
  // "RepresentedGeometry" referring to the "ExternalRefBaseObject" of the item's entity in its
  // file, written once per file and entity.
  HRESULT AddGeometryReference(const QORStepXMLNode& shapeElement, const GeometricItemForPMI& item,
                               const QORUnicodeString& name = "RepresentedGeometry");
  HRESULT AddReference(const QORUnicodeString& name, const QORUnicodeString& key, const QORStepXMLNode& parent);
  HRESULT AddElementWithChild(const QORStepXMLNode& parent, QORStepXMLNode& element, const QORUnicodeString& name,
                              const QORUnicodeString& child, const QORUnicodeString& value, bool reference,
                              bool uid);
  HRESULT AddNestedChild(const QORStepXMLNode& parent, const QORUnicodeString& name, const QORUnicodeString& child,
                         const QORUnicodeString& value, bool reference, bool uid);
  HRESULT AddDatumReferenceCompartment(const QORStepXMLNode& system, const QORUnicodeString& datumKey,
                                       PMIElementHandle* handle);
  HRESULT AddDatumReferenceElement(const QORStepXMLNode& compartment, const QORUnicodeString& datumKey,
                                   PMIElementHandle* handle);
  HRESULT AddModifier(const QORStepXMLNode& element, const QORUnicodeString& name, const QORUnicodeString& text);
  HRESULT AddDatumTargetReference(const QORStepXMLNode& datum, const QORUnicodeString& targetKey);
  // The part view of a part key; null when none.
  QORStepXMLNode PartViewOf(const QORUnicodeString& partKey) const;
  // ---- Bounding boxes and assembly validation properties
  using BoundingBox = QORStepBoundingBox<QORStepXMLNode>;
  // Records the box of the part view and, when it is defined, writes its two corners as
  // "bounding box corner point" properties of the view (role "geometric validation property"),
  // whose corner elements the box then keeps. A box of nothing is recorded, so that placed
  // children can still grow it, but not written. S_OK.
  HRESULT WriteBoundingBoxProperty(const QORStepXMLNode& partView, BoundingBox box);
  // The corner texts of the box's corner elements (a null element is left alone). S_OK.
  HRESULT UpdateBoundingBoxTexts(const BoundingBox& box);
  // The "notional solids centroid" of an assembly view (role "assembly validation property"):
  // the mean of (10, 10, 10) moved by each instance's placement. S_FALSE without instances.
  HRESULT WriteCentroidProperty(const QORIExchangeProduct_var& product, const QORStepXMLNode& partView);
  // The "number of children" of an assembly view, a quality property of unit "each".
  // S_FALSE without instances.
  HRESULT WriteChildCountProperty(const QORIExchangeProduct_var& product, const QORStepXMLNode& partView);
  // The recorded box of the view, null when none.
  const BoundingBox* FindBoundingBox(const QORStepXMLNode& partView) const;

  // ---- Configuration data
  // The part version of `alternate` is an alternative of that of `base` (both elements of this
  // document): a "PartVersionRelationship" under the base's. E_INVALIDARG for null arguments,
  // E_UNEXPECTED when either has no part version.
  HRESULT WriteAlternatePartVersion(const QORIExchangeAlternateProduct_var& product, const QORStepXMLNode& base,
                                    const QORStepXMLNode& alternate);
  // The occurrence `alternate` may substitute `base` (two usages of this document), classified
  // "alternative".
  HRESULT WriteAlternateOccurrence(const QORIExchangeAlternateProduct_var& product, const QORStepXMLNode& base,
                                   const QORStepXMLNode& alternate);
  // The product configuration of a filtered design: under the product concept of the filter's
  // model, with the effectivities of its criteria of that model. E_FAIL without such criteria.
  HRESULT WriteFilteredConfiguration(const QORIExchangeAdvancedFilter_var& filter, const QORStepXMLNode& partVersion);
  // The filter's definition in another document: its model's "specified reference"
  // configuration, with a "dictionary" reference to the file that holds the filter.
  HRESULT WriteFilterDefinition(const QORIExchangeAdvancedFilter_var& filter, const QORUnicodeString& fileName);
  // The exchange context's identification context becomes that identifier. E_FAIL without one.
  HRESULT SetIdentificationContext(const QORUnicodeString& uid);

  // ---- Kinematics (QORStepXMLKinematicsPairs.cpp, QORStepXMLKinematicsSpace.cpp)
  // A new kinematic coordinate space in the data container (millimetre and degree). S_OK.
  HRESULT CreateKinematicCoordinateSpace(QORStepXMLNode& space);
  // The mechanism representation under the space's "Representations" and, for a base path, its
  // base link and its association under the part view of the assembly that holds the instance.
  // E_FAIL when the base occurrence or the instance is not found (the representation stays).
  HRESULT WriteMechanism(const QORUnicodeString& name, const QORUnicodeString& instanceKey,
                         const QORListValQORUnicodeString& basePath, const QORStepXMLNode& space,
                         QORStepXMLNode& mechanism, QORUnicodeString& uid);
  // Places the pairs (each once, whatever mechanisms share it), their frames and links in the
  // space; the mechanism refers to its pairs and imports the mechanisms of `related`.
  HRESULT WriteMechanismRelations(const QORStepXMLNode& mechanism, const QORStepXMLNode& space,
                                  const std::vector<QORStepXMLNode>& pairs,
                                  const std::vector<QORStepXMLPairLinks>& links,
                                  const std::vector<QORStepXMLNode>& related);
  HRESULT WriteMechanismWithRelations(const QORUnicodeString& name, const QORUnicodeString& instanceKey,
                                      const QORListValQORUnicodeString& basePath,
                                      const std::vector<QORStepXMLNode>& pairs,
                                      const std::vector<QORStepXMLPairLinks>& links,
                                      const std::vector<QORStepXMLNode>& related, const QORStepXMLNode& space,
                                      QORStepXMLNode& mechanism, QORUnicodeString& uid);
  // A detached pair with its frames, links, type, limits and actuation. A joint of no pair kind,
  // or one of whose ends lies on no occurrence, is not written (S_FALSE, a null pair and the
  // reason in the error sink); else S_OK.
  HRESULT WriteKinematicPair(const QORUnicodeString& name, const int* typeCode,
                             const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end1,
                             const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& end2,
                             const KinematicsJoint::JOINT_RECORD& record, QORStepXMLNode& pair,
                             QORStepXMLPairLinks& links, QORUnicodeString& uid);
  // The pair's "xsi:type" and limits; `kind` receives its pair kind (empty: none) and
  // `actuations` the kinds of Rx, Ry, Rz, Tx, Ty, Tz.
  void SetPairTypeAndLimits(const int* typeCode, const QORStepXMLNode& pair, const KinematicsJoint::JOINT_RECORD& record,
                            QORUnicodeString& kind, int actuations[6]);
  HRESULT CreateAxisPlacement(const double position[3], const double axis[3], const double refDirection[3],
                              QORUnicodeString& uid, QORStepXMLNode& frame);
  HRESULT AddPairFrame(const QORStepXMLNode& parent, const double position[3], const double axis[3],
                       const double refDirection[3], QORUnicodeString& uid);
  // The link of the occurrence, made once (with its association under the occurrence); a frame
  // uid given is added to its items.
  HRESULT CreateKinematicLink(const QORStepXMLNode& occurrence, const QORUnicodeString& frameUid,
                              const QORUnicodeString& name, QORUnicodeString& uid, QORStepXMLNode& link);
  // The occurrence a path of instance keys designates, specified under the occurrences above it.
  HRESULT GetOccurrenceOfPath(const QORListValQORUnicodeString& path, QORStepXMLNode& occurrence);
  HRESULT CreateSpecifiedOccurrence(const QORStepXMLNode& upperUsage, const QORStepXMLNode& occurrence,
                                    QORStepXMLNode& specified);
  // The chain of specified occurrences of a path of instance keys (numbered from 1) whose
  // elements the animation keys hold: the occurrence of each key from the second on, specified
  // under the one before; `specified` receives the last. E_FAIL, and nothing written, for fewer
  // than two keys, no keys or no document, or a key whose element is not there.
  HRESULT CreateSpecifiedOccurrenceByNames(const QORListValQORUnicodeString& names, QORStepXMLNode& specified,
                                           const QORStepXMLAnimationKeys* keys);
  // With "QORSTEPXML_AP242Ed2_tmp" set, every animation of the motion as a link motion along its
  // paths (QORStepXMLKinematicsMotion.cpp), in a coordinate space of its own with the time unit
  // second, tied to the assembly the handle carries and each path to the usage of its first
  // instance and the occurrence its instance keys designate. E_FAIL when the variable is unset,
  // without document or assembly, or (the motion written all the same) when the first instance of
  // a path is not in the keys; else S_OK.
  HRESULT WriteKinematicMotion(const QORIExchangeKinematicMotion_var& motion, const QORStepXMLAnimationKeys* keys,
                               const QORBaseUnknown_var& assembly);
  // Reports the values as the object's and writes them under the element; S_FALSE, and nothing
  // written, for a representation in the business object model (levels 0 and 1), which takes none.
  HRESULT WriteKinematicsValidationProperties(const QORUnicodeString& objectName, const QORStepXMLNode& element,
                                              const QORKinematicsValidationValues& values);
  HRESULT WriteProductKinematicsValidationProperties(const QORUnicodeString& instanceKey,
                                                     const QORKinematicsValidationValues& values);
  // The actuated degrees of freedom (kinds of Rx, Ry, Rz, Tx, Ty, Tz; 3: driven) in the form of the
  // schema level: an actuated pair named `pairName` below level 3, else actuated directions named
  // by `commands`.
  void WriteActuation(const QORStepXMLNode& pair, const int actuations[6], const QORUnicodeString& pairName,
                      const QORUnicodeString commands[6]);

  // ---- Mechanisms of a product's kinematics, without engine (QORStepXMLKinematicsInstance.cpp);
  // only while "QORSTEPXML_AP242Ed2_tmp" is set. Instances and mechanisms are found by their keys.
  // The mechanism's "Representation" under the space, recorded under the mechanism's key.
  // E_FAIL, nothing written, without the variable, document, keys or space.
  HRESULT WriteMechanismRepresentation(const QORStepXMLNode& space, QORIExchangeProductMechanism_var mechanism,
                                       QORStepXMLAnimationKeys* keys);
  // The mechanism at an instance of its product (`instance` carries the instance's usage): its
  // association under the part view holding the usage with its base link, its pairs (a joint of
  // no pair kind is reported and left out; with `severalMechanisms` a joint the product's
  // mechanisms share is one pair), the contact geometry of high-order pairs as items whose "id"
  // the geometry data mapping fills, and an "import" relationship per mechanism it imports.
  // E_FAIL without the variable, document, keys or recorded representation, or when an instance
  // or imported mechanism is not found or a pair's parameter is missing (what was written stays;
  // a pair is written whole or not at all); S_FALSE when the fixed-part or joints query failed or
  // a geometry's file is not found; else S_OK.
  HRESULT WriteMechanismInstance(QORIExchangeProductMechanism_var mechanism, QORStepXMLAnimationKeys* keys,
                                 QORBaseUnknown_var instance, bool severalMechanisms);
  // At the end of the product walk: every mechanism representation that holds no pair (its
  // product met without instance, or no joint written) leaves the document, since both schemas
  // want one item at least; with it go its associations, the import relationships to it, the
  // space's "Representations" or "Items" it leaves empty, and its key in `keys`. Each is reported.
  void LeaveOutMechanismsWithoutPairs(QORStepXMLAnimationKeys* keys);
  // Appends to `parent` a "DigitalFile" reference to the geometry file of the part whose occurrence
  // the usage `element` relates. E_FAIL when there is none.
  HRESULT AddDigitalFileReference(const QORStepXMLNode& element, const QORStepXMLNode& parent);

  // ---- Semantic PMI: dimensions, geometric tolerances and their values
  // (QORStepXMLWriterPSDimensions.cpp). Values are written in fixed notation with the decimals
  // of their measure, in general notation where that text would not fit.
  //
  // A "GeometricDimension" (`elementName`) of type "n0:" + `typeName` with the members the
  // schema requires (its identifier `name`, not auxiliary, not theoretically exact, the default
  // tolerance principle, the neutral geometry type of diameters and radii), or a
  // "GeometricTolerance" with its "Name" and `textElementName` holding `text`, appended to the
  // data container; `element` and `key` receive it and its uid. E_FAIL without document or type.
  HRESULT CreateAnnotationElement(const QORUnicodeString& elementName, const QORUnicodeString& typeName,
                                  const QORUnicodeString& name, const QORUnicodeString& text, QORStepXMLNode& element,
                                  QORUnicodeString& key, const QORUnicodeString& textElementName);
  // `name` under `parent` holding the measure, "n0:NumericalValue" when `typed`. E_FAIL for a
  // null parent.
  HRESULT AddMeasureValue(const QORStepXMLNode& parent, const QORExchangePMIMeasure& measure,
                          const QORUnicodeString& name, bool typed);
  // The dimension's "DimensionValue" (`value`): a numerical value when `plain`, else empty until
  // SetValueWithTolerances or SetLimitsAndFits gives it its form. E_FAIL for a null dimension.
  HRESULT AddDimensionValue(const QORStepXMLNode& dimension, QORStepXMLNode& value,
                            const QORExchangePMIMeasure& measure, bool plain);
  // A new "ValueFormatTypeQualifier" of the text in the data container, referred to from the
  // value's "Qualifiers". E_FAIL for a null value.
  HRESULT AddValueFormatQualifier(const QORStepXMLNode& value, const QORUnicodeString& format);
  // The flag set true: a member the element has already is changed, another one appended.
  HRESULT AddTrueFlag(const QORStepXMLNode& element, const QORUnicodeString& flag);
  HRESULT SetValueWithTolerances(const QORStepXMLNode& value, const QORExchangePMIMeasure& measure,
                                 const QORExchangePMIMeasure& lower, const QORExchangePMIMeasure& upper);
  // Deviation, fitting type and grade from the fits texts `deviation`, `grade` and `fitting`.
  HRESULT SetLimitsAndFits(const QORStepXMLNode& value, const QORExchangePMIMeasure& measure,
                           const QORUnicodeString& deviation, const QORUnicodeString& grade,
                           const QORUnicodeString& fitting);
  // A projected zone definition ending on the aspect of `aspectKey`. E_FAIL for a null zone or
  // an empty key.
  HRESULT AddProjectedZoneDefinition(const QORStepXMLNode& zone, const QORUnicodeString& aspectKey,
                                     const QORExchangePMIMeasure& length);
  // A "ToleranceZone" shape element of the tolerance in the part view of `partKey` (`zone`).
  // E_FAIL, and nothing written, when this writer holds no part view for the key.
  HRESULT CreateToleranceZone(const QORUnicodeString& partKey, QORStepXMLNode& zone, const QORUnicodeString& form,
                              const QORUnicodeString& toleranceKey);
  // "Unit" referring to the document's unit of the text (letter case ignored): degree, radian,
  // inch, or millimetre for an empty text, "mm" or "millimetre"; any other text is reported and
  // taken as millimetre. E_FAIL for a null element.
  HRESULT AddUnitReference(const QORStepXMLNode& element, const QORUnicodeString& unit);

 protected:
  ~QORStepXMLWriterPS() override;

 private:
  // From schema level 2 on, the instance's effectivities assigned to its usage, each distinct
  // one written once per document; a failure is reported with the occurrence's name.
  void AssignOccurrenceEffectivities(const QORIExchangeProductInstance_var& instance, const QORStepXMLNode& usage,
                                     const QORUnicodeString& occurrenceName);
  // The parts of the PMI values (QORStepXMLWriterPSDimensions.cpp).
  HRESULT WriteNumericalValue(const QORStepXMLNode& value, const QORExchangePMIMeasure& measure);
  void SetValueForm(const QORStepXMLNode& value, const char* type, const QORExchangePMIMeasure& measure);

  // Writes the rotation and translation texts of a placement; false when it cannot be read.
  // The box of the product's document header (undefined without one), recorded for the view.
  void WriteHeaderBoundingBox(const QORIExchangeProduct_var& product, const QORStepXMLNode& partView,
                              const QORUnicodeString& productName);
  // Grows the parent view's box by the child view's, moved by the instance's placement.
  void GrowBoundingBox(const QORStepXMLNode& parentView, const QORStepXMLNode& childView,
                       const QORIExchangeProductInstance_var& instance);
  bool WritePlacement(const QORIExchangeProductInstance_var& instance, const QORStepXMLNode& transformation,
                      QORUnicodeString& why);

  std::unordered_map<QORUnicodeString, QORStepXMLNode> _PartViewsByProductName;
  QORIExchangeProduct_var _Product;
  QORVar<QORStepXMLWriterService> _Service;
  QORVar<QORStepXMLWriterPDMInfo> _PDMInfo;
  bool _ToSave = false;
  QORUnicodeString _FileName;
  QORStepXMLNode _DataContainer;
  QORStepXMLNode _Root;
  // The "Part" of each identification, so that further versions of a part share it.
  std::unordered_map<QORUnicodeString, QORStepXMLNode> _PartsByIdentifier;
  // The reference part view of each other writer's part.
  std::unordered_map<const QORStepXMLWriterPS*, QORStepXMLNode> _ReferencedPartViews;
  bool _PDM = false;
  // The kinematic link of each occurrence element, and the uids of the links placed in a space.
  std::unordered_map<QORStepXMLNode, QORStepXMLNode> _KinematicLinks;
  std::set<QORUnicodeString> _PlacedLinkUids;
  // The pair written for each joint key that a product's mechanisms share.
  std::map<QORUnicodeString, QORUnicodeString> _KinematicItemUids;
  // The mechanism representations of WriteMechanismRepresentation in their order, each with
  // the elements that refer to it (associations, import relationships), by representation.
  struct WalkMechanism {
    QORStepXMLNode representation;
    QORUnicodeString key, name;
    std::vector<QORStepXMLNode> referrers;
  };
  std::vector<WalkMechanism> _WalkMechanisms;
  std::unordered_map<QORStepXMLNode, std::size_t> _WalkMechanismIndex;
  // The "ExternalRefBaseObject" of each geometry file and entity.
  std::unordered_map<QORUnicodeString, QORUnicodeString> _ExternalReferenceUids;
  // The box of each part view, by the view's uid; the log lists them in the order recorded.
  std::vector<BoundingBox> _BoundingBoxes;
  std::unordered_map<QORDXUnicodeString, std::size_t> _BoundingBoxesByViewUid;
};

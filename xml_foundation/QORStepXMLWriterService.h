#pragma once
// The builder and writer of one AP242 XML document: its root "n0:Uos" and data container, the
// running number every "uid" is made from, registries through which builders find the shared
// objects they made before (so that organisations, role classes, units ... exist once and are
// referred to by "uidRef"), the builders of the standard business objects, and the writing of a
// finished tree to a file.
//
// A uid is the kind prefix a builder gives, "__" and the number drawn from the document's
// counter, which all prefixes share. Registries are keyed by a kind and a text: keys of
// different kinds never meet (an organisation and a class of one text are two elements).
// Every uid and number is made while the tree is built, on the building thread; the service is
// not synchronised.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "QORBaseUnknown.h"
#include "QORDXProperty.h"
#include "QORDXUnicodeString.h"
#include "QORIExchangeConfiguration.h"
#include "QORIXMLPPWriter.h"
#include "QORListValQORUnicodeString.h"
#include "QORStepXMLNode.h"

// The kinds of the registry keys.
enum class QORStepXMLKey : std::uint8_t {
  Class,                 // role classes and class values, by their text (one element for both)
  ExternalClassSystem,   // by the system's name
  Classification,        // by class value and role
  Organization,          // by the organisation's identifier
  Unit,                  // by prefix and name
  Identifier,            // by value, role and organisation (IdentifierKey)
  ViewContext,           // the document's one view context
  Occurrence,            // elements: the occurrences, by uid
  OccurrenceIdentifier,  // elements: identifiers of occurrences, by value, role uid and context uid
  FormatProperty,        // by data format name followed by character code
  PropertyDefinition,    // named property definitions, by identifier followed by property type;
                         // the kind definitions of property values by the kind text
  Approval,              // by approval status
  Person,                // by the person's text
  PersonInOrganization,  // by person and organisation (JoinKey)
  EffectivityContext,    // elements: the product concept of an effectivity's context, by its name
  Effectivity,           // elements: effectivities, by BuildEffectivityKey (null: none written)
  SpecificationCategory, // elements: by category name
  Specification,         // elements: by category name and variant name
  SpecificationAssignment,  // elements: by product concept uid and category or variant choice uid
  ConfigurationObject,   // uids of the configuration document's objects, by kind and identifier
  Count
};

// One unit of a coordinate space or a quantity: the four texts CreateUnit takes.
struct QORStepXMLUnitRecord {
  QORUnicodeString kind, name, prefix, quantity;
};

// The data format of a file of that kind (the host's native format name: "STEP", "STEPXML",
// "PDF" ...) and version (for "STEP" the application protocol, "AP242Ed2"): its reference-data
// name, character code and extension (without point), by the table of known formats, compared
// without regard to letter case; "STEP" and "STEPXML" files are taken compressed while STEP
// compression is on. An output the table does not set keeps the caller's value. S_OK.
QOR_EXPORT HRESULT GetStepXMLDataFormat(const QORUnicodeString& kind, const QORUnicodeString& version,
                                        QORUnicodeString& dataFormat, QORUnicodeString& characterCode,
                                        QORUnicodeString& extension);

// The records of five parallel lists of the host's property query (name, value, value type,
// formatted value, group), as many as the names; an entry a shorter list lacks is empty.
QOR_EXPORT void BuildPropertyList(const QORListValQORUnicodeString& names, const QORListValQORUnicodeString& values,
                                  const QORListValQORUnicodeString& types,
                                  const QORListValQORUnicodeString& formattedValues,
                                  const QORListValQORUnicodeString& groups, std::vector<QORDXProperty>& records);

// The property records of a part, an occurrence or a document by group name (the unnamed group
// first, then by name) and by kind (0 system property, 1 PDM property, 2 customized PDM
// property, 3 user defined attribute): each kind keeps its records in the host's order, a record
// equal to one before it once.
struct QORStepXMLPropertySet {
  std::vector<QORDXProperty> records;
  void Add(const QORDXProperty& record);
};
using QORStepXMLPropertyGroups = std::map<QORUnicodeString, std::array<QORStepXMLPropertySet, 4>>;

class QORIExchangeGeoLocation;
class QORIExchangeProductWithExtension;

// The units of the value types of the host's property records ("length", "mass", "courant",
// "temprtre" ...), by exact lower-case key; null for any other text.
QOR_EXPORT const QORStepXMLUnitRecord* StepXMLQuantityTable(const QORUnicodeString& valueType);

class QOR_EXPORT QORStepXMLWriterService : public QORBaseUnknown {
 public:
  QORStepXMLWriterService() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  // ---- Document (null before InitDocument)
  QORStepXMLNode GetRootNode() const { return _Root; }
  QORStepXMLNode GetDataContainerNode() const { return _DataContainer; }

  // The skeleton: counters back to 0, a new root with the namespaces and schema location of the
  // XML schema level of the settings, the header, and the data container with the exchange
  // context, its millimetre unit and the producing organisation. The registries are kept. S_OK.
  HRESULT InitDocument();
  // The header's "Name" (its first child) receives the file name; nothing happens otherwise.
  void SetHeaderName(const QORUnicodeString& name);

  // ---- uids and registries
  // A new uid of that prefix, set as the element's "uid" (replaced in place when it has one).
  // On a null element the number is drawn all the same.
  QORDXUnicodeString MakeUniqueUid(const QORStepXMLNode& element, const QORUnicodeString& prefix);
  // A later registration under a key replaces the value; the stored value is returned.
  const QORDXUnicodeString& RegisterUid(QORStepXMLKey kind, const QORDXUnicodeString& key, const QORDXUnicodeString& uid);
  // Null when the key is absent.
  const QORDXUnicodeString* FindUid(QORStepXMLKey kind, const QORDXUnicodeString& key) const;
  const QORStepXMLNode& RegisterNode(QORStepXMLKey kind, const QORDXUnicodeString& key, const QORStepXMLNode& element);
  const QORStepXMLNode* FindNode(QORStepXMLKey kind, const QORDXUnicodeString& key) const;
  // The uids of the digital files of the referenced geometry files, by file key.
  const QORDXUnicodeString& RegisterFileUid(const QORDXUnicodeString& key, const QORDXUnicodeString& uid);
  const QORDXUnicodeString* FindFileUid(const QORDXUnicodeString& key) const;
  // A registry key of several texts, unambiguous however the texts read.
  static QORDXUnicodeString JoinKey(std::initializer_list<QORUnicodeString> parts);
  // The key under which CreateIdentification registers an identifier.
  static QORDXUnicodeString IdentifierKey(const QORUnicodeString& value, const QORUnicodeString& role,
                                          const QORUnicodeString& organization) {
    return JoinKey({value, role, organization});
  }

  // ---- Element primitives (a created child is appended to its parent at once)
  // `out` receives a new element of that name, appended to `parent` when asked and not null. S_OK.
  HRESULT CreateChild(const QORUnicodeString& name, const QORStepXMLNode& parent, QORStepXMLNode& out, bool append);
  // A new element appended to `parent`, with a uid first when `prefix` is not empty; null (and
  // nothing made) for a null parent or an empty name.
  QORStepXMLNode CreateElement(const QORStepXMLNode& parent, const QORUnicodeString& name,
                               const QORUnicodeString& prefix = {});
  // A child holding the text (also empty); E_INVALIDARG for a null parent or an empty name.
  HRESULT AddChildWithValue(const QORStepXMLNode& parent, const QORUnicodeString& name, const QORUnicodeString& text);
  // A child holding a child that holds the text.
  HRESULT AddChildWithNestedValue(const QORStepXMLNode& parent, const QORUnicodeString& name,
                                  const QORUnicodeString& innerName, const QORUnicodeString& text);
  HRESULT AddChildWithAttribute(const QORStepXMLNode& parent, const QORUnicodeString& name,
                                const QORUnicodeString& attribute, const QORUnicodeString& value);
  // A child holding the number in general notation, 16 significant digits. E_INVALIDARG, and no
  // child, for a value that is no finite number.
  HRESULT AddNumericValue(const QORStepXMLNode& parent, const QORUnicodeString& name, double value);
  // E_FAIL on a null element.
  HRESULT SetAttribute(const QORStepXMLNode& element, const QORUnicodeString& name, const QORUnicodeString& value);
  HRESULT SetText(const QORStepXMLNode& element, const QORUnicodeString& text);
  // The first child of that name, made (without uid) when absent; null for a null parent.
  QORStepXMLNode GetOrCreateItems(const QORStepXMLNode& parent);
  QORStepXMLNode GetOrCreateRepresentations(const QORStepXMLNode& parent);

  // ---- Look-ups, without state
  // E_FAIL on a null element (output unchanged), else S_OK and the value (empty when absent).
  static HRESULT GetAttributeValue(const QORStepXMLNode& element, const QORUnicodeString& name, QORUnicodeString& value);
  static void GetElementText(const QORStepXMLNode& element, QORUnicodeString& text);
  static HRESULT GetChildrenByName(const QORStepXMLNode& element, const QORUnicodeString& name,
                                   QORListValQORStepXMLNode& children);
  // E_INVALIDARG on a null element, E_FAIL when it has no child.
  static HRESULT GetFirstChild(const QORStepXMLNode& element, QORStepXMLNode& child);
  // E_INVALIDARG on a null element or an empty name; `child` is written only when one is found:
  // S_OK when it then designates an element, else E_FAIL.
  static HRESULT FindChild(const QORStepXMLNode& element, const QORUnicodeString& name, QORStepXMLNode& child);
  static HRESULT GetParent(const QORStepXMLNode& element, QORStepXMLNode& parent);
  // Walks up from the element to the first one named `name` (letter case ignored), which
  // `ancestor` receives: S_OK for a proper ancestor, E_FAIL when none carries the name or the
  // element itself does, E_INVALIDARG for a null element or an empty name.
  static HRESULT FindAncestor(const QORStepXMLNode& element, const QORUnicodeString& name, QORStepXMLNode& ancestor);
  // The identifier of the nearest proper ancestor named `tag`: its "Id"'s "id", else the "id" of
  // the "Identifier" in it; empty when there is none.
  static QORUnicodeString GetAncestorIdentifier(const QORStepXMLNode& element, const QORUnicodeString& tag);
  // The identifier of a part version: the part's identifier, "-" and the version's (S_OK), the
  // part's alone when the version has none or "/NULL" (S_FALSE); E_UNEXPECTED without a part
  // identifier.
  static HRESULT GetPartVersionId(const QORStepXMLNode& element, QORUnicodeString& identifier);
  // A name for an occurrence that has none, from the part view that holds it: the part's name
  // (else its identifier), "." and the number of occurrences of the view. S_OK.
  static HRESULT GetOccurrenceName(const QORStepXMLNode& view, QORUnicodeString& name);

  // ---- Serialisation. The children of the elements (by tag) and types (by "xsi:type") of the
  // child-order tables are written in the schema's order, and only those the order lists; other
  // children keep their order. The tree is not changed.
  //
  // Writes the root (header, then data container) to `path`. E_INVALIDARG when the root does not
  // have exactly two children or the folder of the path does not exist, E_UNEXPECTED when no
  // writer can be made, E_FAIL when a write fails; a failed write leaves no file.
  static HRESULT WriteFile(const QORStepXMLNode& root, const QORDXUnicodeString& path);
  // E_INVALIDARG for a null writer or an element not named "DataContainer". A large container
  // is written in slices on the platform's thread pool, giving the same bytes.
  static HRESULT WriteDataContainer(const QORIXMLPPWriter_var& writer, const QORStepXMLNode& element);
  static HRESULT WriteSubtree(const QORIXMLPPWriter_var& writer, const QORStepXMLNode& element);
  // The elements and everything under them, without recursion. E_INVALIDARG for a null writer or
  // an empty list; the writer's failure when a write fails.
  static HRESULT WriteNode(const QORIXMLPPWriter_var& writer, const QORListValQORStepXMLNode& elements);
  // S_FALSE when the element has no attribute.
  static HRESULT WriteAttributes(const QORIXMLPPWriter_var& writer, const QORStepXMLNode& element);
  // The markup of the elements (no XML declaration); empty for an empty list or without writer.
  static QORDXUnicodeString WriteNodesToText(const QORListValQORStepXMLNode& elements);
  // The markup of a slice of the data container, written by a worker of the parallel write;
  // none when a write fails.
  static std::optional<QORDXUnicodeString> WriteSliceTask(const QORListValQORStepXMLNode& elements);
  static QORIXMLPPWriter_var CreateFileWriter(const QORDXUnicodeString& path);
  static QORIXMLPPWriter_var CreateMemoryWriter(QORXMLPPMemoryBuffer& buffer);

  // ---- Reference data and classes
  // Whether the value is reference data of that element key and attribute (letter case ignored).
  static bool IsStandardClassString(const QORUnicodeString& elementKey, const QORUnicodeString& attribute,
                                    const QORUnicodeString& value);
  HRESULT AddClassString(const QORStepXMLNode& element, const QORUnicodeString& text);
  // A "ClassString" for reference data of (key, element name), else a "Class" reference to the
  // document's class element of that value (made once, in the external class system given). S_OK.
  HRESULT AddClassOrClassString(const QORStepXMLNode& element, const QORUnicodeString& elementKey,
                                const QORUnicodeString& value, const QORUnicodeString& description,
                                const QORUnicodeString& classSystem);
  // A "Class" under `parent` (no uid: callers give it one), defined in the external class system
  // of that name when one is given; null for a null parent.
  QORStepXMLNode CreateClass(const QORStepXMLNode& parent, const QORUnicodeString& identifier,
                             const QORUnicodeString& description, const QORUnicodeString& classSystem,
                             const QORUnicodeString& roleUid, const QORUnicodeString& contextUid);
  // The uid of the document's classification of that value and role, made once; none for an
  // empty value.
  std::optional<QORDXUnicodeString> CreateClassification(const QORStepXMLNode& parent, const QORUnicodeString& elementKey,
                                                         const QORUnicodeString& value, const QORUnicodeString& role,
                                                         const QORUnicodeString& description,
                                                         const QORUnicodeString& classSystem);

  // ---- Identification
  // One "Identifier" of the value in the role, in the context of the organisation (or of the
  // identifier registered under that text by IdentifierKey), under the element; the role class
  // and the organisation are made once per document. With `registerIt` and an identification
  // role the identifier's uid is registered under IdentifierKey. S_OK.
  HRESULT CreateIdentification(const QORStepXMLNode& element, const QORUnicodeString& value, const QORUnicodeString& role,
                               const QORUnicodeString& organization, bool registerIt);
  HRESULT CreateIdentificationFrom(QORStepXMLNode& element, const QORUnicodeString& value, const QORUnicodeString& role,
                                   const QORUnicodeString& organization, bool registerIt) {
    return CreateIdentification(QORStepXMLNode(element), value, role, organization, registerIt);
  }
  // An "Identifier" under `parent` with the role and context uids given (when not empty); the
  // identifiers of an occurrence's "Id" that repeat one of the document get "-dup-" and the
  // document's count of such repeats. Null for a null parent or an empty value.
  QORStepXMLNode CreateIdentifierElement(const QORStepXMLNode& parent, const QORUnicodeString& value,
                                         const QORUnicodeString& roleUid, const QORUnicodeString& contextUid);
  // The value on `target` in the context of `source`: an "Identifier" taking the role of the
  // source's identification identifier and the source identifier as context, or the plain "id"
  // attribute when the source has fewer than two identifiers or none in those roles. Null
  // when a plain attribute was written or the source is null.
  QORStepXMLNode CreateIdentifier(const QORStepXMLNode& target, const QORStepXMLNode& source,
                                  const QORUnicodeString& value);
  // The identifiers of parallel lists whose roles the settings let through. S_OK.
  HRESULT CreateIdentificationByRole(const QORStepXMLNode& element, const QORListValQORUnicodeString& values,
                                     const QORListValQORUnicodeString& roles,
                                     const QORListValQORUnicodeString& organizations, bool registerIt);
  // An "Organization" under `parent` (its name the identifier when empty); null for a null parent.
  QORStepXMLNode CreateOrganization(const QORStepXMLNode& parent, const QORUnicodeString& identifier,
                                    const QORUnicodeString& name, const QORUnicodeString& type);
  QORStepXMLNode CreateProductConcept(const QORUnicodeString& identifier);
  QORStepXMLNode CreateDescription(const QORStepXMLNode& element, const QORUnicodeString& text);

  // ---- Digital files
  // A "File" of type "n0:DigitalFile" in the data container (never under `owner`, which is only
  // tested for null) for the file at `path`: its file type, its identification and location
  // (the path's folder, "." without one) and, when a data format name or character code is
  // given, a reference to the document's one "FormatProperty" of them; with geometry kinds
  // (positions in StepXMLGeometryTypes), the content property classifying them. Null for a null
  // owner.
  QORStepXMLNode CreateDigitalFile(const QORStepXMLNode& owner, const QORUnicodeString& path,
                                   const QORUnicodeString& fileType, const QORUnicodeString& dataFormat,
                                   const QORUnicodeString& characterCode, const std::vector<std::uint8_t>& geometryKinds);
  // A "FormatProperty" appended to `parent` (without uid), with the texts that are not empty;
  // null for a null parent.
  QORStepXMLNode CreateFormatProperty(const QORStepXMLNode& parent, const QORUnicodeString& dataFormat,
                                      const QORUnicodeString& characterCode, const QORUnicodeString& description);

  // ---- Units
  // The uid of the document's unit of prefix and name (made once; the first kind and quantity
  // stay). E_FAIL for an empty name.
  HRESULT CreateUnit(const QORUnicodeString& kind, const QORUnicodeString& name, const QORUnicodeString& prefix,
                     const QORUnicodeString& quantity, QORDXUnicodeString& uid);

  // ---- Properties
  // The uid of the document's "PropertyDefinition" of that identifier and property type, made
  // once. E_FAIL when it cannot be made.
  HRESULT CreatePropertyDefinition(const QORUnicodeString& identifier, const QORUnicodeString& type,
                                   QORDXUnicodeString& uid);
  // The properties of a product, an occurrence or a document (`object`) as one
  // "PropertyValueAssignment" per group under `element`, classified by `context` ("part
  // properties", "document properties"): user-defined attributes (parts, without PDM data), the
  // "Project" PLM attribute, PLM properties, named extensions and, with the option
  // "Exchange_Geo_Location_Properties", the geolocation. S_OK.
  HRESULT CreatePartProperties(QORBaseUnknown* object, const QORStepXMLNode& element, const QORUnicodeString& context);
  // One typed "PropertyValue" of the record under `element` (a "ValueList" for a "list_" type).
  // A value that is not exactly a number of its type is written as its text. E_INVALIDARG for a
  // null element or a record without name.
  HRESULT CreatePropertyValue(const QORStepXMLNode& element, int kind, const QORDXProperty& record);
  // A "PropertyDefinition" reference under `element` to the document's definition of the kind.
  HRESULT AddPropertyDefinitionReference(const QORStepXMLNode& element, int kind);
  QORStepXMLNode CreateGeneralPropertyDefinition(const QORStepXMLNode& parent, const QORUnicodeString& id,
                                                 const QORUnicodeString& type);
  static HRESULT CollectGeolocationProperties(QORIExchangeGeoLocation* location, QORStepXMLPropertyGroups& groups);
  static HRESULT CollectExtensionProperties(QORIExchangeProductWithExtension* extensions,
                                            QORStepXMLPropertyGroups& groups);
  // A "DateTimeAssignment" of the date in the role under `element`; a date that is not ISO 8601
  // is reported ("QORStepMsg.Exp.DateTime.NotISO") and not written (E_INVALIDARG).
  HRESULT CreateDateTimeAssignment(const QORStepXMLNode& element, const QORUnicodeString& date,
                                   const QORUnicodeString& role);
  // The approval status of a native maturity state ("IN_WORK" -> "in progress"); E_FAIL, the
  // text unchanged, for a state the mapping does not know.
  static HRESULT MapMaturityToApproval(QORUnicodeString& text);
  // The kinds of geometry (positions in StepXMLGeometryTypes: 3 exact, 4 tessellated) the
  // geometry file of the document holds; E_FAIL when none.
  static HRESULT GetRepresentationKinds(QORBaseUnknown* input, std::vector<std::uint8_t>& kinds);

  // ---- Coordinate spaces and centres of mass
  // A geometric coordinate space in the data container ("GeometricCoordinateSpace" at XML schema
  // level 0, else a "RepresentationContext" of that type) with the dimension count and a unit
  // reference per record. Never null once the document exists.
  QORStepXMLNode CreateGeometricCoordinateSpace(const QORUnicodeString& dimensionCount,
                                                const std::vector<QORStepXMLUnitRecord>& units);
  // A "ShapeDependentProperty" of type "n0:CentreOfMass" under `parent`, of that identifier and
  // role, whose point holds the coordinates text in a millimetre coordinate space of its own (in
  // the property at level 0, as a cartesian point of the space at the other levels).
  // `coordinates` receives the element holding the text, so that it can be rewritten later.
  QORStepXMLNode CreateCentreOfMass(const QORStepXMLNode& parent, const QORUnicodeString& identifier,
                                    const QORUnicodeString& role, const QORUnicodeString& coordinatesText,
                                    QORStepXMLNode& coordinates);
  QORStepXMLNode CreateCentreOfMassForPart(const QORStepXMLNode& parent, const QORUnicodeString& identifier,
                                           const QORUnicodeString& role, const QORUnicodeString& coordinatesText);
  // ---- Effectivities and variant choices
  // The variant choices a condition tree names, by category uid (each uid once, in the order met).
  using SpecificationSet = std::vector<std::pair<QORDXUnicodeString, std::vector<QORDXUnicodeString>>>;
  // Appends the text that two effectivities share exactly when they are the same (context, kind
  // and content, children included). E_INVALIDARG for a null element.
  static HRESULT BuildEffectivityKey(const QORIExchangeEffectivityElement_var& element, QORUnicodeString& key);
  // A new "Effectivity" of the data container: dated, serial (not without its start, reported)
  // or a conditional configuration with its condition tree and the variant choices it names,
  // assigned to the context's product concept. Null for a null element, kind 1, a variant choice
  // condition while "STEPPDM_Configuration" is unset, or a serial effectivity without start.
  QORStepXMLNode CreateEffectivity(const QORIExchangeEffectivityElement_var& element);
  // The document's effectivity of the element's key, written the first time it is asked for:
  // null when the key cannot be built, else the registered element (itself null when the element
  // gives none).
  const QORStepXMLNode* FindOrCreateEffectivity(const QORIExchangeEffectivityElement_var& element);
  // The product concept of an effectivity's context (a model) of that name, made once.
  QORStepXMLNode ContextProductConcept(const QORUnicodeString& name);
  // An "EffectivityAssignment" of the effectivity under the governed element (none when null).
  void CreateEffectivityAssignment(const QORStepXMLNode& governed, const QORUnicodeString& effectivityUid);
  QORStepXMLNode CreateCondition(const QORStepXMLNode& parent, const QORIExchangeEffectivityElement_var& element,
                                 SpecificationSet& choices);
  // E_FAIL for a null parameters element or effectivity element.
  HRESULT CreateConditionOperands(const QORStepXMLNode& parameters, const QORIExchangeEffectivityElement_var& element,
                                  SpecificationSet& choices);
  // E_FAIL while "STEPPDM_Configuration" is unset or without description, E_INVALIDARG for null
  // arguments or a description that names other than one variant.
  HRESULT CreateSpecificationOperand(const QORStepXMLNode& parameters, const QORIExchangeEffectivityElement_var& element,
                                     SpecificationSet& choices);
  // The category and variant choice assignments of the set under the product concept, each once.
  HRESULT CreateSpecificationAssignments(const QORStepXMLNode& productConcept, const SpecificationSet& choices);
  // Whether the schema level holds variant choices in their category (the domain model), rather
  // than in the data container naming their category (the business object model).
  static bool SpecificationsInCategories();
  // Kind 1 variant, 2 option, 3 pack.
  QORStepXMLNode CreateSpecificationCategory(int kind, const QORUnicodeString& categoryName);
  QORStepXMLNode CreateSpecification(const QORUnicodeString& variantName, int kind, const QORStepXMLNode& category);
  QORStepXMLNode CreateSpecificationCategoryAssignment(const QORStepXMLNode& productConcept,
                                                       const QORUnicodeString& categoryUid, bool mandatory);
  QORStepXMLNode CreateSpecificationAssignment(const QORStepXMLNode& productConcept,
                                               const QORUnicodeString& choiceUid);

 protected:
  ~QORStepXMLWriterService() override;

 private:
  using Registry = std::unordered_map<QORDXUnicodeString, QORDXUnicodeString>;
  using NodeRegistry = std::unordered_map<QORDXUnicodeString, QORStepXMLNode>;
  static constexpr std::size_t kKinds = static_cast<std::size_t>(QORStepXMLKey::Count);

  // The uid of the class of a role text, made once.
  QORDXUnicodeString RoleClassUid(const QORUnicodeString& role);
  // The uid of the organisation (or registered identifier) of a context text, made once.
  QORDXUnicodeString ContextUid(const QORUnicodeString& context);

  std::uint32_t _UidCounter = 0;
  QORStepXMLNode _Root;
  QORStepXMLNode _DataContainer;
  std::array<Registry, kKinds> _Uids;
  std::array<NodeRegistry, kKinds> _Nodes;
  Registry _FileUids;
  // Repeated occurrence identifiers met in this document.
  std::uint64_t _DuplicateCount = 0;
  // The XML schema level of this document's property values, read at its first one.
  int _PropertySchemaLevel = -1;
};

#pragma once
// In-memory implementations of the exchange interfaces: the objects a design is made of. They are
// reference-counted components; the setters fill them (the design builder uses them, and so may
// a test). An optional interface (user properties, PLM data, lifecycle identifiers, materials,
// document header) is answered only once data for it was given, as a host object without that
// data would not answer it.
//
// Ownership runs one way, from the input document down to products, instances and their
// documents, so releasing the last handle to the input document frees the whole design.
#include <string>
#include <utility>
#include <vector>

#include "QORExchangeMemEffectivity.h"
#include "QORIExchange.h"
#include "QORIExchangeLifeCycle.h"

// PLM object data (QORIExchangePLMObject).
struct QORExchangePLMData {
  QORListValQORUnicodeString attributeKeys, attributeValues;
  QORUnicodeString approvalStatus, approvalLevel, approvalDate;
  QORUnicodeString date;
  QORListValQORUnicodeString ownerKeys, ownerValues;

  void AddAttribute(QORUnicodeString key, QORUnicodeString value) {
    attributeKeys.Append(std::move(key));
    attributeValues.Append(std::move(value));
  }
  void AddOwner(QORUnicodeString key, QORUnicodeString value) {
    ownerKeys.Append(std::move(key));
    ownerValues.Append(std::move(value));
  }
  void SetApproval(QORUnicodeString status, QORUnicodeString level, QORUnicodeString approvalDateText = {}) {
    approvalStatus = std::move(status);
    approvalLevel = std::move(level);
    approvalDate = std::move(approvalDateText);
  }
};

// The five parallel lists of a property query.
struct QORExchangePropertyLists {
  QORListValQORUnicodeString names, values, types, formattedValues, groups;

  void Add(QORUnicodeString name, QORUnicodeString value, QORUnicodeString type, QORUnicodeString formattedValue = {},
           QORUnicodeString group = {}) {
    names.Append(std::move(name));
    values.Append(std::move(value));
    types.Append(std::move(type));
    formattedValues.Append(std::move(formattedValue));
    groups.Append(std::move(group));
  }
  bool IsEmpty() const { return names.IsEmpty(); }
};

// The three parallel lists of the lifecycle query.
struct QORExchangeLifeCycleLists {
  QORListValQORUnicodeString values, roles, organizations;

  void Add(QORUnicodeString value, QORUnicodeString role, QORUnicodeString organization = {}) {
    values.Append(std::move(value));
    roles.Append(std::move(role));
    organizations.Append(std::move(organization));
  }
  bool IsEmpty() const { return values.IsEmpty(); }
};

// Life-cycle data beside the identifiers (QORIExchangeProductLifeCycle).
struct QORExchangeLifeCycleData {
  QORExchangeLifeCycleLists versions;
  QORUnicodeString name, revision, created, updated, maturity;
  QORListValQORUnicodeString attributeKeys, attributeValues;

  void AddAttribute(QORUnicodeString key, QORUnicodeString value) {
    attributeKeys.Append(std::move(key));
    attributeValues.Append(std::move(value));
  }
};

// A user-defined geolocation (QORIExchangeGeoLocation): the coordinate reference system's texts
// and the location's properties.
struct QORExchangeGeoLocationData {
  QORUnicodeString crs[4];  // description, authority, version, code
  QORListValQORUnicodeString names, values, types;
};

// Header data of a document (QORIExchangeDocumentHeaderInfo).
struct QORExchangeHeaderData {
  QORUnicodeString identifier, formationIdentifier, name, description, type, format, date;
  QORUnicodeString person, organization;
  int kind = 0;  // 0 primary geometry, 3 supporting document
  // The document's files (QORIExchangeDocumentFiles, answered when there is one).
  QORListValQORUnicodeString files;
  // The filtering options (QORIExchangeFilteringOptions, answered when given).
  bool hasFiltering = false, tessellatedRequested = false;
  bool hasBox = false;
  double box[6] = {0, 0, 0, 0, 0, 0};  // minimum x, y, z, maximum x, y, z

  void SetBox(double xmin, double ymin, double zmin, double xmax, double ymax, double zmax) {
    const double values[6] = {xmin, ymin, zmin, xmax, ymax, zmax};
    for (int i = 0; i < 6; ++i) box[i] = values[i];
    hasBox = true;
  }
};

// Holds the optional PLM object and lifecycle data that products, instances and documents share.
class QOR_EXPORT QORExchangeMemPLMHolder : public virtual QORIExchangePLMObject,
                                           public virtual QORIExchangeProductLifeCycle,
                                           public virtual QORIExchangePLMProperties {
 public:
  // Giving PLM or lifecycle data makes the object answer the matching interface.
  QORExchangePLMData& PLM() {
    _HasPLM = true;
    return _PLM;
  }
  void AddLifeCycleIdentifier(QORUnicodeString value, QORUnicodeString role, QORUnicodeString organization = {}) {
    _LifeCycle.Add(std::move(value), std::move(role), std::move(organization));
  }
  // Giving life-cycle data makes the object answer the lifecycle interface too.
  QORExchangeLifeCycleData& LifeCycle() {
    _HasLifeCycleData = true;
    return _LifeCycleData;
  }
  // A customised type makes the object answer QORIExchangePLMProperties.
  void SetCustomizedType(QORUnicodeString type, QORListValQORUnicodeString setMarkers = {}) {
    _CustomizedType = std::move(type);
    _SetMarkers = std::move(setMarkers);
  }
  bool HasPLM() const { return _HasPLM; }
  const QORExchangePLMData& GetPLMData() const { return _PLM; }
  const QORExchangeLifeCycleLists& GetLifeCycleData() const { return _LifeCycle; }
  const QORExchangeLifeCycleData* GetLifeCycleExtra() const { return _HasLifeCycleData ? &_LifeCycleData : nullptr; }
  const QORUnicodeString& CustomizedType() const { return _CustomizedType; }
  const QORListValQORUnicodeString& SetMarkers() const { return _SetMarkers; }

  HRESULT GetPLMAttributes(QORListValQORUnicodeString& keys, QORListValQORUnicodeString& values) override;
  HRESULT GetApproval(QORUnicodeString& status, QORUnicodeString& level, QORUnicodeString& date) override;
  HRESULT GetPLMDate(QORUnicodeString& date) override;
  HRESULT GetOwner(QORListValQORUnicodeString& keys, QORListValQORUnicodeString& values) override;
  HRESULT GetLifeCycleIdentifiers(QORListValQORUnicodeString& values, QORListValQORUnicodeString& roles,
                                  QORListValQORUnicodeString& organizations) override;
  HRESULT GetVersionIdentifiers(QORListValQORUnicodeString& values, QORListValQORUnicodeString& roles,
                                QORListValQORUnicodeString& organizations) override;
  HRESULT GetLifeCycleName(QORUnicodeString& name) override;
  HRESULT GetLifeCycleRevision(QORUnicodeString& revision) override;
  HRESULT GetCreationDate(QORUnicodeString& date) override;
  HRESULT GetUpdateDate(QORUnicodeString& date) override;
  HRESULT GetMaturity(QORUnicodeString& maturity) override;
  HRESULT GetLifeCycleAttributes(QORListValQORUnicodeString& keys, QORListValQORUnicodeString& values) override;
  // QORIExchangePLMProperties of an object that has no PLM properties of its own: none.
  HRESULT GetPLMProperties(QORListValQORUnicodeString& names, QORListValQORUnicodeString& values,
                           QORListValQORUnicodeString& types, QORListValQORUnicodeString& formattedValues,
                           QORListValQORUnicodeString& groups) override;
  HRESULT GetCustomizedType(QORUnicodeString& type, QORListValQORUnicodeString& setMarkers) override;

 protected:
  ~QORExchangeMemPLMHolder() override = default;
  // Answers the PLM object and lifecycle interfaces when their data was given; E_NOINTERFACE
  // otherwise (the caller goes on with its other interfaces).
  HRESULT AnswerPLM(const IID& iid, void** out);

 private:
  QORExchangePLMData _PLM;
  QORExchangeLifeCycleLists _LifeCycle;
  bool _HasPLM = false;
  QORExchangeLifeCycleData _LifeCycleData;
  bool _HasLifeCycleData = false;
  QORUnicodeString _CustomizedType;
  QORListValQORUnicodeString _SetMarkers;
};

class QOR_EXPORT QORExchangeMemRepresentation : public virtual QORIExchangeRepresentation {
 public:
  QORExchangeMemRepresentation(QORUnicodeString type, QORUnicodeString name)
      : _Type(std::move(type)), _Name(std::move(name)) {}

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  void SetName(QORUnicodeString name) { _Name = std::move(name); }
  const QORUnicodeString& Name() const { return _Name; }
  const QORUnicodeString& Type() const { return _Type; }

  HRESULT GetName(QORUnicodeString& name) override;
  HRESULT GetType(QORUnicodeString& type) override;

 protected:
  ~QORExchangeMemRepresentation() override = default;

 private:
  QORUnicodeString _Type, _Name;
};
using QORExchangeMemRepresentation_var = QORVar<QORExchangeMemRepresentation>;

// "ProductStructureRepresentation".
class QOR_EXPORT QORExchangeMemProductRepresentation : public QORExchangeMemRepresentation,
                                                       public virtual QORIExchangeProductRepresentation {
 public:
  QORExchangeMemProductRepresentation() : QORExchangeMemRepresentation(kQORProductStructureRepresentation, {}) {}

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  void SetRoots(QORListValQORIExchangeProduct_var roots) { _Roots = std::move(roots); }
  HRESULT GetRootProducts(QORListValQORIExchangeProduct_var& roots) override;

 protected:
  ~QORExchangeMemProductRepresentation() override = default;

 private:
  QORListValQORIExchangeProduct_var _Roots;
};

// "AnnotationSetRepresentation": for now the geometry identifiers its annotation sets refer to.
class QOR_EXPORT QORExchangeMemAnnotationSetRepresentation : public QORExchangeMemRepresentation,
                                                             public virtual QORIExchangeAnnotationSetRepresentation {
 public:
  explicit QORExchangeMemAnnotationSetRepresentation(QORUnicodeString name)
      : QORExchangeMemRepresentation(kQORAnnotationSetRepresentation, std::move(name)) {}

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  void AddGeometryLink(QORExchangeGeometryLink link) { _Links.Append(std::move(link)); }
  HRESULT GetGeometryLinks(QORListValQORExchangeGeometryLink& links) override;

  // Semantic PMI (QORExchangeMemPMI.h): the representation keeps every shape aspect and item it is
  // given, which refer to each other by address; it lists the derived aspects and the items in the
  // order given, and one annotation set while it holds any.
  void AddDerivedShapeAspect(const QORBaseUnknown_var& aspect) { _Derived.Append(aspect); }
  void AddItem(const QORBaseUnknown_var& item) { _Items.Append(item); }
  void Keep(const QORBaseUnknown_var& object) { _Kept.Append(object); }
  const QORListVal<QORBaseUnknown_var>& Derived() const { return _Derived; }
  // Every aspect and item it keeps, in the order given.
  const QORListVal<QORBaseUnknown_var>& Kept() const { return _Kept; }
  HRESULT GetAnnotationSets(QORListVal<QORBaseUnknown_var>& sets) override;
  HRESULT GetDerivedShapeAspects(QORListVal<QORBaseUnknown_var>& aspects) override;
  HRESULT GetItems(const IID& iid, QORListVal<QORBaseUnknown_var>& items) override;

 protected:
  ~QORExchangeMemAnnotationSetRepresentation() override = default;

 private:
  QORListValQORExchangeGeometryLink _Links;
  QORListVal<QORBaseUnknown_var> _Derived, _Items, _Kept;
  QORBaseUnknown_var _Set;
};
using QORExchangeMemAnnotationSetRepresentation_var = QORVar<QORExchangeMemAnnotationSetRepresentation>;

class QORExchangeMemProduct;
class QORExchangeMemMaterial;
using QORExchangeMemProduct_var = QORVar<QORExchangeMemProduct>;
using QORExchangeMemMaterial_var = QORVar<QORExchangeMemMaterial>;

// An input document: the main input of an export or the document of one product. It answers
// QORIExchangeDocumentHeaderInfo once a header was given, and the PLM interfaces once their data
// was given.
class QOR_EXPORT QORExchangeMemInputDocument : public virtual QORIExchangeInputDocument,
                                               public virtual QORIExchangeDocumentHeaderInfo,
                                               public virtual QORIExchangeDocumentFiles,
                                               public virtual QORIExchangeFilteringOptions,
                                               public QORExchangeMemPLMHolder {
 public:
  QORExchangeMemInputDocument() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  void SetPath(QORUnicodeString path) { _Path = std::move(path); }
  // Adds a plain representation, or replaces the one of that type (keeping its place).
  QORExchangeMemRepresentation& AddRepresentation(const QORUnicodeString& type, const QORUnicodeString& name);
  // Puts any representation object under `type` (later kinds of representation come this way);
  // a null one takes the type out of the document.
  void SetRepresentation(const QORUnicodeString& type, QORIExchangeRepresentation_var representation);
  bool HasRepresentations() const { return !_Representations.empty(); }
  // Giving a header makes the document answer QORIExchangeDocumentHeaderInfo.
  QORExchangeHeaderData& Header() {
    _HasHeader = true;
    return _Header;
  }
  bool HasHeader() const { return _HasHeader; }
  const QORExchangeHeaderData& GetHeaderData() const { return _Header; }
  int LoadCount() const { return _Loads; }
  int CloseCount() const { return _Closes; }

  // What a design keeps beside the exchange data: its name and its products and materials in
  // creation order (the design builder fills these for the main input).
  void SetDesignName(QORUnicodeString name) { _DesignName = std::move(name); }
  const QORUnicodeString& DesignName() const { return _DesignName; }
  std::vector<QORExchangeMemProduct_var>& DesignProducts() { return _Products; }
  std::vector<QORExchangeMemMaterial_var>& DesignMaterials() { return _Materials; }
  std::vector<QORExchangeMemProduct_var>& DesignRoots() { return _Roots; }

  // QORIExchangeInputDocument
  HRESULT Load(const QORUnicodeString& path) override;
  HRESULT Close() override;
  HRESULT GetPath(QORUnicodeString& path) override;
  HRESULT GetRepresentation(const QORUnicodeString& type, QORIExchangeRepresentation_var& representation) override;
  HRESULT SetOption(const QORUnicodeString& key, const QORUnicodeString& value) override;
  HRESULT GetOption(const QORUnicodeString& key, QORUnicodeString& value) override;
  HRESULT GetRepresentationTypes(QORListValQORUnicodeString& types) override;
  // QORIExchangeDocumentHeaderInfo
  HRESULT GetDocumentIdentifier(QORUnicodeString& identifier) override;
  HRESULT GetDocumentFormationIdentifier(QORUnicodeString& formationIdentifier) override;
  HRESULT GetDocumentName(QORUnicodeString& name) override;
  HRESULT GetDocumentDescription(QORUnicodeString& description) override;
  HRESULT GetDocumentFormat(QORUnicodeString& type, QORUnicodeString& format, QORUnicodeString& third,
                            QORUnicodeString& fourth) override;
  HRESULT GetDocumentDate(QORUnicodeString& date) override;
  HRESULT GetBoundingBox(double& xmin, double& ymin, double& zmin, double& xmax, double& ymax, double& zmax) override;
  HRESULT GetDocumentOwner(QORUnicodeString& person, QORUnicodeString& organization) override;
  HRESULT GetDocumentKind(int& kind) override;
  // QORIExchangeDocumentFiles, QORIExchangeFilteringOptions
  HRESULT GetDocumentFiles(QORListValQORUnicodeString& paths) override;
  HRESULT IsTessellatedRepresentationRequested(bool& tessellated) override;

 protected:
  ~QORExchangeMemInputDocument() override;  // out of line: products are incomplete here

 private:
  QORUnicodeString _Path;
  std::vector<std::pair<QORUnicodeString, QORIExchangeRepresentation_var>> _Representations;
  QORListValQORUnicodeString _OptionKeys, _OptionValues;
  QORExchangeHeaderData _Header;
  bool _HasHeader = false;
  int _Loads = 0, _Closes = 0;
  QORUnicodeString _DesignName;
  std::vector<QORExchangeMemProduct_var> _Products, _Roots;
  std::vector<QORExchangeMemMaterial_var> _Materials;
};
using QORExchangeMemInputDocument_var = QORVar<QORExchangeMemInputDocument>;

class QORExchangeMemProductInstance;
using QORExchangeMemProductInstance_var = QORVar<QORExchangeMemProductInstance>;

class QOR_EXPORT QORExchangeMemProduct : public virtual QORIExchangeProduct,
                                         public virtual QORIExchangeUserProperties,
                                         public virtual QORIExchangePLMProperties,
                                         public virtual QORIExchangeMaterialApplication,
                                         public virtual QORIExchangeProductDocuments,
                                         public virtual QORIExchangeProductWithExtension,
                                         public virtual QORIExchangeGeoLocation,
                                         public QORExchangeMemPLMHolder {
 public:
  explicit QORExchangeMemProduct(QORUnicodeString identifier = {}) : _Identifier(std::move(identifier)) {}

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORExchangeMemProduct& SetIdentification(QORUnicodeString identifier, QORUnicodeString version = {},
                                           QORUnicodeString name = {}, QORUnicodeString description = {},
                                           QORUnicodeString nomenclature = {});
  QORExchangeMemProduct& SetSource(int source) {
    _Source = source;
    return *this;
  }
  QORExchangeMemProduct& SetNumber(int number) {
    _Number = number;
    return *this;
  }
  QORExchangeMemProduct& SetFileName(QORUnicodeString fileName) {
    _FileName = std::move(fileName);
    return *this;
  }
  // The key a design file names the product by (its identifier unless set).
  void SetKey(QORUnicodeString key) { _Key = std::move(key); }
  const QORUnicodeString& Key() const { return _Key.IsEmpty() ? _Identifier : _Key; }

  // The product's document, made on first use.
  QORExchangeMemInputDocument& Document();
  bool HasDocument() const { return static_cast<bool>(_Document); }
  QORExchangeMemRepresentation& AddRepresentation(const QORUnicodeString& type, const QORUnicodeString& name) {
    return Document().AddRepresentation(type, name);
  }
  QORExchangeHeaderData& DocumentHeader() { return Document().Header(); }

  QORExchangeMemProduct& AddUserProperty(QORUnicodeString name, QORUnicodeString value, QORUnicodeString type,
                                         QORUnicodeString formattedValue = {}, QORUnicodeString group = {}) {
    _UserProperties.Add(std::move(name), std::move(value), std::move(type), std::move(formattedValue), std::move(group));
    return *this;
  }
  QORExchangeMemProduct& AddPLMProperty(QORUnicodeString name, QORUnicodeString value, QORUnicodeString type,
                                        QORUnicodeString formattedValue = {}, QORUnicodeString group = {}) {
    _PLMProperties.Add(std::move(name), std::move(value), std::move(type), std::move(formattedValue), std::move(group));
    return *this;
  }
  QORExchangeMemProduct& AddMaterial(QORExchangeMemMaterial& material);
  // Places `child` in this product. Null, and nothing added, when this product is `child` or lies
  // below it: a product cannot contain itself.
  QORExchangeMemProductInstance* AddInstance(QORExchangeMemProduct& child, QORUnicodeString identifier = {},
                                             QORUnicodeString name = {},
                                             const QORMathTransformation& placement = QORMathTransformation());
  // Whether `other` is this product or lies somewhere below it.
  bool Contains(const QORExchangeMemProduct& other) const;


  const QORUnicodeString& Identifier() const { return _Identifier; }
  const QORUnicodeString& Version() const { return _Version; }
  const QORUnicodeString& Name() const { return _Name; }
  const QORUnicodeString& Description() const { return _Description; }
  const QORUnicodeString& Nomenclature() const { return _Nomenclature; }
  int Source() const { return _Source; }
  int Number() const { return _Number; }
  const QORUnicodeString& FileName() const { return _FileName; }
  const std::vector<QORExchangeMemProductInstance_var>& Instances() const { return _Instances; }
  const std::vector<QORExchangeMemMaterial_var>& Materials() const { return _Materials; }
  const QORExchangePropertyLists& UserProperties() const { return _UserProperties; }
  const QORExchangePropertyLists& PLMProperties() const { return _PLMProperties; }
  QORExchangeMemInputDocument* DocumentIfAny() const { return _Document.Get(); }

  // QORIExchangeProduct
  HRESULT GetProductInformation(QORUnicodeString& identifier, QORUnicodeString& version, QORUnicodeString& name,
                                QORUnicodeString& description, QORUnicodeString& nomenclature, int& source) override;
  HRESULT GetProductInstances(QORListValQORIExchangeProductInstance_var& instances) override;
  HRESULT GetDocument(QORIExchangeInputDocument_var& document) override;
  HRESULT GetRepresentationFileName(QORUnicodeString& fileName) override;
  HRESULT GetNumericIdentifier(int& identifier) override;
  // QORIExchangeUserProperties, QORIExchangePLMProperties
  HRESULT GetUserProperties(QORListValQORUnicodeString& names, QORListValQORUnicodeString& values,
                            QORListValQORUnicodeString& types, QORListValQORUnicodeString& formattedValues,
                            QORListValQORUnicodeString& groups) override;
  HRESULT GetPLMProperties(QORListValQORUnicodeString& names, QORListValQORUnicodeString& values,
                           QORListValQORUnicodeString& types, QORListValQORUnicodeString& formattedValues,
                           QORListValQORUnicodeString& groups) override;
  // QORIExchangeMaterialApplication
  HRESULT GetMaterialCount(int& count) override;
  HRESULT GetMaterial(int index, QORIExchangeMaterialReference_var& material) override;

  // Documents besides the product's own (a datasheet, a standard): with one, the product answers
  // QORIExchangeProductDocuments with its own document first.
  QORExchangeMemInputDocument& AddDocument();
  // A named extension of user properties (QORIExchangeProductWithExtension).
  QORExchangePropertyLists& AddExtension(QORUnicodeString name);
  // Giving a geolocation makes the product answer QORIExchangeGeoLocation.
  QORExchangeGeoLocationData& GeoLocation() {
    _HasGeoLocation = true;
    return _GeoLocation;
  }
  const std::vector<QORExchangeMemInputDocument_var>& ExtraDocuments() const { return _ExtraDocuments; }
  const std::vector<std::pair<QORUnicodeString, QORExchangePropertyLists>>& Extensions() const { return _Extensions; }
  const QORExchangeGeoLocationData* GeoLocationIfAny() const { return _HasGeoLocation ? &_GeoLocation : nullptr; }
  // The product's mechanism list (QORExchangeMemMechanisms.h): with one, the product answers
  // QORIExchangeProductTmp through it.
  void SetMechanisms(QORBaseUnknown_var mechanisms) { _Mechanisms = std::move(mechanisms); }
  QORBaseUnknown* MechanismsIfAny() const { return _Mechanisms.Get(); }
  // QORIExchangeProductDocuments, QORIExchangeProductWithExtension, QORIExchangeGeoLocation
  HRESULT GetProductDocuments(QORListVal<QORIExchangeInputDocument_var>& documents) override;
  HRESULT GetExtensionCount(int& count) override;
  HRESULT GetExtensionName(int index, QORUnicodeString& name) override;
  HRESULT GetExtension(int index, QORIExchangeUserProperties_var& properties) override;
  HRESULT GetCoordinateReferenceSystem(QORUnicodeString texts[8]) override;
  HRESULT GetGeoLocationProperties(QORListValQORUnicodeString& names, QORListValQORUnicodeString& values,
                                   QORListValQORUnicodeString& types) override;

 protected:
  ~QORExchangeMemProduct() override;  // out of line: instances are incomplete here

 private:
  QORUnicodeString _Identifier, _Version, _Name, _Description, _Nomenclature, _FileName, _Key;
  int _Source = 2;
  int _Number = 0;
  QORExchangeMemInputDocument_var _Document;
  std::vector<QORExchangeMemProductInstance_var> _Instances;
  std::vector<QORExchangeMemMaterial_var> _Materials;
  QORExchangePropertyLists _UserProperties, _PLMProperties;
  std::vector<QORExchangeMemInputDocument_var> _ExtraDocuments;
  std::vector<std::pair<QORUnicodeString, QORExchangePropertyLists>> _Extensions;
  QORExchangeGeoLocationData _GeoLocation;
  bool _HasGeoLocation = false;
  QORBaseUnknown_var _Mechanisms;
};

// A material: a product of its own that also answers QORIExchangeMaterialReference.
class QOR_EXPORT QORExchangeMemMaterial : public QORExchangeMemProduct,
                                          public virtual QORIExchangeMaterialReference {
 public:
  explicit QORExchangeMemMaterial(QORUnicodeString identifier = {}) : QORExchangeMemProduct(std::move(identifier)) {}

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  // The material's name: its identifier.
  HRESULT GetMaterialName(QORUnicodeString& name) override;

 protected:
  ~QORExchangeMemMaterial() override = default;
};

class QOR_EXPORT QORExchangeMemProductInstance : public virtual QORIExchangeProductInstance,
                                                 public QORExchangeMemPLMHolder,
                                                 public QORExchangeMemEffectivityHolder {
 public:
  QORExchangeMemProductInstance(QORExchangeMemProduct& product, QORUnicodeString identifier, QORUnicodeString name,
                                const QORMathTransformation& placement)
      : _Product(&product), _Identifier(std::move(identifier)), _Name(std::move(name)), _Placement(placement) {}

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  QORExchangeMemProductInstance& SetName(QORUnicodeString identifier, QORUnicodeString name) {
    _Identifier = std::move(identifier);
    _Name = std::move(name);
    return *this;
  }
  QORExchangeMemProductInstance& SetPosition(const QORMathTransformation& placement) {
    _Placement = placement;
    return *this;
  }
  const QORUnicodeString& Identifier() const { return _Identifier; }
  const QORUnicodeString& Name() const { return _Name; }
  const QORMathTransformation& Placement() const { return _Placement; }
  QORExchangeMemProduct& Product() const { return *_Product; }

  HRESULT GetInstanceName(QORUnicodeString& identifier, QORUnicodeString& name) override;
  HRESULT GetPosition(double matrix[9], double translation[3]) override;
  HRESULT GetTransformation(QORMathTransformation& placement) override;
  HRESULT GetReferenceProduct(QORIExchangeProduct_var& product) override;

 protected:
  ~QORExchangeMemProductInstance() override = default;

 private:
  QORExchangeMemProduct_var _Product;
  QORUnicodeString _Identifier, _Name;
  QORMathTransformation _Placement;
};

// An identifier property holding one text.
class QOR_EXPORT QORExchangeMemIdProperty : public virtual QORIExchangeIdProperty {
 public:
  explicit QORExchangeMemIdProperty(QORUnicodeString identifier) : _Identifier(std::move(identifier)) {}

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  HRESULT GetIdentifier(QORUnicodeString& identifier) override;

 protected:
  ~QORExchangeMemIdProperty() override = default;

 private:
  QORUnicodeString _Identifier;
};

// An error log that keeps its messages (and the file it was opened on) in memory.
class QOR_EXPORT QORExchangeMemLogError : public virtual QORIExchangeLogError {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;

  const QORUnicodeString& File() const { return _File; }

  HRESULT OpenLog(const QORUnicodeString& file) override;
  HRESULT PutLogMessage(const QORUnicodeString& message) override;
  HRESULT GetLogMessages(QORListValQORUnicodeString& messages) override;

 protected:
  ~QORExchangeMemLogError() override = default;

 private:
  QORUnicodeString _File;
  QORListValQORUnicodeString _Messages;
};

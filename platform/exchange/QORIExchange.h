#pragma once
// The host's exchange model as an exporter sees it: input documents and their representations,
// products, product instances and the data attached to them (properties, PLM and lifecycle data,
// document headers, materials). Every interface derives virtually from QORBaseUnknown, so one
// object may answer several of them with one reference count; handles are `QORIFoo_var`, lists
// are numbered from 1 and hold one reference per handle.
//
// Operations are listed in slot order. Where an exporter calls an operation by its role or its
// position ("the load operation", "the first operation"), the comment on it says which role it is.
// Every query fills its out arguments only; a list argument is emptied first.
#include "QORBaseUnknown.h"
#include "QORListVal.h"
#include "QORListValQORUnicodeString.h"
#include "QORMathTransformation.h"
#include "QORMetaClass.h"
#include "QORUnicodeString.h"
#include "QORVar.h"

// The meta-class of an exchange interface, made on first use.
template <class I>
const QORMetaClass* QORExchangeInterfaceMeta(const char* name) {
  static QORMetaSlot slot;
  return slot.Get({name, QORBaseUnknown::MetaObject(), "QORNull", QORMetaKind::Interface, &I::kIID});
}

// The frame of an exchange interface declared in one line: its identifier, its meta-class and a
// protected destructor (interfaces are released, never deleted). The operations follow it.
#define QOR_EXCHANGE_INTERFACE(Name, guid)                                                    \
 public:                                                                                      \
  static constexpr IID kIID = QORParseGuid(guid);                                             \
  static const QORMetaClass* MetaObject() { return QORExchangeInterfaceMeta<Name>(#Name); }  \
                                                                                              \
 protected:                                                                                   \
  ~Name() override = default;                                                                 \
                                                                                              \
 public:

class QORIExchangeRepresentation;
class QORIExchangeProduct;
class QORIExchangeProductInstance;
class QORIExchangeMaterialReference;
using QORIExchangeRepresentation_var = QORVar<QORIExchangeRepresentation>;
using QORIExchangeProduct_var = QORVar<QORIExchangeProduct>;
using QORIExchangeProductInstance_var = QORVar<QORIExchangeProductInstance>;
using QORIExchangeMaterialReference_var = QORVar<QORIExchangeMaterialReference>;
using QORListValQORIExchangeProduct_var = QORListVal<QORIExchangeProduct_var>;
using QORListValQORIExchangeProductInstance_var = QORListVal<QORIExchangeProductInstance_var>;

// Representation names an input document is asked for.
inline constexpr const char* kQORProductStructureRepresentation = "ProductStructureRepresentation";
inline constexpr const char* kQORAnnotationSetRepresentation = "AnnotationSetRepresentation";
inline constexpr const char* kQORBoundaryRepresentation = "BoundaryRepresentation";
inline constexpr const char* kQORTessellatedRepresentation = "TessellatedRepresentation";
inline constexpr const char* kQORStreamRepresentation = "StreamRepresentation";
// Every name above and the other ones exporters ask for.
inline constexpr const char* kQORRepresentationTypes[] = {
    "ProductStructureRepresentation",        "AlternateProductRepresentation",
    "KinematicsRepresentation",              "AnnotationSetRepresentation",
    "AdvFilterRepresentation",               "BoundaryRepresentation",
    "TessellatedRepresentation",             "3dTessellatedAnnotationRepresentation",
    "3dSemanticAnnotationRepresentation",    "Vorn_KINEMATIC_REPRESENTATION",
    "StreamRepresentation"};

// A document of the host: the main input of an export, or the document of one product that holds
// its representations.
class QOR_EXPORT QORIExchangeInputDocument : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{2BE8541A-8470-4672-BBEA-E21A45A5385A}");
  static const QORMetaClass* MetaObject() {
    return QORExchangeInterfaceMeta<QORIExchangeInputDocument>("QORIExchangeInputDocument");
  }

  // The load operation (first slot): makes the document ready to be read; an empty path reloads
  // what the document already designates.
  virtual HRESULT Load(const QORUnicodeString& path) = 0;
  // The closing operation.
  virtual HRESULT Close() = 0;
  // The path query: S_FALSE and an empty path when the document has no file.
  virtual HRESULT GetPath(QORUnicodeString& path) = 0;
  // The representation query by type name: S_OK with the representation, S_FALSE and a null
  // handle when the document holds none of that type, E_INVALIDARG for an empty name.
  virtual HRESULT GetRepresentation(const QORUnicodeString& type, QORIExchangeRepresentation_var& representation) = 0;
  // The set-option operation, key then value; a later value for a key replaces the earlier one.
  virtual HRESULT SetOption(const QORUnicodeString& key, const QORUnicodeString& value) = 0;
  // S_FALSE and an empty value for an option never set.
  virtual HRESULT GetOption(const QORUnicodeString& key, QORUnicodeString& value) = 0;
  // The type names of the representations the document holds, in the order they were added.
  virtual HRESULT GetRepresentationTypes(QORListValQORUnicodeString& types) = 0;

 protected:
  ~QORIExchangeInputDocument() override = default;
};
using QORIExchangeInputDocument_var = QORVar<QORIExchangeInputDocument>;

class QOR_EXPORT QORIExchangeRepresentation : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{36C81AB9-51D3-4FEE-B5A0-A123D1F3EC0A}");
  static const QORMetaClass* MetaObject() {
    return QORExchangeInterfaceMeta<QORIExchangeRepresentation>("QORIExchangeRepresentation");
  }

  virtual HRESULT GetName(QORUnicodeString& name) = 0;
  // The type name the representation is asked for by ("BoundaryRepresentation", ...).
  virtual HRESULT GetType(QORUnicodeString& type) = 0;

 protected:
  ~QORIExchangeRepresentation() override = default;
};

// "ProductStructureRepresentation": the roots of the product structure.
class QOR_EXPORT QORIExchangeProductRepresentation : public virtual QORIExchangeRepresentation {
 public:
  static constexpr IID kIID = QORParseGuid("{E4435EC0-886F-405B-974D-68E31DDC19F6}");
  static const QORMetaClass* MetaObject() {
    return QORExchangeInterfaceMeta<QORIExchangeProductRepresentation>("QORIExchangeProductRepresentation");
  }

  virtual HRESULT GetRootProducts(QORListValQORIExchangeProduct_var& roots) = 0;

 protected:
  ~QORIExchangeProductRepresentation() override = default;
};
using QORIExchangeProductRepresentation_var = QORVar<QORIExchangeProductRepresentation>;

// One record of the geometry-identifier query of an annotation set: the instance path of the
// annotated geometry, then three texts.
struct QORExchangeGeometryLink {
  QORListValQORUnicodeString path;
  QORUnicodeString annotation;   // first text
  QORUnicodeString instanceKey;  // second text
  QORUnicodeString geometryId;   // third text
  friend bool operator==(const QORExchangeGeometryLink&, const QORExchangeGeometryLink&) = default;
};
using QORListValQORExchangeGeometryLink = QORListVal<QORExchangeGeometryLink>;

// "AnnotationSetRepresentation".
class QOR_EXPORT QORIExchangeAnnotationSetRepresentation : public virtual QORIExchangeRepresentation {
 public:
  static constexpr IID kIID = QORParseGuid("{31A83AE9-3B3C-4FF8-AD67-897B341FFEA7}");
  static const QORMetaClass* MetaObject() {
    return QORExchangeInterfaceMeta<QORIExchangeAnnotationSetRepresentation>("QORIExchangeAnnotationSetRepresentation");
  }

  // The record query (the interface's first operation).
  virtual HRESULT GetGeometryLinks(QORListValQORExchangeGeometryLink& links) = 0;
  // Its semantic PMI (QORIExchangeAnnotationSet.h): the annotation sets it holds, the shape
  // aspects derived in it, and its PMI items that answer the interface `iid`, each in its order.
  virtual HRESULT GetAnnotationSets(QORListVal<QORBaseUnknown_var>& sets) = 0;
  virtual HRESULT GetDerivedShapeAspects(QORListVal<QORBaseUnknown_var>& aspects) = 0;
  virtual HRESULT GetItems(const IID& iid, QORListVal<QORBaseUnknown_var>& items) = 0;

 protected:
  ~QORIExchangeAnnotationSetRepresentation() override = default;
};
using QORIExchangeAnnotationSetRepresentation_var = QORVar<QORIExchangeAnnotationSetRepresentation>;

class QOR_EXPORT QORIExchangeDocumentHeaderInfo : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{78DD8E4F-24C1-4DE4-9F16-182BB4C8EDC7}");
  static const QORMetaClass* MetaObject() {
    return QORExchangeInterfaceMeta<QORIExchangeDocumentHeaderInfo>("QORIExchangeDocumentHeaderInfo");
  }

  virtual HRESULT GetDocumentIdentifier(QORUnicodeString& identifier) = 0;
  virtual HRESULT GetDocumentFormationIdentifier(QORUnicodeString& formationIdentifier) = 0;
  virtual HRESULT GetDocumentName(QORUnicodeString& name) = 0;
  virtual HRESULT GetDocumentDescription(QORUnicodeString& description) = 0;
  // The format query: document type, document format, and two texts the host keeps empty.
  virtual HRESULT GetDocumentFormat(QORUnicodeString& type, QORUnicodeString& format, QORUnicodeString& third,
                                    QORUnicodeString& fourth) = 0;
  // The date query, e.g. "2008-08-10T13:32:15.0Z".
  virtual HRESULT GetDocumentDate(QORUnicodeString& date) = 0;
  // The box query: E_FAIL, values unchanged, when the document has no box.
  virtual HRESULT GetBoundingBox(double& xmin, double& ymin, double& zmin, double& xmax, double& ymax,
                                 double& zmax) = 0;
  // The owner query: the person and the organisation that own the document.
  virtual HRESULT GetDocumentOwner(QORUnicodeString& person, QORUnicodeString& organization) = 0;
  // The document kind: 0 primary geometry, 3 supporting document, any other value neither.
  virtual HRESULT GetDocumentKind(int& kind) = 0;

 protected:
  ~QORIExchangeDocumentHeaderInfo() override = default;
};
using QORIExchangeDocumentHeaderInfo_var = QORVar<QORIExchangeDocumentHeaderInfo>;

class QOR_EXPORT QORIExchangeProduct : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{0607D203-BA0F-465E-91B5-24EA83595F57}");
  static const QORMetaClass* MetaObject() { return QORExchangeInterfaceMeta<QORIExchangeProduct>("QORIExchangeProduct"); }

  // The identification (information) query, first slot: identifier, formation (version)
  // identifier, name, description, nomenclature, and the make-or-buy source (0 made, 1 bought,
  // 2 not known).
  virtual HRESULT GetProductInformation(QORUnicodeString& identifier, QORUnicodeString& version,
                                        QORUnicodeString& name, QORUnicodeString& description,
                                        QORUnicodeString& nomenclature, int& source) = 0;
  // The product's list of child instances.
  virtual HRESULT GetProductInstances(QORListValQORIExchangeProductInstance_var& instances) = 0;
  // The document query: the product's document (its representations, header and PLM data);
  // S_FALSE and a null handle for a product without one.
  virtual HRESULT GetDocument(QORIExchangeInputDocument_var& document) = 0;
  // The representation-file-name query: S_OK with the name, S_FALSE and an empty text when the
  // product names no file.
  virtual HRESULT GetRepresentationFileName(QORUnicodeString& fileName) = 0;
  // The numeric identifier query.
  virtual HRESULT GetNumericIdentifier(int& identifier) = 0;

 protected:
  ~QORIExchangeProduct() override = default;
};

class QOR_EXPORT QORIExchangeProductInstance : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{C5481FDC-9DB5-4468-B54C-88B2EBCC70AB}");
  static const QORMetaClass* MetaObject() {
    return QORExchangeInterfaceMeta<QORIExchangeProductInstance>("QORIExchangeProductInstance");
  }

  // The instance-name query: identifier, then name.
  virtual HRESULT GetInstanceName(QORUnicodeString& identifier, QORUnicodeString& name) = 0;
  // The position query: the 3x3 matrix row by row and the translation.
  virtual HRESULT GetPosition(double matrix[9], double translation[3]) = 0;
  // The same placement as a transformation.
  virtual HRESULT GetTransformation(QORMathTransformation& placement) = 0;
  // The product the instance places.
  virtual HRESULT GetReferenceProduct(QORIExchangeProduct_var& product) = 0;

 protected:
  ~QORIExchangeProductInstance() override = default;
};

// The user-defined attributes of an object: five parallel lists, one entry per property
// (name, value, value type or magnitude, formatted value, group).
class QOR_EXPORT QORIExchangeUserProperties : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{1B6AE956-227D-4B12-A008-37AE024E5EAA}");
  static const QORMetaClass* MetaObject() {
    return QORExchangeInterfaceMeta<QORIExchangeUserProperties>("QORIExchangeUserProperties");
  }

  virtual HRESULT GetUserProperties(QORListValQORUnicodeString& names, QORListValQORUnicodeString& values,
                                    QORListValQORUnicodeString& types, QORListValQORUnicodeString& formattedValues,
                                    QORListValQORUnicodeString& groups) = 0;

 protected:
  ~QORIExchangeUserProperties() override = default;
};
using QORIExchangeUserProperties_var = QORVar<QORIExchangeUserProperties>;

// The PLM properties of an object, in the five lists of the user properties.
class QOR_EXPORT QORIExchangePLMProperties : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{7169FEB9-DFD3-4A5B-AE1F-79700043FF12}");
  static const QORMetaClass* MetaObject() {
    return QORExchangeInterfaceMeta<QORIExchangePLMProperties>("QORIExchangePLMProperties");
  }

  virtual HRESULT GetPLMProperties(QORListValQORUnicodeString& names, QORListValQORUnicodeString& values,
                                   QORListValQORUnicodeString& types, QORListValQORUnicodeString& formattedValues,
                                   QORListValQORUnicodeString& groups) = 0;
  // The customised type of the object and the markers of its property sets ("ootb": the
  // properties are the PLM system's own).
  virtual HRESULT GetCustomizedType(QORUnicodeString& type, QORListValQORUnicodeString& setMarkers) = 0;

 protected:
  ~QORIExchangePLMProperties() override = default;
};
using QORIExchangePLMProperties_var = QORVar<QORIExchangePLMProperties>;

// PLM object data of a product, an instance or a document.
class QOR_EXPORT QORIExchangePLMObject : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{15E93B22-B6DF-4245-84DD-00892456D0AC}");
  static const QORMetaClass* MetaObject() { return QORExchangeInterfaceMeta<QORIExchangePLMObject>("QORIExchangePLMObject"); }

  // Attribute keys and values ("VNAME": the version name).
  virtual HRESULT GetPLMAttributes(QORListValQORUnicodeString& keys, QORListValQORUnicodeString& values) = 0;
  // The approval query: status, level, date text.
  virtual HRESULT GetApproval(QORUnicodeString& status, QORUnicodeString& level, QORUnicodeString& date) = 0;
  // The date query.
  virtual HRESULT GetPLMDate(QORUnicodeString& date) = 0;
  // Owner keys and values ("ORGANIZATION", "ORGANIZATION NAME", "ORGANIZATION DESCRIPTION",
  // "PERSON", "ROLE").
  virtual HRESULT GetOwner(QORListValQORUnicodeString& keys, QORListValQORUnicodeString& values) = 0;

 protected:
  ~QORIExchangePLMObject() override = default;
};
using QORIExchangePLMObject_var = QORVar<QORIExchangePLMObject>;

class QOR_EXPORT QORIExchangeProductLifeCycle : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{FC781908-62DE-47E6-970B-40E901BD14B1}");
  static const QORMetaClass* MetaObject() {
    return QORExchangeInterfaceMeta<QORIExchangeProductLifeCycle>("QORIExchangeProductLifeCycle");
  }

  // The identifier query (first slot): three parallel lists, the identifiers, their roles
  // ("InternalMapping", "XPhysicalID", ...) and the organisations that issued them.
  virtual HRESULT GetLifeCycleIdentifiers(QORListValQORUnicodeString& values, QORListValQORUnicodeString& roles,
                                          QORListValQORUnicodeString& organizations) = 0;
  // The version identifiers, as three parallel lists like the identifiers.
  virtual HRESULT GetVersionIdentifiers(QORListValQORUnicodeString& values, QORListValQORUnicodeString& roles,
                                        QORListValQORUnicodeString& organizations) = 0;
  // The name and the revision (version text) the PLM system knows the object by.
  virtual HRESULT GetLifeCycleName(QORUnicodeString& name) = 0;
  virtual HRESULT GetLifeCycleRevision(QORUnicodeString& revision) = 0;
  // Dates as the PLM system gives them (ISO 8601 expected), and the maturity state ("IN_WORK").
  virtual HRESULT GetCreationDate(QORUnicodeString& date) = 0;
  virtual HRESULT GetUpdateDate(QORUnicodeString& date) = 0;
  virtual HRESULT GetMaturity(QORUnicodeString& maturity) = 0;
  // Attribute keys and values ("ExportMode": "reference" or "partial_structure").
  virtual HRESULT GetLifeCycleAttributes(QORListValQORUnicodeString& keys, QORListValQORUnicodeString& values) = 0;

 protected:
  ~QORIExchangeProductLifeCycle() override = default;
};
using QORIExchangeProductLifeCycle_var = QORVar<QORIExchangeProductLifeCycle>;

// The identifier of an element, for name-based identifiers.
class QOR_EXPORT QORIExchangeIdProperty : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{0F26B10B-1C6E-46CA-9ECC-F973FC561D5C}");
  static const QORMetaClass* MetaObject() { return QORExchangeInterfaceMeta<QORIExchangeIdProperty>("QORIExchangeIdProperty"); }

  // First slot.
  virtual HRESULT GetIdentifier(QORUnicodeString& identifier) = 0;

 protected:
  ~QORIExchangeIdProperty() override = default;
};
using QORIExchangeIdProperty_var = QORVar<QORIExchangeIdProperty>;

// The materials applied to a product.
class QOR_EXPORT QORIExchangeMaterialApplication : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{135B991A-6B7E-4322-B43D-EB25C1790012}");
  static const QORMetaClass* MetaObject() {
    return QORExchangeInterfaceMeta<QORIExchangeMaterialApplication>("QORIExchangeMaterialApplication");
  }

  virtual HRESULT GetMaterialCount(int& count) = 0;
  // Materials are asked for by index from 0 (the first applied material is index 0), as hosts
  // do; E_INVALIDARG and a null handle outside 0..count-1.
  virtual HRESULT GetMaterial(int index, QORIExchangeMaterialReference_var& material) = 0;

 protected:
  ~QORIExchangeMaterialApplication() override = default;
};
using QORIExchangeMaterialApplication_var = QORVar<QORIExchangeMaterialApplication>;

// A material; the host's materials also answer QORIExchangeProduct (identifier, numeric id).
class QOR_EXPORT QORIExchangeMaterialReference : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{CD585480-08B8-4253-AF4D-F041F50D2AA8}");
  static const QORMetaClass* MetaObject() {
    return QORExchangeInterfaceMeta<QORIExchangeMaterialReference>("QORIExchangeMaterialReference");
  }

  virtual HRESULT GetMaterialName(QORUnicodeString& name) = 0;

 protected:
  ~QORIExchangeMaterialReference() override = default;
};

// The error log handed to host components.
class QOR_EXPORT QORIExchangeLogError : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{BD78FDF4-3B51-45FE-B3BF-AC00C347AEBE}");
  static const QORMetaClass* MetaObject() { return QORExchangeInterfaceMeta<QORIExchangeLogError>("QORIExchangeLogError"); }

  // First slot: opens the log on a file (an empty text: the log keeps its messages in memory).
  virtual HRESULT OpenLog(const QORUnicodeString& file) = 0;
  virtual HRESULT PutLogMessage(const QORUnicodeString& message) = 0;
  virtual HRESULT GetLogMessages(QORListValQORUnicodeString& messages) = 0;

 protected:
  ~QORIExchangeLogError() override = default;
};
using QORIExchangeLogError_var = QORVar<QORIExchangeLogError>;

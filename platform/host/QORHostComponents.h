#pragma once
// The host components a host loads beside the export module (the library "QORHostComponents",
// loaded with QORLoadModule), registered by name when the library is loaded:
//
// | name                        | interface                        | what it does                        |
// |-----------------------------|----------------------------------|-------------------------------------|
// | "WriteStepPMI"              | QORIDXCreateSemanticPMI          | writes semantic PMI into the        |
// |                             |                                  | carrier's model, links it to its    |
// |                             |                                  | presentation                        |
// | "TPSGenericEnginePMI"       | QORIDXGenericEngineSemanticPMI   | feeds the writer from a semantic    |
// |                             |                                  | annotation representation           |
// | "DerirUVUVerevuVIZ"         | QORIDXMultiCADEngineSemanticPMI  | the same, read from an input        |
// |                             |                                  | document                            |
// | "StepCompositesExporter"    | QORIExchangeApplicativeData      | composites data (the exchange model |
// |                             |                                  | has none: nothing to write)         |
// | "StepAnnotationSetExporter" | QORIExchangeApplicativeData      | the annotation sets of a document   |
// |                             |                                  | into the root of a save             |
// | "MOTExchangeKinematics-     | QORIExchangeKinematicsConversion-| the joints and mechanisms of a      |
// |  ConversionEngine"          | Engine                           | kinematics representation through a|
// |                             |                                  | mechanism writer                    |
//
// and an extension of the late type "VornTarnLOGFILE" answering QORIExchangeLogError, the log
// the save hands the annotation-set exporter.
//
// The semantic-PMI writer writes, in AP242, per semantic annotation of a design (its `kind`):
// - "flatness": a SHAPE_ASPECT on the annotation's faces (GEOMETRIC_ITEM_SPECIFIC_USAGE each) and
//   a FLATNESS_TOLERANCE of the value on it;
// - "datum": a DATUM_FEATURE on the faces and its DATUM (identification the label), related by a
//   SHAPE_ASPECT_RELATIONSHIP;
// - "dimensional size": a SHAPE_ASPECT on the faces, a DIMENSIONAL_SIZE "thickness" of it with
//   its nominal value (DIMENSIONAL_CHARACTERISTIC_REPRESENTATION, SHAPE_DIMENSION_REPRESENTATION)
//   and, with the deviations, a PLUS_MINUS_TOLERANCE of a TOLERANCE_VALUE;
// and links a graphic annotation to what it wrote with a DRAUGHTING_MODEL_ITEM_ASSOCIATION "PMI
// representation to presentation link" of the draughting model holding the callout. An
// annotation of another kind, or without faces of the model, is not written.
#include <unordered_map>
#include <vector>

#include "DXSdai.h"
#include "QORExtension.h"
#include "QORIDXHostEngines.h"
#include "QORIExchangeRepresentationKinds.h"

// The semantic-PMI writer ("WriteStepPMI").
class QOR_EXPORT QORHostSemanticPMIWriter final : public virtual QORIDXCreateSemanticPMI {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  static QORBaseUnknown* Create();

  // E_INVALIDARG for anything but a QORStepOutputDocTmp; E_FAIL when it carries no model, product
  // definition shape or context.
  HRESULT InitializeWithCarrier(const QORBaseUnknown_var& carrier) override;
  HRESULT Finish() override;
  // E_INVALIDARG for a semantic object this writer did not write or a null callout.
  HRESULT LinkGraphicToSemantic(void* callout, const QORBaseUnknown_var& semantic) override;
  HRESULT WriteSemanticAnnotation(const QORBaseUnknown_var& annotation) override;

 private:
  ~QORHostSemanticPMIWriter() override = default;
  DXSdaiAppInstance* LengthMeasure(const char* entity, const char* name, double value);
  // A SHAPE_ASPECT (or subtype) on the faces, each tied by a GEOMETRIC_ITEM_SPECIFIC_USAGE.
  DXSdaiAppInstance* AspectOn(const char* entity, const QORUnicodeString& name,
                              const std::vector<DXSdaiAppInstance*>& faces);

  DXSdaiModel* _Model = nullptr;
  DXSdaiAppInstance* _Shape = nullptr;       // the product definition shape
  DXSdaiAppInstance* _Context = nullptr;     // the geometric representation context
  DXSdaiAppInstance* _Representation = nullptr;  // the shape representation holding the faces
  DXSdaiAppInstance* _LengthUnit = nullptr;
  // What was written for each semantic annotation: the entity a presentation links to.
  std::unordered_map<const QORBaseUnknown*, DXSdaiAppInstance*> _Written;
};

// What both semantic-PMI engines do once they have a semantic annotation representation.
class QOR_EXPORT QORHostSemanticEngineCore {
 protected:
  HRESULT WriteAll(const QORBaseUnknown_var& writer);
  HRESULT Find(void* identifier, QORBaseUnknown_var& semantic) const;
  void Forget();

  QORIExchangeSemanticAnnotationRepresentation_var _Representation;
  // The annotations by the node of their presentation.
  std::unordered_map<void*, QORBaseUnknown_var> _ByGraphic;
};

class QOR_EXPORT QORHostGenericEnginePMI final : public virtual QORIDXGenericEngineSemanticPMI,
                                                 private QORHostSemanticEngineCore {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  static QORBaseUnknown* Create();

  HRESULT Prepare(int flag) override;
  HRESULT LoadRepresentation(const QORBaseUnknown_var& representation, int flag) override;
  HRESULT SetWriter(const QORBaseUnknown_var& writer) override;
  HRESULT GetSemanticObject(void* identifier, QORBaseUnknown_var& semantic) override;
  HRESULT Close() override;

 private:
  ~QORHostGenericEnginePMI() override = default;
};

class QOR_EXPORT QORHostMultiCADEnginePMI final : public virtual QORIDXMultiCADEngineSemanticPMI,
                                                  private QORHostSemanticEngineCore {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  static QORBaseUnknown* Create();

  // Reads the document's "3dSemanticAnnotationRepresentation"; S_FALSE when it has none.
  HRESULT InitializeFromDocument(QORIExchangeInputDocument_var& document) override;
  HRESULT Prepare(int flag) override;
  HRESULT SetWriter(const QORBaseUnknown_var& writer) override;
  HRESULT GetSemanticObject(void* identifier, QORBaseUnknown_var& semantic) override;
  HRESULT Close() override;
  HRESULT GetMappingTable(int& count, int*& table) override;

 private:
  ~QORHostMultiCADEnginePMI() override = default;
};

// The composites exporter ("StepCompositesExporter"): the exchange model carries no composites
// data, so there is never anything to write (S_FALSE).
class QOR_EXPORT QORHostCompositesExporter final : public virtual QORIExchangeApplicativeData {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  static QORBaseUnknown* Create();

  HRESULT SetLog(QORIExchangeLogError* log) override;
  HRESULT PrepareFromDocument(QORIExchangeInputDocument_var& document) override;
  HRESULT Export(QORIExchangeInputDocument_var& document, QORIExchangeOutputDocument_var& output) override;
  HRESULT WriteInto(QORBaseUnknown_var& result, QORIExchangeOutputDocument_var& document) override;

 private:
  ~QORHostCompositesExporter() override = default;
};

// The annotation-set exporter ("StepAnnotationSetExporter"): the annotation representations of
// the document it prepared (the tessellated and the semantic one) are imported into the
// representation document it is given, which writes them into its model. S_FALSE when the
// document has no tessellated annotation representation; each writing is logged.
class QOR_EXPORT QORHostAnnotationSetExporter final : public virtual QORIExchangeApplicativeData {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  static QORBaseUnknown* Create();

  HRESULT SetLog(QORIExchangeLogError* log) override;
  HRESULT PrepareFromDocument(QORIExchangeInputDocument_var& document) override;
  HRESULT Export(QORIExchangeInputDocument_var& document, QORIExchangeOutputDocument_var& output) override;
  HRESULT WriteInto(QORBaseUnknown_var& result, QORIExchangeOutputDocument_var& document) override;

 private:
  ~QORHostAnnotationSetExporter() override = default;
  QORIExchangeInputDocument_var _Document;
  QORVar<QORIExchangeLogError> _Log;
};

// The log of host components: the extension of the late type "VornTarnLOGFILE". Its messages
// stay in memory.
class QOR_EXPORT QORHostLogFile final : public QORExtensionAdapter, public virtual QORIExchangeLogError {
 public:
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  static QORBaseUnknown* Create();
  using QORExtensionAdapter::QueryInterface;

  HRESULT OpenLog(const QORUnicodeString& file) override;
  HRESULT PutLogMessage(const QORUnicodeString& message) override;
  HRESULT GetLogMessages(QORListValQORUnicodeString& messages) override;

 private:
  ~QORHostLogFile() override = default;
  QORListValQORUnicodeString _Messages;
};

// The kinematics conversion engine ("MOTExchangeKinematicsConversionEngine", QORHostKinematics.cpp):
// every joint once (a gear pair's rotation limits, a rack's displacement limits, gear ratio,
// pitch and radii as pair parameters), then every mechanism after those it imports, then the
// validation properties of each mechanism and of each product instance that holds mechanisms.
QOR_EXPORT QORBaseUnknown* QORHostCreateKinematicsEngine();

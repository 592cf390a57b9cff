#pragma once
// The AP242 XML output document ("stpexpxml"). The export task drives it through
// QORIExchangeOutputDocument; the walk of its configuration-management translator base calls it
// back for every product, product instance and representation: one product-structure writer
// (QORStepXMLWriterPS) writes the products and instances into one document, and each
// representation becomes a Part 21 file of its own (named after it with "_Rep.stp", "_1" ...
// before the extension when a file of the document has that name already) in a working folder of
// the document's, which its part's view refers to. SaveAs writes the document and those files
// beside each other as the ".stpx" or ".stpxZ" target, all of them or none.
//
// In assembly modes 3 and 4 every product gets a writer and a file of its own, and an assembly's
// document refers to each child's file through a reference part view; mode 4 saves only the
// roots' files. A ".stpa" target is one archive of every file of the save.
//
// Configuration objects go to a configuration document of their own, saved beside the root file
// as "<target>_config.stpx"; with "STEPPDM_Alternate" alternate products, and with
// "STEPPDM_AdvancedFilter_Definition" advanced filters, go into the product-structure documents.
// The writer has no PDM writer.
#include "ConfigMngtAbstractFactoryDXTranslator.h"
#include "QORDXFileSystem.h"
#include "QORDXSaveFiles.h"
#include "QORIExchangeTranslator.h"
#include "QORStepXMLAnimationKeys.h"
#include "QORStepXMLSceneGraph.h"
#include "QORStepXMLWriterConfig.h"
#include "QORStepXMLWritersMap.h"

class QOR_EXPORT QORStepXMLOutputDocument : public ConfigMngtAbstractFactoryDXTranslator,
                                            public virtual QORIExchangeOutputDocument,
                                            public virtual QORIExchangeTranslator,
                                            public virtual QORIExchangeConfigMngtTranslator,
                                            public virtual QORIExchangeTranslatorTmp {
 public:
  QORStepXMLOutputDocument() = default;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  // The creation function registered under "stpexpxml".
  static QORBaseUnknown* CreateComponent();

  // ---- QORIExchangeOutputDocument
  // Reads the assembly mode and the option "NO_Geometry_Conversion" of the exchange-option
  // store. S_OK.
  HRESULT Initialize() override;
  // The base's lists, extended with ("ExportHiddenBodiesMode", "False") while hidden bodies are
  // not exported, and every pair handed to the exchange-option store; an affirmative
  // "NO_Geometry_Conversion" among them turns the geometry files off.
  HRESULT SetConversionOptions(const QORListValQORUnicodeString& keys, const QORListValQORUnicodeString& values) override;
  HRESULT GetOptionStatus(const QORUnicodeString& name, int& status, QORUnicodeString& text) override;
  // E_INVALIDARG without input; otherwise the walk's result.
  HRESULT Import(QORIExchangeInputDocument_var& input) override;
  // Saves every writer's document, a writer without file name under the target's name with the
  // extension ".stpx", and the files the documents refer to, into the target's folder: for a
  // ".stpxZ" target (or with STEP compression on) each of them compressed and named with "Z".
  // Every file is written into a staging folder beside the target first and moved into place
  // only once all were written; a failure leaves none of them and the files they would have
  // replaced as they were, and says which file failed and why in the error sink. A ".stpA" target
  // is one archive of those files (never compressed themselves) with its index "stpa.ini" naming
  // the root file. E_INVALIDARG without path, E_UNEXPECTED for any other extension, E_FAIL when
  // there is nothing to save; else the first failure, or S_OK.
  HRESULT SaveAs(const QORUnicodeString* path) override;
  HRESULT Close() override;
  HRESULT SetLogError(QORIExchangeLogError* log) override;

  // ---- QORIExchangeTranslator
  // The product's part, in the one shared writer (in assembly modes 3 and 4 in a writer of its
  // own); `out` carries its part view.
  HRESULT CreateProductReference(const QORIExchangeProduct_var& product, const QORUnicodeString& name,
                                 QORBaseUnknown_var& out, unsigned char root) override;
  HRESULT UpdateProductReference(const QORIExchangeProduct_var& product, QORBaseUnknown_var& reference) override;
  // The instance's occurrence in the parent's view, written by the parent's writer; `out`
  // carries the usage relationship (null when none was written). S_OK.
  HRESULT CreateProductReferenceInstance(const QORBaseUnknown_var& father, const QORBaseUnknown_var& child,
                                         const QORIExchangeProductInstance_var& instance,
                                         QORBaseUnknown_var& out) override;
  HRESULT UpdateProductReferenceInstance(const QORIExchangeProductInstance_var& instance,
                                         QORBaseUnknown_var& reference) override;
  // A representation without product (the input's own): its Part 21 file, which no part names.
  HRESULT CreateRepReference(const QORIExchangeInputDocument_var& document, const QORUnicodeString& name1,
                             const QORUnicodeString& name2, QORBaseUnknown_var& out) override;
  HRESULT CreateRepReferenceInstance(const QORBaseUnknown_var& product, const QORBaseUnknown_var& representation,
                                     QORBaseUnknown_var& out) override;
  HRESULT UpdateRepReferenceInstance(const QORBaseUnknown_var& product, const QORBaseUnknown_var& representation,
                                     QORBaseUnknown_var& out) override;
  // With "STEPPDM_Alternate", the input's alternate products (ManageAlternateProducts); S_FALSE
  // (E_INVALIDARG without document).
  HRESULT CreateApplicativeDataReference(const QORIExchangeInputDocument_var& document, QORBaseUnknown_var& out) override;
  HRESULT CreateApplicativeDataReferenceInstance(const QORBaseUnknown_var& instance,
                                                 const QORBaseUnknown_var& applicativeData,
                                                 QORBaseUnknown_var& out) override;
  HRESULT InitMappingLifeCycle() override;
  HRESULT CloseMappingLifeCycle() override;

  // ---- QORIExchangeConfigMngtTranslator: the configuration document (QORStepXMLWriterConfig),
  // made with the first model; `out` carries the element written.
  HRESULT CreateModel(const QORBaseUnknown_var& model, QORBaseUnknown_var& out) override;
  HRESULT CreateModelVersion(const QORBaseUnknown_var& model, const QORBaseUnknown_var& version,
                             QORBaseUnknown_var& out) override;
  HRESULT CreateVariantClass(const QORBaseUnknown_var& variantClass, QORBaseUnknown_var& out) override;
  HRESULT CreateVariant(const QORBaseUnknown_var& variant, const QORUnicodeString& name, QORBaseUnknown_var& out) override;
  HRESULT CreateVariantClassRelationship(const QORBaseUnknown_var& first, const QORBaseUnknown_var& second,
                                         const QORBaseUnknown_var& relationship, QORBaseUnknown_var& out) override;
  HRESULT CreateVariantRelationship(const QORBaseUnknown_var& first, const QORBaseUnknown_var& second,
                                    const QORBaseUnknown_var& relationship, QORBaseUnknown_var& out) override;

  // ---- QORIExchangeTranslatorTmp
  // The representation's Part 21 file, which the product's view refers to; the failure of the
  // file's write (the walk stops there).
  HRESULT CreateRepReference(const QORIExchangeInputDocument_var& document, const QORIExchangeProduct_var& product,
                             const QORUnicodeString& name, QORBaseUnknown_var& out) override;
  HRESULT EndPartProcessForInstance(const QORIExchangeProductInstance_var& instance) override;
  HRESULT CreateProductApplicativeDataReference(QORIExchangeProduct_var product,
                                                QORListValQORIExchangeRepresentation_var& list) override;
  HRESULT CreateProductApplicativeDataReferenceInstance(QORIExchangeProductInstance_var instance,
                                                        QORIExchangeProduct_var product,
                                                        QORListValQORIExchangeRepresentation_var& list) override;

  // The writer that writes every product (the writer registered first), null before the first
  // product and in assembly modes 3 and 4.
  QORStepXMLWriterPS* GetNonNestedWriter() const;

  // Writes the representation of `input` as the Part 21 file `fileName` in `directory` (the
  // stored stream in STEP persistence mode), `path` receiving its path: S_OK once the file is
  // there, else the failure of its document.
  static HRESULT SaveRepresentation(const QORUnicodeString& directory, QORIExchangeInputDocument_var input,
                                    const QORUnicodeString& fileName, QORUnicodeString& path);
  // The folder the geometry files are written into before the save; empty before the first.
  const QORUnicodeString& GetWorkingDirectory() const { return _WorkingDirectory.Path(); }
  // The instance keys the kinematic data names, with the elements of the instances met so far;
  // the kinematics writers find the elements of instances there. Emptied with the document.
  QORStepXMLAnimationKeys& GetAnimationKeys() { return _AnimationKeys; }
  const QORStepXMLAnimationKeys& GetAnimationKeys() const { return _AnimationKeys; }

 protected:
  ~QORStepXMLOutputDocument() override;

 private:
  bool PerProductWriters() const { return _AssemblyMode == 3 || _AssemblyMode == 4; }
  // The file name of a root's own writer ("RootFilePath", else empty: the target's name).
  QORUnicodeString RootFileName(const QORUnicodeString& identifier) const;
  // Writes the representation's file into the working folder and refers to it from the product's
  // view.
  HRESULT WriteRepresentation(const QORIExchangeInputDocument_var& input, const QORUnicodeString& repName,
                              const QORIExchangeProduct_var& product);
  // The writer of the element's part version; E_INVALIDARG for a null element, E_FAIL when none.
  HRESULT GetAssociatedWriterToPartView(const QORStepXMLNode& node, QORStepXMLWriterPS*& writer) const;
  // The part view written for the product; null when none.
  QORStepXMLNode GetStepXMLNodeFromExchangeProduct(const QORIExchangeProduct_var& product) const;
  // The Part 21 file of one representation, referred to from the product's view when there is
  // one.
  HRESULT CreateRepReferenceImpl(const QORIExchangeInputDocument_var& input, const QORUnicodeString& name1,
                                 const QORUnicodeString& name2, const QORIExchangeProduct_var& product);
  void ReadGeometryConversionOption();
  // The usage of the child view in the parent view for the instance, by the parent's writer (on
  // a reference view of the child's file in assembly modes 3 and 4). E_FAIL without writer.
  HRESULT WriteUsage(const QORStepXMLNode& parentView, const QORStepXMLNode& childView,
                     const QORIExchangeProductInstance_var& instance, QORStepXMLNode& usage);
  // Alternate parts as alternative part versions, alternates in an assembly as substitutions of
  // its occurrences, each reported under "AlternateProduct". S_OK.
  HRESULT ManageAlternateProducts(const QORListVal<QORIExchangeAlternateProduct_var>& alternates);
  // From schema level 2 on with "STEPPDM_AdvancedFilter_Definition": each filter as the product
  // configuration of its product's writer and, in the other writers, its definition (written at
  // the save, once the owner's file has its name).
  void WriteAdvancedFilters(const QORIExchangeInputDocument_var& input);
  HRESULT ManageAdvancedFiltering(const QORListVal<QORIExchangeAdvancedFilter_var>& filters);
  // The definitions of the filters in the writers that do not hold them.
  void WriteFilterDefinitions();
  // The file assignments of reference views whose file had no name yet.
  void WriteDeferredReferences();
  // A class or variant relationship between the elements of two handles, by the configuration
  // writer's `write`.
  template <class Relationship>
  HRESULT Relate(HRESULT (QORStepXMLWriterConfig::*write)(const QORStepXMLNode&, const QORStepXMLNode&,
                                                         const QORVar<Relationship>&, QORStepXMLNode&),
                 const QORBaseUnknown_var& first, const QORBaseUnknown_var& second,
                 const QORBaseUnknown_var& relationship, QORBaseUnknown_var& out);
  // The configuration file's name beside the root file `rootName` ("<target>_config.stpx").
  static QORUnicodeString ConfigurationFileName(const QORUnicodeString& rootName);
  // ---- Assembly PMI (QORStepXMLOutputDocumentPMI.cpp)
  // The input's annotation-set representation when "QORDXSTEPXML_AssemblyPMI" is set at XML schema
  // level 3 or more; null otherwise. Its geometry identifiers are registered with the
  // applicative data mapping, so that the geometry files record the entity numbers they get.
  QORIExchangeRepresentation_var PrepareAssemblyPMI(const QORIExchangeInputDocument_var& input) const;
  // Replays the representation's semantic PMI into the product-structure writers' documents:
  // E_INVALIDARG for no annotation-set representation, S_FALSE for one without annotation set,
  // E_FAIL when the engine or the writer cannot be made or refuses; else the engine's result.
  HRESULT WriteAnnotationSet(const QORIExchangeRepresentation_var& representation);
  // The host's kinematics engine writes the representation's mechanisms through the mechanism
  // writer into the first writer's document (QORStepXMLKinematicsDocument.cpp): E_INVALIDARG for
  // a representation of another kind, S_FALSE without mechanisms, E_FAIL when a component is
  // missing or refuses; else the engine's result.
  HRESULT WriteKinematics(const QORIExchangeRepresentation_var& representation);

  QORStepXMLWritersMap _Writers;
  bool _GeometryConversion = true;
  // A folder of the document's own, made with the first geometry file and removed with the
  // document: the user's folders never see a file of a save that did not end.
  QORDXFileSystem::UniquePath _WorkingDirectory;
  QORDXFileNames _GeometryFileNames;
  int _AssemblyMode = 7;
  bool _NoXMLForPart = false;
  bool _SinglePart = false;
  int _RootProductCount = 0;
  // Assembly mode 4 writes the representations at the save, of the products whose files it saves.
  struct DeferredRepresentation {
    QORIExchangeInputDocument_var input;
    QORUnicodeString name;
    QORIExchangeProduct_var product;
  };
  std::vector<DeferredRepresentation> _Deferred;
  // The writer of each part view: two products of one part identifier and version have two.
  std::unordered_map<QORStepXMLNode, QORStepXMLWriterPS*> _WriterOfView;
  // Roots of an export of several roots without "RootFilePath", named after their identifier and
  // the target at the save.
  std::vector<std::pair<QORStepXMLWriterPS*, QORUnicodeString>> _RootsNamedAtSave;
  QORDXFileNames _WriterFileNames;
  QORStepXMLSceneGraph _SceneGraph;
  bool _SceneGraphOn = false;
  QORIExchangeLogError_var _LogError;
  // The configuration document, made with the first configuration model.
  QORVar<QORStepXMLWriterConfig> _ConfigWriter;
  // The usage written for each instance (by its identity), which alternates substitute.
  std::unordered_map<const void*, QORStepXMLNode> _UsageOfInstance;
  struct PendingFilterDefinition {
    QORIExchangeAdvancedFilter_var filter;
    QORStepXMLWriterPS* owner;
  };
  std::vector<PendingFilterDefinition> _FilterDefinitions;
  struct DeferredReference {
    QORStepXMLWriterPS* writer;
    QORStepXMLNode view;
    const QORStepXMLWriterPS* referenced;
  };
  std::vector<DeferredReference> _DeferredReferences;
  QORStepXMLAnimationKeys _AnimationKeys;
};

QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeOutputDocumentQORStepXMLOutputDocument(QORBaseUnknown* impl);
QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeTranslatorQORStepXMLOutputDocument(QORBaseUnknown* impl);
QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeConfigMngtTranslatorQORStepXMLOutputDocument(QORBaseUnknown* impl);
QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeTranslatorTmpQORStepXMLOutputDocument(QORBaseUnknown* impl);

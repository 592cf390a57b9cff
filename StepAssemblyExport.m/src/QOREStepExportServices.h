#pragma once
// The Part 21 save service ("StepExpServices"): one per Part 21 output document. It begins a
// save (writer services, root model), keeps the export records of the product structure the
// host's walk reports, writes them in the passes of the assembly mode and closes the root model
// into the output file.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QORDXFileSystem.h"
#include "QORDXSaveFiles.h"
#include "QORDisplayAdvController.h"
#include "QORIExchangeTopology.h"
#include "QORIExchangeTranslator.h"
#include "QORIStepExportServices.h"

class DXSdaiSession;
class DXSdaiVolatileModelRepo;
class DXSdaiModel;
class QORStepOptions;
class QORStepIfcProject;

class QOR_EXPORT QOREStepExportServices : public virtual QORIStepExportServices {
 public:
  QOREStepExportServices();

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  static QOREStepExportServices* CreateItself() { return nullptr; }
  // The creation function registered under "StepExpServices".
  static QORBaseUnknown* CreateComponent();

  HRESULT Init() override;
  HRESULT CreateProductExp(const QORIExchangeProduct_var& product, QORISTEPProductExp_var& record,
                           unsigned char root) override;
  HRESULT CreateInstPrdExp(const QORISTEPProductExp_var& father, const QORISTEPProductExp_var& child,
                           QORISTEPInstPrdExp_var& record) override;
  HRESULT SetInputInstance(const QORIExchangeProductInstance_var& instance,
                           const QORISTEPInstPrdExp_var& record) override;
  HRESULT CreateGeoRepExp(const QORIExchangeInputDocument_var& document, QORISTEPGeoRepExp_var& record) override;
  HRESULT AddGeoRepToProduct(const QORISTEPProductExp_var& product,
                             const QORISTEPGeoRepExp_var& representation) override;
  HRESULT SaveAsStep(QORUnicodeString path) override;
  // S_OK once the root file is written; the failure when the root model could not be written,
  // or when a single part was to reach the output path and did not.
  HRESULT EndSave() override;
  HRESULT PrepareAnnotationSetExport(const QORIExchangeInputDocument_var& document) override;
  // S_FALSE when no annotation set was prepared: there is nothing to write.
  HRESULT WriteAnnotationSets() override;
  HRESULT GetRootSdaiData() override;
  HRESULT DeleteModel() override;

  // What a save holds, for hosts and tests that look inside.
  int GetAssemblyMode() const { return _AsmMode; }
  DXSdaiModel* GetRootModel() const { return _RootModel; }
  const QORListValQORBaseUnknown_var& GetProducts() const { return _Products; }
  const QORListValQORBaseUnknown_var& GetInstances() const { return _Instances; }
  const QORListValQORBaseUnknown_var& GetRepresentations() const { return _Representations; }
  const std::vector<QORUnicodeString>& GetUniqueProductNames() const { return _UniqueNames; }

  // The identity of a component, whatever interface it is reached through.
  static const void* Identity(QORBaseUnknown* object);

 protected:
  ~QOREStepExportServices() override;

 private:
  void BuildUniqueProductNames();
  HRESULT WriteProducts();
  HRESULT ExportAllGeometries();
  HRESULT ExportProductGeometry(QORISTEPGeoRepExp_var& representation, int writeOwnFile);
  HRESULT WriteProduct(QORISTEPProductExp_var& record, QORUnicodeString& name, QORSTEPSdaiLinkExp* link,
                       int suppressExternalReference);
  HRESULT WriteInstance(QORISTEPInstPrdExp_var& record, QORSTEPSdaiLinkExp* link);
  // IFC output (QORStepIfcSave.cpp): the project structure and every representation's geometry
  // in the root model.
  HRESULT SaveIfcProject();
  void ExportIfcGeometry(QORISTEPGeoRepExp_var& representation, QORStepIfcProject& project);
  // The per-assembly pass of modes 3 and 4: one file per assembly, referring to its parts' files;
  // every root in the root file once.
  void SaveAssemblies();
  // The modes that write one file per product with geometry, beside the root file.
  bool PerPartFiles() const { return _AsmMode == 2 || _AsmMode >= 5; }
  // The product's own model link, its model opened on first use; the father link when the
  // product writes into its father's model.
  QORSTEPSdaiLinkExp* OwnModel(QORISTEPProductExp_var& product);
  // Notes the products whose geometry files this save writes, before any reference names one.
  void PlanGeometryFiles();
  bool WritesGeometryFile(const QORISTEPProductExp_var& record) const;
  // Tells the user, before anything is written, when the files this save splits the structure
  // into are ones that the protocol cannot refer to.
  void WarnOfUnreferencedFiles() const;
  // True once the save failed or the host asked to cancel it (the failure is then E_ABORT).
  bool Stopped();
  // Keeps the first failure of the save, with a message naming the file and why it could not be
  // written: the system's error the failure carries, else `cause`.
  void Fail(HRESULT failure, const QORUnicodeString& file, const QORUnicodeString& cause = {});
  void ProgressStep();
  int CountProgressSteps() const;
  // Where a file of the save is written before the save commits it.
  QORUnicodeString StagedPath(const QORUnicodeString& fileName) const;
  QORUnicodeString StagedArchive() const;
  // A file of the save written under its name as written.
  void Staged(const QORUnicodeString& fileName);
  // Moves every written file into place.
  void Commit();
  // The unique name of a product record, or its identifier when the names do not cover it.
  QORUnicodeString UniqueName(const QORISTEPProductExp_var& record) const;
  // `wanted` (a valid file name) or, when a file of this save already has that name (case
  // apart), the first free "<stem>_<n><extension>": two products never share a file.
  QORUnicodeString ReserveFileName(const QORUnicodeString& wanted);
  // The name a per-part or per-assembly file is written under: ".stp" and ".qrml" get their "Z"
  // when the files are compressed (not inside an archive, which compresses them itself).
  QORUnicodeString WrittenName(const QORUnicodeString& fileName) const;
  // The format a reference to the product's geometry file names.
  QORUnicodeString GeometryFormatOf(const QORISTEPProductExp_var& record) const;
  // A lone part whose geometry went to the mesh file `mesh`: its own model, referring to that
  // file, is written at the output path.
  void SaveLonePartOfMesh(QORISTEPProductExp_var& product, const QORUnicodeString& mesh);
  // Saves a document that writes a file of its own (the host's mesh document, the stream
  // document) as the archive's member `file`.
  HRESULT SaveIntoArchive(QORIExchangeOutputDocument_var& document, const QORUnicodeString& file);
  // The external name of a record's geometry file, made unique on first use.
  QORUnicodeString GeometryFileName(QORISTEPProductExp_var& record, const QORUnicodeString& name);
  // Appends a product record and indexes its position.
  void AppendProduct(const QORISTEPProductExp_var& record);
  // The 0-based position of a record among the product records, -1 when it is not one of them.
  int ProductPosition(const QORISTEPProductExp_var& record) const;
  void ReleaseRootLink();

  QORListValQORBaseUnknown_var _Products, _Instances, _Representations;
  // Position of each product record (by identity) in _Products: every lookup of a record's
  // unique name is constant time.
  std::unordered_map<const void*, int> _ProductPositions;
  int _NbProducts = 0, _NbInstances = 0, _NbRepresentations = 0;
  int _LastNbChilds = 0, _NbProductsPerAssembly = 0;
  int _ProgressDone = 0;  // steps of the save's progress done
  std::vector<QORUnicodeString> _UniqueNames;
  QORISTEPProductExp_var _RootProduct;
  DXSdaiSession* _SdaiContext = nullptr;
  DXSdaiVolatileModelRepo* _Repository = nullptr;
  DXSdaiModel* _RootModel = nullptr;
  QORSTEPSdaiLinkExp* _RootLink = nullptr;
  QORStepOptions* _Options = nullptr;
  unsigned char _AsmMode = 0;
  int _SinglePart = 0;
  QORUnicodeString _OutputDirectory, _OutputPath;
  QORDisplayAdvController* _Progress = nullptr;
  QORBaseUnknown_var _AnnotationSetExporter;
  unsigned char _Archive = 0;
  // File names handed out in this save, compared as written, and the file of each sub-assembly.
  QORDXFileNames _FileNames{[this](const QORUnicodeString& name) { return WrittenName(name); }};
  std::unordered_map<const void*, QORUnicodeString> _AssemblyFiles;
  // Files this save wrote (into the staging folder or the archive), by written name (lower case),
  // and the same names as written, in order.
  std::unordered_set<std::string> _WrittenFiles;
  std::vector<QORUnicodeString> _StagedFiles;
  std::unordered_set<const void*> _GeometryFiles;  // products whose geometry file is written
  std::unordered_set<const void*> _MeshFiles;      // those of them whose file is the host's mesh file
  std::unordered_set<const void*> _MeshNamed;      // products whose mesh file name is reserved
  std::unordered_set<const void*> _OpenedModels;   // own model links of products, once opened
  HRESULT _Failure = S_OK;
  QORDXFileSystem::UniquePath _Staging;
  bool _Compressed = false;
  QORUnicodeString _RootFileName;  // the output's file name as written
};

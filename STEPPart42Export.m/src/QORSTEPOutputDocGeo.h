#pragma once
// The output document of one representation of a product: it writes the representation's
// geometry into the SDAI model the save service opened for the product.
//
// The save service makes one per representation record and drives it: Initialize (the export
// context over the product's model and instances, the element mapping installed process-wide,
// the presentation registries opened, the product's user properties), Import (exact geometry
// through the element mapping, AP242 tessellated geometry, IFC geometry, graphic and semantic
// PMI, the representation's user properties; the presentation registries are closed on every
// way out), SaveAs (the product's own model closed into its file in the per-part modes, and the
// report line). Import answers S_OK only when exact geometry was written; a failure that must fail
// the save (semantic PMI that cannot be written) is said by SemanticPMIFailed.
#include <cstddef>
#include <utility>
#include <vector>

#include "QORDXUnicodeString.h"
#include "QORIExchangeTopology.h"
#include "QORIExchangeTranslator.h"
#include "QORIStepExportServices.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiAggrInstance;
class QORSTEPExportInterface;
class QORExchangeMapping;
class QORIExchangeBoundaryRepresentation;

class QOR_EXPORT QORSTEPOutputDocGeo : public virtual QORIExchangeOutputDocument {
 public:
  // A document without product record, for the annotation sets of the root product: the caller
  // gives it the root's model, definition shape and context (SetSdaiData); Initialize refuses it.
  QORSTEPOutputDocGeo() = default;
  // Writes into the product's own model link when it has one, else into its father's.
  explicit QORSTEPOutputDocGeo(QORISTEPProductExp_var& product);

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  // The ".stpa" archive the product's own file goes into (before Initialize).
  void SetStpaPath(const QORDXUnicodeString& path) { _StpaPath = path; }
  void SetSdaiData(DXSdaiModel* model, DXSdaiAppInstance* productDefinitionShape, DXSdaiAppInstance* context) {
    _SdaiModel = model;
    _SdaiPDS = productDefinitionShape;
    _SdaiContext = context;
  }
  // For a caller that owns a model: the export context then owns it, and IFC items go into
  // `itemsAggregate`. E_FAIL for a null model.
  HRESULT InitializeWithModel(DXSdaiModel* model, DXSdaiAggrInstance* itemsAggregate);

  HRESULT Initialize() override;
  HRESULT SetConversionOptions(const QORListValQORUnicodeString&, const QORListValQORUnicodeString&) override {
    return S_OK;
  }
  HRESULT GetOptionStatus(const QORUnicodeString&, int&, QORUnicodeString&) override { return S_OK; }
  HRESULT Import(QORIExchangeInputDocument_var& inputDocument) override;
  HRESULT SaveAs(const QORUnicodeString* path) override;
  HRESULT Close() override { return S_OK; }
  HRESULT SetLogError(QORIExchangeLogError*) override { return S_OK; }

  // Annotations by host identifier (the node handle of the graphic annotation) with their
  // DRAUGHTING_CALLOUT, and callouts with their semantic object: in the order the annotations
  // were written, the first entry of a key kept.
  using IdentifierMap = std::vector<std::pair<void*, DXSdaiAppInstance*>>;
  using LinkMap = std::vector<std::pair<DXSdaiAppInstance*, QORBaseUnknown_var>>;

  // How many product definitions the table holds by which a product with several representations
  // gets its user properties once: those of one save (a model's entries go once the model is
  // closed and a later document starts).
  static std::size_t CountProductsWithUserProperties();

  // Whether the last Import, in AP242, asked for semantic PMI that the host's semantic-PMI writer
  // could not write (missing, or refusing the representation's data): the document has put the
  // message, and the caller gives the save up rather than write a file without the semantic PMI.
  bool SemanticPMIFailed() const { return _SemanticPMIFailed; }

  DXSdaiModel* GetSdaiModel() const { return _SdaiModel; }
  QORSTEPExportInterface* GetExportContext() const { return _ExportContext; }

 protected:
  ~QORSTEPOutputDocGeo() override;

 private:
  // Creates the export context over the document's fields and installs a new element mapping.
  HRESULT StartExportContext(bool ownModel);
  // Writes the user properties of `source` for `definition` ("user defined attribute").
  void WriteUserProperties(const QORBaseUnknown_var& source, DXSdaiAppInstance* definition);
  // The closing of every Import: styled-item presentations, colour and group registries, the
  // attribute validation property.
  void CloseRegistries();

  // Writes each top-level element through the writer the mapping gives it: S_OK when at least one
  // was written and the transcription was not interrupted.
  HRESULT TranscriptGeometries(QORListValQORBaseUnknown_var* elements);
  // The geometrical sets and user features of the one body of the representation.
  HRESULT TranscriptAllGeometricalSet(QORIExchangeBoundaryRepresentation* boundaryRepresentation);
  // S_OK when written, S_FALSE for a structure that is no set (its children are still written),
  // E_FAIL on failure (an error the host raises while the set is read: told to the error sink).
  HRESULT CreateGeometricalSet(const QORBaseUnknown_var& bodyStructure, DXSdaiAppInstance*& aspect,
                               DXSdaiAppInstance*& placement);
  HRESULT WriteGeometricalSet(const QORIExchangeBodyStructure_var& structure, DXSdaiAppInstance*& aspect,
                              DXSdaiAppInstance*& placement);
  // Whether the exact geometry can be written as IFC geometry of the reference view.
  bool CheckReferenceViewMVD(QORIExchangeBoundaryRepresentation* boundaryRepresentation);
  // The representation, as messages name the place of its elements.
  QORUnicodeString Owner() const;
  // Whether one body is a swept solid the IFC reference view takes.
  static bool SweptForReferenceView(const QORBaseUnknown_var& body);
  // The semantic PMI of the input, through the multi-CAD engine when `multiCAD`: E_FAIL when its
  // writer cannot be made or refuses the carrier.
  HRESULT ConvertSemanticPMI(QORIExchangeInputDocument_var& inputDocument, const QORBaseUnknown_var& engine,
                             bool multiCAD);
  // The native semantic annotation representation through the generic engine.
  HRESULT ConvertVelmoraSemanticPMI(QORIExchangeInputDocument_var& inputDocument, const QORBaseUnknown_var& writer,
                                    const IdentifierMap& identifiers);
  // The semantic PMI the multi-CAD engine read from the input.
  HRESULT ConvertMultiCADSemanticPMI(QORIExchangeInputDocument_var& inputDocument, const QORBaseUnknown_var& engine,
                                     const QORBaseUnknown_var& writer, const IdentifierMap& identifiers);
  // Asks the writer to link each callout to its semantic object and, when it took any, writes
  // their number as a "pmi validation property" of the product definition shape.
  HRESULT CreateGraphicToSemanticLink(LinkMap links, const QORBaseUnknown_var& writer);

  DXSdaiModel* _SdaiModel = nullptr;
  DXSdaiAppInstance* _SdaiPD = nullptr;
  DXSdaiAppInstance* _SdaiContext = nullptr;
  DXSdaiAppInstance* _SdaiApplicationContext = nullptr;
  DXSdaiAppInstance* _SdaiProductContext = nullptr;
  QORISTEPProductExp_var _Product;
  DXSdaiAggrInstance* _ItemsAggregate = nullptr;
  DXSdaiAppInstance* _SdaiSR = nullptr;
  DXSdaiAppInstance* _SdaiPDS = nullptr;
  QORSTEPExportInterface* _ExportContext = nullptr;
  QORDXUnicodeString _StpaPath;
  // The name of the representation being transcribed, for the messages.
  QORUnicodeString _RepresentationName;
  bool _SemanticPMIFailed = false;
  // The mapping this document installed: its results are cleared when the document goes.
  QORExchangeMapping* _Mapping = nullptr;
};

QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeOutputDocumentQORSTEPOutputDocGeo(QORBaseUnknown* impl);

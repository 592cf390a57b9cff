#pragma once
// The export context of one representation: what every element writer receives in CreateInStep
// and reaches the output through. It holds the SDAI model written into, the product's geometric
// representation context, its SHAPE_REPRESENTATION and PRODUCT_DEFINITION_SHAPE, the items
// aggregate of IFC output, the STEP options of the export and the STEP environment whose
// application-protocol interface (QORISTEPAPInterface) files written items into the shape
// representations of the requested protocol (StoreElement).
//
// The representation output document makes one per representation (InitializeAsOutput with the
// product's instances: the document's caller owns the model) and releases it when it goes. A
// context initialised with a model and an items aggregate alone owns that model and deletes it
// when it goes.
//
// It answers the host's QORIExchangeInterface by derivation; the writers reach it from the
// interface handle they are given with FromExchangeInterface.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "DXSdai.h"
#include "QORIExchangeTopology.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiAggrInstance;
class QORStepOptions;
class QORSTEPEnvironnement;
class QORISTEPAPInterface;

class QOR_EXPORT QORSTEPExportInterface : public virtual QORIExchangeInterface {
 public:
  QORSTEPExportInterface();
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  // A new context, for the dictionary.
  static QORBaseUnknown* CreateItself();

  // The context behind an exchange-interface handle (its implementation object), null when the
  // handle is null or holds something else.
  static QORSTEPExportInterface* FromExchangeInterface(const QORIExchangeInterface_var& exchangeInterface);

  // QORIExchangeInterface
  HRESULT InitializeInput() override;
  HRESULT InitializeAsInput(QORUnicodeString first, QORUnicodeString second) override;
  HRESULT InitializeAsInput(const QORUnicodeString& path) override;
  HRESULT InitializeAsOutput(const QORUnicodeString& path) override;
  // Has the application-protocol interface fill `mapping` with the element writers.
  HRESULT InitializeMapping(QORExchangeMapping* mapping) override;
  HRESULT Close() override;
  HRESULT Clean() override;
  QORListValQORBaseUnknown_var* GetListOfElements() override;
  HRESULT GetNbOfAllElements(int& count) override;
  QORBaseUnknown_var GetInfo() override;
  QORUnicodeString GetDocName() override;
  QORIExchangeElement_var CreateOutputElement(const IID& type) override;
  QORIExchangeElement_var CreateOutputElement(QORBaseUnknown_var component) override;
  HRESULT GetProductName(QORUnicodeString& name) override;
  HRESULT SetProductName(const QORUnicodeString& name) override;

  // Writes into `model`, owned by the caller, for the product whose context, shape
  // representation and definition shape are given (either of the last two may be null).
  HRESULT InitializeAsOutput(DXSdaiModel* model, DXSdaiAppInstance* context, DXSdaiAppInstance* shapeRepresentation,
                             DXSdaiAppInstance* productDefinitionShape);
  // Writes into `model`, which the context then owns; IFC items go into `itemsAggregate`.
  HRESULT InitializeAsOutput(DXSdaiModel* model, DXSdaiAggrInstance*& itemsAggregate);
  HRESULT InitializeAsInput(DXSdaiModel* model, int kind, DXSdaiAppInstance* instance);
  HRESULT InitializeAsInput(DXSdaiModel* model, const QORUnicodeString& first, const QORUnicodeString& second);

  DXSdaiModel* GetSdaiModel() const { return _Model; }
  DXSdaiAppInstance* GetSdaiContext() const { return _Context; }
  DXSdaiAppInstance* GetSdaiShapeRep() const { return _ShapeRepresentation; }
  DXSdaiAppInstance* GetSdaiProductDefinitionShape() const { return _ProductDefinitionShape; }
  DXSdaiAggrInstance* GetItemsAggregate() const { return _ItemsAggregate; }
  QORStepOptions* GetStepOptions() const { return _Options; }

  // Files a written item under a representation name: into the items aggregate under IFC when
  // there is one, else into the shape representation that the application-protocol interface
  // chooses for the name. Nothing for a null item.
  void StoreElement(DXSdaiAppInstance* item, const QORUnicodeString& representationName);
  // The shape representation that items of that name go into, null when none was made yet.
  DXSdaiAppInstance* GetShapeRepresentation(const QORUnicodeString& representationName);
  // The faces of a shell instance (its CFS_FACES), in a new list the caller owns.
  QORListPtrDXSdaiAppInstance* GetFacesFromShell(DXSdaiAppInstance* shell);
  // True the first time it is asked with `what` for this representation: for what the writers
  // say once per representation, however many of its elements it concerns.
  bool FirstTime(std::string_view what) {
    if (std::find(_Said.begin(), _Said.end(), what) != _Said.end()) return false;
    _Said.emplace_back(what);
    return true;
  }

 protected:
  ~QORSTEPExportInterface() override;

 private:
  HRESULT MakeEnvironment();
  QORVar<QORISTEPAPInterface> APInterface() const;

  QORUnicodeString _DocName;
  DXSdaiModel* _Model = nullptr;
  DXSdaiAppInstance* _Context = nullptr;
  DXSdaiAppInstance* _ShapeRepresentation = nullptr;
  DXSdaiAggrInstance* _ItemsAggregate = nullptr;
  DXSdaiAppInstance* _ProductDefinitionShape = nullptr;
  QORSTEPEnvironnement* _Environment = nullptr;
  int _ElementCount = 0;
  QORListValQORBaseUnknown_var* _Elements = nullptr;
  // Gates the presentation closing of Close; nothing sets it (the document closes them).
  int _PresentationFlag = 0;
  QORStepOptions* _Options = nullptr;
  int _OwnsOptions = 0;
  unsigned char _Initialised = 0;
  // Only a context initialised with a model alone owns it.
  bool _OwnsModel = false;
  std::vector<std::string> _Said;
};
using QORSTEPExportInterface_var = QORVar<QORSTEPExportInterface>;

QOR_EXPORT QORBaseUnknown* CreateBOAQORIExchangeInterfaceQORSTEPExportInterface(QORBaseUnknown* impl);

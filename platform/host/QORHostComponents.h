#pragma once
// The host components a host loads beside the export module (the library "QORHostComponents",
// loaded with QORLoadModule), registered by name when the library is loaded:
//
// | name                        | interface                        | what it does                        |
// |-----------------------------|----------------------------------|-------------------------------------|
// | "StepCompositesExporter"    | QORIExchangeApplicativeData      | composites data (the exchange model |
// |                             |                                  | has none: nothing to write)         |
// | "StepAnnotationSetExporter" | QORIExchangeApplicativeData      | the annotation sets of a document   |
// |                             |                                  | into the root of a save             |
//
// and an extension of the late type "VornTarnLOGFILE" answering QORIExchangeLogError, the log
// the save hands the annotation-set exporter.
#include <unordered_map>
#include <vector>

#include "DXSdai.h"
#include "QORExtension.h"
#include "QORIDXHostEngines.h"
#include "QORIExchangeRepresentationKinds.h"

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

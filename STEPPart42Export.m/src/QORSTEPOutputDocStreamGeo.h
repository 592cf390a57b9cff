#pragma once
// The output document of STEP persistence mode: a representation already stored as a STEP stream
// is copied to its file instead of being translated, converted between the plain (".stp") and the
// compressed (".stpZ") form when the target asks for the other one.
//
// Import keeps the input document's "StreamRepresentation"; SaveAs copies it to the target path
// (it may be called again for another target). A conversion is made in a fresh folder of its own
// inside the temporary folder ("QORTemp" when it names one, else the system's), removed
// afterwards; the target is replaced only by a complete file. Each SaveAs reports one of the
// messages "QORStepMsg.Exp.CreationOfRep.Succeeded", "...Failed.None" (no stream, or the copy or
// its conversion failed) or "...Failed.Invalid" (the stream is invalid), with the
// "EXTERNAL REFERENCES" entry, and answers S_OK only when the target was written.
#include "QORIExchangeRepresentationKinds.h"
#include "QORIExchangeTranslator.h"

class QOR_EXPORT QORSTEPOutputDocStreamGeo : public virtual QORIExchangeOutputDocument {
 public:
  QORSTEPOutputDocStreamGeo() = default;
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  HRESULT Initialize() override { return S_OK; }
  HRESULT SetConversionOptions(const QORListValQORUnicodeString&, const QORListValQORUnicodeString&) override {
    return S_OK;
  }
  HRESULT GetOptionStatus(const QORUnicodeString&, int&, QORUnicodeString&) override { return S_OK; }
  // E_FAIL for a null input or one without a stream.
  HRESULT Import(QORIExchangeInputDocument_var& inputDocument) override;
  HRESULT SaveAs(const QORUnicodeString* path) override;
  HRESULT Close() override { return S_OK; }
  HRESULT SetLogError(QORIExchangeLogError*) override { return S_OK; }

 protected:
  ~QORSTEPOutputDocStreamGeo() override = default;

 private:
  // The stream written as `target`, through the temporary folder when it must change form.
  HRESULT Copy(const QORUnicodeString& target, const QORUnicodeString& folder, const QORUnicodeString& fileName,
               const QORUnicodeString& extension, const QORUnicodeString& type);

  QORIExchangeStreamRepresentation_var _Stream;
};

QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeOutputDocumentQORSTEPOutputDocStreamGeo(QORBaseUnknown* impl);

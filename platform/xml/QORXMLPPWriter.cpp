// The platform's XML writer over libxml2's text writer, on an output buffer whose bytes go to a
// temporary file beside the target (put in place at the end of document) or to a memory buffer.
#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

#include <memory>
#include <mutex>
#include <optional>

#include "QORDXFileSystem.h"
#include "QORDXTempFile.h"
#include "QORIXMLPPWriter.h"

namespace {

template <class I>
const QORMetaClass* InterfaceMeta(const char* name) {
  static QORMetaSlot slot;
  return slot.Get({name, QORBaseUnknown::MetaObject(), "QORNull", QORMetaKind::Interface, &I::kIID});
}

// Hands out the object's `I` with one more reference, or its base; E_NOINTERFACE otherwise.
template <class I, class T>
HRESULT AnswerOne(T* self, const IID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (iid == IID_QORBaseUnknown) {
    self->AddRef();
    *out = static_cast<QORBaseUnknown*>(static_cast<I*>(self));
    return S_OK;
  }
  if (iid == I::kIID) {
    I* answer = self;
    answer->AddRef();
    *out = answer;
    return S_OK;
  }
  return E_NOINTERFACE;
}

const xmlChar* X(const QORUnicodeString& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

class OutputSource final : public virtual QORIXMLPPOutputSource {
 public:
  explicit OutputSource(QORUnicodeString path) : path_(std::move(path)) {}
  explicit OutputSource(QORXMLPPMemoryBuffer& buffer) : buffer_(&buffer) {}

  HRESULT QueryInterface(const IID& iid, void** out) override { return AnswerOne<QORIXMLPPOutputSource>(this, iid, out); }
  const QORUnicodeString& GetPath() const override { return path_; }
  QORXMLPPMemoryBuffer* GetBuffer() const override { return buffer_; }

 private:
  ~OutputSource() override = default;
  QORUnicodeString path_;
  QORXMLPPMemoryBuffer* buffer_ = nullptr;
};

// Where libxml2's output buffer hands its bytes: the temporary file of a file writer, or the
// memory buffer. A write that fails is remembered, and every later byte dropped: the writer
// answers the failure itself (libxml2 would print one of its own).
struct Sink {
  std::optional<QORDXTempFile> file;
  QORXMLPPMemoryBuffer* memory = nullptr;
  bool failed = false;

  static int Write(void* context, const char* data, int size) {
    auto* sink = static_cast<Sink*>(context);
    if (size <= 0 || sink->failed) return size < 0 ? 0 : size;
    if (sink->memory)
      sink->memory->Append(data, static_cast<std::size_t>(size));
    else if (!sink->file->Write(data, static_cast<std::size_t>(size)))
      sink->failed = true;
    return size;
  }
  static int Close(void*) { return 0; }
};

class Writer final : public virtual QORIXMLPPWriter {
 public:
  // Null when the output cannot be opened.
  static QORIXMLPPWriter_var Make(const QORIXMLPPOutputSource& source) {
    // libxml2 sets up its globals lazily on first use; writers made on several threads at once
    // (the slices of a large data container) would race for them, so set them up once first.
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    auto sink = std::make_unique<Sink>();
    if (QORXMLPPMemoryBuffer* buffer = source.GetBuffer()) {
      sink->memory = buffer;
    } else {
      sink->file.emplace(QORDXFileSystem::ToNative(source.GetPath()));
      if (!sink->file->IsOpen()) return {};
    }
    xmlOutputBufferPtr output = xmlOutputBufferCreateIO(&Sink::Write, &Sink::Close, sink.get(), nullptr);
    if (!output) return {};
    xmlTextWriterPtr text = xmlNewTextWriter(output);  // owns the output buffer from here on
    if (!text) {
      xmlOutputBufferClose(output);
      return {};
    }
    return QORIXMLPPWriter_var::Adopt(new Writer(std::move(sink), text));
  }

  HRESULT QueryInterface(const IID& iid, void** out) override { return AnswerOne<QORIXMLPPWriter>(this, iid, out); }

  HRESULT StartDocument(const QORUnicodeString&, const QORUnicodeString&) override {
    if (!text_ || started_) return E_UNEXPECTED;
    started_ = true;
    if (sink_->memory) return S_OK;
    return Check(xmlTextWriterStartDocument(text_, nullptr, "UTF-8", nullptr));
  }
  HRESULT StartElement(const QORUnicodeString&, const QORUnicodeString&, const QORUnicodeString& name) override {
    if (!text_) return E_UNEXPECTED;
    const HRESULT hr = Check(xmlTextWriterStartElement(text_, X(name)));
    if (SUCCEEDED(hr)) ++open_;
    return hr;
  }
  HRESULT WriteAttribute(const QORUnicodeString& name, const QORUnicodeString& value, const QORUnicodeString&,
                         const QORUnicodeString&) override {
    if (!text_ || open_ == 0) return E_UNEXPECTED;
    return Check(xmlTextWriterWriteAttribute(text_, X(name), X(value)));
  }
  HRESULT WriteText(const QORUnicodeString& text) override {
    if (!text_) return E_UNEXPECTED;
    return text.IsEmpty() ? S_OK : Check(xmlTextWriterWriteString(text_, X(text)));
  }
  HRESULT WriteRawText(const QORUnicodeString& text) override {
    if (!text_) return E_UNEXPECTED;
    return text.IsEmpty() ? S_OK : Check(xmlTextWriterWriteRaw(text_, X(text)));
  }
  HRESULT EndElement() override {
    if (!text_ || open_ == 0) return E_UNEXPECTED;
    --open_;
    return Check(xmlTextWriterEndElement(text_));
  }
  HRESULT EndDocument() override {
    if (!text_) return E_UNEXPECTED;
    HRESULT hr = started_ && !sink_->memory ? Check(xmlTextWriterEndDocument(text_)) : CloseElements();
    hr = QORKeepFirstFailure(hr, Check(xmlTextWriterFlush(text_)));
    xmlFreeTextWriter(text_);  // flushes and closes the output buffer
    text_ = nullptr;
    if (sink_->failed) hr = E_FAIL;
    if (sink_->file) hr = QORKeepFirstFailure(hr, SUCCEEDED(hr) ? sink_->file->Commit() : E_FAIL);
    return FAILED(hr) ? E_FAIL : S_OK;
  }
  HRESULT Flush() override {
    if (!text_) return E_UNEXPECTED;
    return Check(xmlTextWriterFlush(text_));
  }

 private:
  Writer(std::unique_ptr<Sink> sink, xmlTextWriterPtr text) : sink_(std::move(sink)), text_(text) {}
  // A writer released before its end leaves no file: the temporary file goes with the sink.
  ~Writer() override {
    if (text_) xmlFreeTextWriter(text_);
  }

  HRESULT CloseElements() {
    HRESULT hr = S_OK;
    for (; open_ > 0; --open_) hr = QORKeepFirstFailure(hr, Check(xmlTextWriterEndElement(text_)));
    return hr;
  }
  HRESULT Check(int rc) {
    if (rc < 0) sink_->failed = true;
    return sink_->failed ? E_FAIL : S_OK;
  }

  std::unique_ptr<Sink> sink_;
  xmlTextWriterPtr text_;
  bool started_ = false;
  int open_ = 0;
};

class Factory final : public virtual QORIXMLPPFactory {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override { return AnswerOne<QORIXMLPPFactory>(this, iid, out); }

  HRESULT CreateFileOutputSource(const QORUnicodeString& path, QORIXMLPPOutputSource_var& source) override {
    source = nullptr;
    if (path.IsEmpty()) return E_INVALIDARG;
    source = QORIXMLPPOutputSource_var::Adopt(new OutputSource(path));
    return S_OK;
  }
  HRESULT CreateMemoryOutputSource(QORXMLPPMemoryBuffer& buffer, QORIXMLPPOutputSource_var& source) override {
    source = QORIXMLPPOutputSource_var::Adopt(new OutputSource(buffer));
    return S_OK;
  }
  HRESULT CreateWriter(const QORIXMLPPOutputSource_var& source, const QORListValQORUnicodeString& keys,
                       const QORListValQORUnicodeString& values, QORIXMLPPWriter_var& writer) override {
    writer = nullptr;
    if (!source) return E_INVALIDARG;
    if (const int at = keys.Locate(QORUnicodeString("QOREncoding")); at && values[at].Compare("UTF-8") == 0)
      return E_INVALIDARG;
    writer = Writer::Make(*source);
    return writer ? S_OK : E_FAIL;
  }

 private:
  ~Factory() override = default;
};

}  // namespace

const QORMetaClass* QORIXMLPPOutputSource::MetaObject() {
  return InterfaceMeta<QORIXMLPPOutputSource>("QORIXMLPPOutputSource");
}
const QORMetaClass* QORIXMLPPWriter::MetaObject() { return InterfaceMeta<QORIXMLPPWriter>("QORIXMLPPWriter"); }
const QORMetaClass* QORIXMLPPFactory::MetaObject() { return InterfaceMeta<QORIXMLPPFactory>("QORIXMLPPFactory"); }

HRESULT CreateQORIXMLPPFactory(const CLSID& writerClass, QORIXMLPPFactory_var& factory) {
  factory = nullptr;
  if (writerClass != CLSID_XML4C5_PP) return E_INVALIDARG;
  factory = QORIXMLPPFactory_var::Adopt(new Factory);
  return S_OK;
}

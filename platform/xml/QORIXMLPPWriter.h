#pragma once
// The platform's XML writer: a factory, made for a writer class identifier, that gives output
// sources (a file, or a memory buffer) and writers on them. A writer writes UTF-8 as it is told:
// start and end of document and element, attributes in the order given (values escaped), text
// (escaped) and raw text (inserted unchanged). It adds no indentation.
//
// A file writer writes under a temporary name beside its target and puts the file in place only
// at a successful end of document: a writer that failed on the way (a full disk, a folder that
// went away) or that is released before its end leaves no file. A memory writer never writes an
// XML declaration; its bytes are complete in the buffer after Flush or the end of document.
#include <string>
#include <string_view>

#include "QORBaseUnknown.h"
#include "QORGuid.h"
#include "QORListValQORUnicodeString.h"
#include "QORMetaClass.h"
#include "QORUnicodeString.h"
#include "QORVar.h"

// The writer class of the platform's XML writer.
inline constexpr CLSID CLSID_XML4C5_PP = QORParseGuid("{373A193B-AC23-458A-BB4C-66544C782730}");

// The bytes a memory writer writes, appended as they come.
class QOR_EXPORT QORXMLPPMemoryBuffer {
 public:
  explicit QORXMLPPMemoryBuffer(std::size_t initialCapacity = 1024) { bytes_.reserve(initialCapacity); }

  const std::string& Bytes() const { return bytes_; }
  std::string_view View() const { return bytes_; }
  void Append(const char* data, std::size_t size) { bytes_.append(data, size); }
  void Clear() { bytes_.clear(); }

 private:
  std::string bytes_;
};

// Where a writer writes: a file path or a memory buffer.
class QOR_EXPORT QORIXMLPPOutputSource : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{DA01F357-D219-4696-A665-A9FCBFA30C5F}");
  static const QORMetaClass* MetaObject();

  // The file path, empty for a memory source.
  virtual const QORUnicodeString& GetPath() const = 0;
  // The buffer, null for a file source.
  virtual QORXMLPPMemoryBuffer* GetBuffer() const = 0;

 protected:
  ~QORIXMLPPOutputSource() override = default;
};
using QORIXMLPPOutputSource_var = QORVar<QORIXMLPPOutputSource>;

// Every operation answers S_OK, or E_FAIL once a write failed (and from then on), or
// E_UNEXPECTED out of order (an end without a start, anything after the end of document).
class QOR_EXPORT QORIXMLPPWriter : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{4E461E97-DD57-42B2-8A8D-C2E1E5B042FF}");
  static const QORMetaClass* MetaObject();

  // The XML declaration with version 1.0 and the writer's encoding (an empty version means
  // 1.0, an empty encoding the writer's); a memory writer writes none.
  virtual HRESULT StartDocument(const QORUnicodeString& version, const QORUnicodeString& encoding) = 0;
  // An element named `name`; the namespace and local-name arguments are not used (names carry
  // their prefix).
  virtual HRESULT StartElement(const QORUnicodeString& nameSpace, const QORUnicodeString& localName,
                               const QORUnicodeString& name) = 0;
  // An attribute of the element just started; the two last arguments are not used.
  virtual HRESULT WriteAttribute(const QORUnicodeString& name, const QORUnicodeString& value,
                                 const QORUnicodeString& nameSpace, const QORUnicodeString& localName) = 0;
  virtual HRESULT WriteText(const QORUnicodeString& text) = 0;
  virtual HRESULT WriteRawText(const QORUnicodeString& text) = 0;
  virtual HRESULT EndElement() = 0;
  // Closes every element still open, then the output: a file writer puts its file in place
  // here, and answers E_FAIL (leaving no file) when any write failed.
  virtual HRESULT EndDocument() = 0;
  // Hands what is written so far to the output.
  virtual HRESULT Flush() = 0;

 protected:
  ~QORIXMLPPWriter() override = default;
};
using QORIXMLPPWriter_var = QORVar<QORIXMLPPWriter>;

class QOR_EXPORT QORIXMLPPFactory : public virtual QORBaseUnknown {
 public:
  static constexpr IID kIID = QORParseGuid("{30C57698-97B2-4429-BFF7-1FAEAA354351}");
  static const QORMetaClass* MetaObject();

  // E_INVALIDARG for an empty path; the file is only made by a writer.
  virtual HRESULT CreateFileOutputSource(const QORUnicodeString& path, QORIXMLPPOutputSource_var& source) = 0;
  // The buffer must outlive the writers made on the source.
  virtual HRESULT CreateMemoryOutputSource(QORXMLPPMemoryBuffer& buffer, QORIXMLPPOutputSource_var& source) = 0;
  // A writer on the source with the options given as parallel key and value lists; the one key
  // read is "QOREncoding", which must be "UTF-8" when given. E_INVALIDARG for a null source or
  // another encoding, E_FAIL when the file cannot be made.
  virtual HRESULT CreateWriter(const QORIXMLPPOutputSource_var& source, const QORListValQORUnicodeString& keys,
                               const QORListValQORUnicodeString& values, QORIXMLPPWriter_var& writer) = 0;

 protected:
  ~QORIXMLPPFactory() override = default;
};
using QORIXMLPPFactory_var = QORVar<QORIXMLPPFactory>;

// The factory of a writer class: S_OK, or E_INVALIDARG and null for a class the platform does not
// have.
QOR_EXPORT HRESULT CreateQORIXMLPPFactory(const CLSID& writerClass, QORIXMLPPFactory_var& factory);

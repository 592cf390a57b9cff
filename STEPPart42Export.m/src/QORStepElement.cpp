#include "QORStepElement.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "DXSdai.h"
#include "QORDXError.h"
#include "QORDXTrace.h"
#include "QORExchangeMapping.h"
#include "QORIExchangeProperties.h"
#include "QORReport.h"
#include "QORSTEPExportInterface.h"
#include "QORSdaiCreatorHelper.h"
#include "QORStepIfcStyleCreators.h"
#include "QORStepTools.h"
#include "QORStepWriterTools.h"
#include "QORTie.h"
#include "ZorbTkCompatCtx.h"

namespace {

// The IFC style cache: one style per colour, the style assignment or, in a schema without
// assignments (IFC4X3), the surface style itself. Its instances belong to the model they were
// made in; a call for another model starts the cache again, so that no instance of one model is
// handed to another (model names are unique within the process, addresses are not).
struct IfcStyleCache {
  std::string model;
  ColourIndex colours;  // to the style of each, by index from 1
  std::vector<DXSdaiAppInstance*> styles;
};
IfcStyleCache& IfcStyles() {
  static IfcStyleCache cache;
  return cache;
}

// The blocks writers are carved from. A block is aligned to its size, so that a writer finds
// its block from its own address, and counts its writers alive; the block its thread is still
// filling holds kOpen more, so that it is freed only once it is full (or its thread ends) and
// empty.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kWriterBlocks = false;
#else
constexpr bool kWriterBlocks = true;
#endif
constexpr std::size_t kBlockBytes = std::size_t(64) * 1024;
constexpr std::size_t kBlockHeader = 64;
constexpr std::size_t kLargestInBlock = 4096;  // larger writers come from the heap
constexpr std::uint32_t kOpen = std::uint32_t(1) << 31;

struct WriterBlock {
  std::atomic<std::uint32_t> live;
};

void ReleaseBlock(WriterBlock* block, std::uint32_t count) {
  if (block->live.fetch_sub(count, std::memory_order_acq_rel) != count) return;
  block->~WriterBlock();
  std::free(block);
}

class WriterBlocks {
 public:
  WriterBlocks() = default;
  WriterBlocks(const WriterBlocks&) = delete;
  WriterBlocks& operator=(const WriterBlocks&) = delete;
  ~WriterBlocks() { Retire(); }

  void* Allocate(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - next_) < bytes) Renew();
    void* p = next_;
    next_ += bytes;
    block_->live.fetch_add(1, std::memory_order_relaxed);
    return p;
  }

 private:
  void Renew() {
    Retire();
    void* raw = std::aligned_alloc(kBlockBytes, kBlockBytes);
    if (!raw) throw std::bad_alloc();
    block_ = new (raw) WriterBlock{kOpen};
    next_ = static_cast<char*>(raw) + kBlockHeader;
    end_ = static_cast<char*>(raw) + kBlockBytes;
  }
  void Retire() {
    if (block_) ReleaseBlock(block_, kOpen);
    block_ = nullptr;
    next_ = end_ = nullptr;
  }

  WriterBlock* block_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

// One per thread: a block is filled by one thread, its writers may go in any.
WriterBlocks& ThreadBlocks() {
  thread_local WriterBlocks blocks;
  return blocks;
}

constexpr std::size_t InBlockBytes(std::size_t size) { return (size + 15) & ~std::size_t(15); }

}  // namespace

void* QORStepElement::operator new(std::size_t size) {
  if (!kWriterBlocks || size > kLargestInBlock) return QORBaseUnknown::operator new(size);
  void* p = ThreadBlocks().Allocate(InBlockBytes(size));
  CountLive(1);
  return p;
}

void QORStepElement::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (!kWriterBlocks || size > kLargestInBlock) return QORBaseUnknown::operator delete(p, size);
  CountLive(-1);
  ReleaseBlock(reinterpret_cast<WriterBlock*>(reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t(kBlockBytes) - 1)),
               1);
}

const QORMetaClass* QORStepElement::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepElement", QORBaseUnknown::MetaObject()});
}
const QORMetaClass* QORStepElement::GetMetaObject() const { return MetaObject(); }

QORBaseUnknown_var QORStepElement::Create(QORBaseUnknown_var& element, QORIExchangeInterface_var& exchangeInterface) {
  try {
    ZorbTkCompatCtx scope;
    QORSTEPExportInterface* context = QORSTEPExportInterface::FromExchangeInterface(exchangeInterface);
    if (!context) return nullptr;
    DXSdaiAppInstance* instance = CreateInStep(element, context);
    QORUnicodeString name = GetRepName();
    if (IsConstruction(element)) name = kConstructionGeometry;
    if (instance && (QORStepTools::IsIFC2X3Requested() || !name.IsEmpty())) context->StoreElement(instance, name);
  } catch (const QORDXError& error) {
    GetStepTrace().Put(4, "<E> Exception capturee dans QORStepElement::Create\n");
    QORStepWriterTools::ReportHostError(element, error);
  }
  return nullptr;
}

HRESULT QORStepElement::GetCreationInfo(QORBaseUnknown_var&) { return E_NOINTERFACE; }
HRESULT QORStepElement::SetCreationInfo(QORBaseUnknown_var) { return S_OK; }

DXSdaiAppInstance* QORStepElement::CreateInStep(QORBaseUnknown_var&, QORSTEPExportInterface*) { return nullptr; }

int QORStepElement::SetIfcGraphicProperty(QORSTEPExportInterface* context, DXSdaiAppInstance* item, double red,
                                          double green, double blue, double transparency) {
  if (QORStepTools::IsIFC4X3_RC3Requested() || !context) return 0;
  DXSdaiModel* model = context->GetSdaiModel();
  if (!model || !item) return 0;
  // A component outside 0..1 is no colour (four times 2.0 marks an element without one).
  for (const double c : {red, green, blue, transparency})
    if (!(c >= 0.0 && c <= 1.0)) return 0;

  IfcStyleCache& cache = IfcStyles();
  if (cache.model != model->GetName()) {
    cache.colours.Clear();
    cache.styles.clear();
    cache.model = model->GetName();
  }
  DXSdaiAppInstance* assignment = nullptr;
  if (const int k = cache.colours.Find(red, green, blue, transparency)) {
    assignment = cache.styles[k - 1];
  } else {
    assignment = CreateIfcSurfaceStyle(model, red, green, blue, transparency);
    if (!assignment) return 0;
    cache.styles.push_back(assignment);
    cache.colours.Insert(red, green, blue, transparency, static_cast<int>(cache.styles.size()));
  }
  return CreateIfcStyledItem(model, item, assignment) ? 1 : 0;
}

void QORStepElement::InitializeIfcColors() {
  IfcStyles().colours.Clear();
  IfcStyles().styles.clear();
  IfcStyles().model.clear();
}

int QORStepElement::IfcStyleCount() { return int(IfcStyles().styles.size()); }

void QORStepElement::ReadColour(const QORBaseUnknown_var& element, double colour[4]) {
  colour[0] = colour[1] = colour[2] = 1.0;
  colour[3] = 0.0;
  const QORIExchangeProperty_var property(element);
  if (!property || FAILED(property->GetColor(colour[0], colour[1], colour[2]))) colour[0] = colour[1] = colour[2] = 1.0;
  double opacity = 1.0;
  if (const QORIExchangeExtendedGraphicProperty_var graphic(element);
      graphic && SUCCEEDED(graphic->GetOpacity(opacity)))
    colour[3] = 1.0 - opacity;
}

HRESULT QORStepElement::QueryInterface(const IID& iid, void** out) {
  if (!out || iid != kWriterIID) return QORBaseUnknown::QueryInterface(iid, out);
  AddRef();
  *out = this;
  return S_OK;
}

QORStepElement* QORStepElement::WriterOf(const QORBaseUnknown_var& writer) {
  void* self = nullptr;
  if (!writer || FAILED(writer->QueryInterface(kWriterIID, &self)) || !self) return nullptr;
  auto* element = static_cast<QORStepElement*>(self);
  element->Release();  // the handle holds it (a tie holds its implementation)
  return element;
}

QORIExchangeElement_var QORStepElement::ConstructWriter(const QORBaseUnknown_var& element, const IID* type) {
  QORExchangeMapping* mapping = QORExchangeMapping::StaticMapping();
  return mapping && element ? mapping->Construct(element, type) : nullptr;
}

DXSdaiAppInstance* QORStepElement::ReusableInstance(const QORBaseUnknown_var& element,
                                                    const QORSTEPExportInterface* context) {
  if (!element || !context || !context->GetSdaiModel()) return nullptr;
  QORBaseUnknown_var writer;
  int code = kNotWritten;
  if (::GetResult(element, writer, code) != S_OK || code == kNotWritten) return nullptr;
  const QORStepElement* earlier = WriterOf(writer);
  DXSdaiAppInstance* instance = earlier ? earlier->GetSdaiInstance() : nullptr;
  return instance && instance->GetModel() == context->GetSdaiModel() ? instance : nullptr;
}

HRESULT QORStepElement::PutResult(const QORBaseUnknown_var& element, int code) {
  return ::PutResult(element, QORBaseUnknown_var(static_cast<QORBaseUnknown*>(this)), code);
}

void QORStepElement::ReportElement(const QORBaseUnknown_var& element, int code) {
  QORReportAdapter* report = QORReportAdapter::GetInstance();
  if (!report) return;
  const QORIExchangeProperty_var property(element);
  report->PutReport(static_cast<const void*>(property.Get()), code, 1);
}

bool QORStepElement::IsConstruction(const QORBaseUnknown_var& element) {
  const QORIExchangePropertyOnGeometricalElement_var flags(element);
  bool construction = false;
  return flags && SUCCEEDED(flags->IsConstruction(construction)) && construction;
}

QORBaseUnknown* CreateTIEQORIExchangeElementQORStepElement(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeElement, QORStepElement>(impl);
}

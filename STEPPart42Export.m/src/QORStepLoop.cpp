#include "QORStepLoop.h"

#include "QORDXError.h"
#include "QORDXTrace.h"
#include "QORSTEPExportInterface.h"
#include "QORStepEdge.h"
#include "QORStepTopologyCreators.h"
#include "QORStepWriterTools.h"
#include "ZorbTkCompatCtx.h"

namespace {
constexpr int kLevel = 6;
void Trace(const char* text) { GetStepTrace().Put(kLevel, text); }
}  // namespace

const QORMetaClass* QORStepLoop::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepLoop", QORStepElement::MetaObject()});
}
const QORMetaClass* QORStepLoop::GetMetaObject() const { return MetaObject(); }

// The factory of the element mapping.
QORIExchangeElement_var CreateQORStepLoop() { return QORStepElement::Make<QORStepLoop>(); }

DXSdaiAppInstance* QORStepLoop::CreateInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) {
  return CreateInStepCommun(element, context, 1);
}

DXSdaiAppInstance* QORStepLoop::CreateInStepSI(QORBaseUnknown_var& element, QORSTEPExportInterface* context, int flag) {
  return CreateInStepCommun(element, context, flag);
}

DXSdaiAppInstance* QORStepLoop::EdgeOf(const QORIExchangeEdge_var& edge, QORSTEPExportInterface* context, int flag) {
  const QORBaseUnknown_var edgeElement(edge.Get());
  if (DXSdaiAppInstance* reused = ReusableInstance(edgeElement, context)) {
    Trace("Re usable edge\n");
    return reused;
  }
  QORIExchangeElement_var writer = ConstructWriter(edgeElement, &QORIExchangeEdge::kIID);
  QORStepElement* edgeWriter = WriterOf(writer);
  if (!edgeWriter) return nullptr;
  QORBaseUnknown_var argument(edgeElement);
  if (auto* writerOfEdges = dynamic_cast<QORStepEdge*>(edgeWriter); writerOfEdges && flag != 0)
    return writerOfEdges->CreateInStepSI(argument, context, flag);
  return edgeWriter->CreateInStep(argument, context);
}

DXSdaiAppInstance* QORStepLoop::CreateInStepCommun(QORBaseUnknown_var& element, QORSTEPExportInterface* context,
                                                   int flag) {
  if (!context) return nullptr;
  const QORIExchangeLoop_var loop(element);
  QORStepWriterTools::HandedList<QORListValQORIExchangeEdgeUse_var> uses(loop.Get());
  const auto fail = [&](const char* text, int code) {
    _Bound = nullptr;
    return QORStepWriterTools::Refuse(*this, element, code, kLevel, text);
  };
  try {
    Trace("Begin QORStepLoop::CreateInStep\n");
    ZorbTkCompatCtx scope;
    _Bound = nullptr;
    _Edges.Clear();
    _Senses.clear();
    if (!loop) return fail("<E> No Exchanged Loop\n", kNotWritten);
    DXSdaiModel* model = context->GetSdaiModel();
    if (!model) return fail("<E> SdaiModel associated to the STEP Interface retrieved NULL\n", kNotWritten);
    Trace(_External ? "QORStepLoop : Loop externe\n" : "QORStepLoop : Loop interne\n");
    loop->GetEdgeUses(uses.Out());
    if (!uses) return fail("<E> QORStepLoop : No EdgeUses\n", kNotWritten);
    const int n = uses.Size();
    // An EDGE_LOOP needs an edge.
    if (n == 0) return fail("<E> QORStepLoop : No EdgeUses\n", kSubElementMissing);
    Trace("QORStepLoop : Begining creation of the underlinked edges\n");
    GetStepTrace().Print(kLevel, "Nb d edges use = %d\n", n);
    _Edges.Reserve(n);
    _Senses.reserve(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) {
      const int i = _Reversed ? n - k + 1 : k;
      GetStepTrace().Print(kLevel, "=> Edge Use N°%d\n", i);
      const QORIExchangeEdgeUse_var use((*uses)[i]);
      QORIExchangeEdge_var edge;
      if (use) use->GetEdge(edge);
      DXSdaiAppInstance* instance = edge ? EdgeOf(edge, context, flag) : nullptr;
      // A loop that lost an edge would leave its face open.
      if (!instance) return fail("<E> Sdai Edge not Created ...\n", kSubElementMissing);
      Trace("Add Sdai Edge in List ...\n");
      int orientation = 0;
      use->GetOrientation(orientation);
      _Edges.Append(instance);
      _Senses.push_back(_Reversed ? (orientation == 0 ? 1 : 0) : orientation);
    }
    Trace("QORStepLoop : End creation of the underlinked edges\n");
    DXSdaiAppInstance* edgeLoop = CreateSdaiEdgeLoop(model, "", _Edges, _Senses.data(), _Edges.Size());
    if (edgeLoop) _Bound = CreateSdaiFaceBound(model, "", edgeLoop, _External);
    if (!_Bound) return fail("<E> QORStepLoop : Sdai Loop not Created ...\n", kNotWritten);
    PutResult(element, kWritten);
    return _Bound;
  } catch (QORDXError& error) {
    Trace("<E> Exception capturee dans QORStepLoop::CreateInStep\n");
    _Bound = nullptr;
    PutResult(element, kNotWritten);
    error.SetLocation("STEPPart42Export.m/src/QORStepLoop", 0);
    throw;
  }
}

#include "QORStepTopology.h"

#include <string>

#include "DXSdai.h"
#include "QORDXApplicativeDataMapping.h"
#include "QORDXEnvironmentVariable.h"
#include "QORDXError.h"
#include "QORDXTrace.h"
#include "QORExchangeMapping.h"
#include "QORIExchangeProperties.h"
#include "QORSTEPExportInterface.h"
#include "QORStepBrep.h"
#include "QORStepColour.h"
#include "QORStepElement.h"
#include "QORStepExportHolders.h"
#include "QORStepOptions.h"
#include "QORStepTools.h"
#include "QORStepTopologyCreators.h"
#include "QORStepVertex.h"
#include "QORStepWriterTools.h"
#include "QORTie.h"
#include "ZorbTkCompatCtx.h"

namespace {

// Read once, when the library is loaded.
const bool g_ExportNoShowWireLinkPMI = QORDXEnvironmentVariable::HasBeenSet("ExportNoShowWireLinkPMI");
const bool g_NoExportWire = QORDXEnvironmentVariable::HasBeenSet("QORDXNoExportWire");

constexpr int kLevel = 2;
void Trace(const char* text) { GetStepTrace().Put(kLevel, text); }
void Banner(const char* text) {
  GetStepTrace().Put(kLevel, std::string(82, '-') + "\n");
  Trace(text);
}

// The extra condition of a pass under which a hidden element is still written.
enum class KeepHidden { ModellerKey, KeyOrAnnotations, KeyOrWireLink, Never };

}  // namespace

// What the passes share: the body, its export context and interface, the hidden-element switch.
struct QORStepTopology::Pass {
  QORBaseUnknown_var body;
  QORIExchangeSurfaceBody_var surfaceBody;
  QORIExchangeInterface_var exchangeInterface;
  QORSTEPExportInterface* context = nullptr;
  QORUnicodeString name;  // the body, as messages name it
  int identifier = 0;
  bool hiddenWritten = false;
  int failed = 0;

  // Whether the element is written: not hidden, or kept by the switch or the pass's condition.
  bool Visible(const QORBaseUnknown_var& element, KeepHidden keep) const {
    const QORIExchangeProperty_var property(element);
    short show = 1;
    if (!property || FAILED(property->GetShow(show)) || show != 0 || hiddenWritten) return true;
    int id = 0;
    const bool keyKnown = QORStepWriterTools::ModellerId(element, id) && QORStepTools::ZorbGeometryKeyIdExists(id);
    bool kept = false;
    switch (keep) {
      case KeepHidden::ModellerKey:
        kept = keyKnown;
        break;
      case KeepHidden::KeyOrAnnotations:
        kept = keyKnown || QORStepTools::AreAnnotationsExported();
        break;
      case KeepHidden::KeyOrWireLink:
        kept = keyKnown || g_ExportNoShowWireLinkPMI;
        break;
      case KeepHidden::Never:
        break;
    }
    if (!kept) GetStepTrace().Put(4, "Entite en No Show => non exportee\n");
    return kept;
  }
};

const QORMetaClass* QORStepTopology::MetaObject() {
  static QORMetaSlot slot;
  return slot.Get({"QORStepTopology", QORBaseUnknown::MetaObject()});
}
const QORMetaClass* QORStepTopology::GetMetaObject() const { return MetaObject(); }

// The factory of the element mapping.
QORIExchangeElement_var CreateQORStepTopology() { return QORIExchangeElement_var::Adopt(new QORStepTopology); }

HRESULT QORStepTopology::GetCreationInfo(QORBaseUnknown_var&) { return E_NOINTERFACE; }
HRESULT QORStepTopology::SetCreationInfo(QORBaseUnknown_var) { return S_OK; }

void QORStepTopology::Record(const QORBaseUnknown_var& element, int code, bool report) {
  ::PutResult(element, QORBaseUnknown_var(static_cast<QORBaseUnknown*>(this)), code);
  if (report) QORStepElement::ReportElement(element, code);
}

HRESULT QORStepTopology::_CreateTesselatedToExactLink(const int& identifier, DXSdaiAppInstance* exact,
                                                      const QORBaseUnknown_var& element, geoType kind,
                                                      QORSTEPExportInterface* context) {
  if (!exact || QORStepTools::GetStepTessMode() == 0 || !context) return E_FAIL;
  DXSdaiAppInstance* tessellated = QORStepTools::GetSTEPGeoByZorbId(identifier);
  DXSdaiModel* model = context->GetSdaiModel();
  QORStepTools::SetGeometry(identifier, exact, element);
  if (!model || !tessellated || tessellated->GetModel() != model) return E_FAIL;
  static constexpr const char* kAttributes[] = {"GEOMETRIC_LINK", "TOPOLOGICAL_LINK", "GEOMETRIC_MODEL_LINK",
                                                "GEOMETRIC_LINK", "TOPOLOGICAL_LINK"};
  QORStepWriterTools::PutLink(tessellated, kAttributes[kind], exact, kind == kWire || kind == kConnectedEdgeSet);
  return S_OK;
}

namespace {

// Registers the entity number of a lonely item for an identifier the applicative data asks for.
void RegisterApplicativeData(const QORBaseUnknown_var& element, const DXSdaiAppInstance* item) {
  QORDXApplicativeDataMapping* mapping = QORDXApplicativeDataMapping::GetInstance();
  int identifier = 0;
  if (!mapping || !QORStepWriterTools::ModellerId(element, identifier) ||
      FAILED(mapping->LocateInputID(identifier, nullptr, nullptr)))
    return;
  QORDXApplicativeDataMapping::Numbers numbers;
  numbers.Append(static_cast<int>(item->GetInstanceId()));
  mapping->StoreInputID(identifier, &numbers, nullptr);
}

}  // namespace

template <class List, class Each>
int QORStepTopology::Walk(Pass& pass, HRESULT (QORIExchangeSurfaceBody::*get)(List*&), const char* banner,
                          const char* end, Each each) {
  Banner(banner);
  QORStepWriterTools::HandedList<List> list(pass.surfaceBody.Get());
  (pass.surfaceBody.Get()->*get)(list.Out());
  const int n = list.Size();
  for (int i = 1; i <= n; ++i) {
    const QORBaseUnknown_var element((*list)[i].Get());
    try {
      each(element, i, n);
    } catch (const QORDXError& error) {
      // The host could not give what the element needs: it is left out, and the pass goes on.
      Trace("<E> Exception capturee dans QORStepTopology::Create\n");
      QORStepWriterTools::ReportHostError(QORStepWriterTools::Describe(element, i, pass.name), error);
      Record(element, QORStepElement::kNotWritten, true);
      ++pass.failed;
    }
  }
  Trace(end);
  return n;
}

void QORStepTopology::Keep(const QORBaseUnknown_var& element, DXSdaiAppInstance* item) {
  _Items.Append(item);
  if (element) _LonelyItems[QORExchangeIdentity(element.Get())] = item;
}

QORListPtrDXSdaiAppInstance QORStepTopology::GetListOfSdaiInstances(const QORBaseUnknown_var& element) const {
  const void* identity = element ? QORExchangeIdentity(element.Get()) : nullptr;
  if (identity && identity == _Body) return _Items;
  QORListPtrDXSdaiAppInstance items;
  if (const auto found = _LonelyItems.find(identity); identity && found != _LonelyItems.end())
    items.Append(found->second);
  return items;
}

// Volumes and open shells: each written, named and filed by its writer's Create. The writer of
// an element that was written, null (counted as failed) otherwise.
QORStepElement* QORStepTopology::CreateThrough(Pass& pass, QORBaseUnknown_var& element, geoType kind,
                                               const char* noWriter) {
  // The body hands volumes and shells out through their interfaces.
  QORIExchangeElement_var writer =
      QORStepElement::ConstructWriter(element, kind == kSolid ? &QORIExchangeVolume::kIID : &QORIExchangeShell::kIID);
  if (!writer) Trace(noWriter);
  if (writer) writer->Create(element, pass.exchangeInterface);
  QORStepElement* impl = QORStepElement::WriterOf(writer);
  DXSdaiAppInstance* instance = impl ? impl->GetSdaiInstance() : nullptr;
  if (!instance) {
    ++pass.failed;
    return nullptr;
  }
  Keep(nullptr, instance);
  if (_Items.Size() == 1) _CreateTesselatedToExactLink(pass.identifier, instance, pass.body, kind, pass.context);
  return impl;
}

int QORStepTopology::WriteVolumes(Pass& pass) {
  const bool colours = QORStepTools::IsColorsLayersRequested() != 0;
  return Walk(pass, &QORIExchangeSurfaceBody::GetVolumes, "QORStepTopology : Create underlinked Volumes\n",
              "QORStepTopology : END Create underlinked Volumes\n", [&](QORBaseUnknown_var volume, int i, int count) {
                if (i == 1) GetStepTrace().Print(kLevel, "Nb Volumes to create = %d\n", count);
                // Each volume starts from no solid colour.
                if (colours) MiseAJoursTabBrep();
                GetStepTrace().Print(kLevel, "Volume %d\n", i);
                if (!pass.Visible(volume, KeepHidden::ModellerKey)) return;
                QORStepElement* writer = CreateThrough(pass, volume, kSolid, "<E> Volume not Created ...\n");
                if (count > 1)
                  if (auto* brep = dynamic_cast<QORStepBrep*>(writer)) brep->SetSuffix(i, pass.context);
              });
}

int QORStepTopology::WriteOpenShells(Pass& pass) {
  return Walk(
      pass, &QORIExchangeSurfaceBody::GetOpenShells, "QORStepTopology : Create underlinked Open Shells\n",
      "QORStepTopology : END Create underlinked Open Shells\n", [&](QORBaseUnknown_var shell, int i, int count) {
        if (i == 1) GetStepTrace().Print(kLevel, "Nb Shell (without volumes) to create = %d\n", count);
        if (pass.Visible(shell, KeepHidden::KeyOrAnnotations))
          CreateThrough(pass, shell, kShell, "<E> Shell not Created ...\n");
      });
}

// Lonely items: written by their writer's CreateInStep and filed here. An element without a
// writer, or whose writer writes nothing, is recorded as not written.
QORStepElement* QORStepTopology::LonelyWriter(Pass& pass, const QORBaseUnknown_var& element,
                                              QORIExchangeElement_var& writer) {
  writer = QORStepElement::ConstructWriter(element);
  QORStepElement* impl = QORStepElement::WriterOf(writer);
  if (!impl) {
    Record(element, QORStepElement::kNotWritten, false);
    ++pass.failed;
  }
  return impl;
}

void QORStepTopology::WriteLonelyCurve(Pass& pass, const QORBaseUnknown_var& element, bool edge, bool& linked) {
  QORIExchangeElement_var writer;
  QORStepElement* curveWriter = nullptr;
  if (edge) {
    // A lonely edge is a wire of one edge.
    writer = QORStepElement::ConstructWriter(element, &QORIExchangeWire::kIID);
    curveWriter = QORStepElement::WriterOf(writer);
    if (!curveWriter) {
      Record(element, QORStepElement::kNotWritten, false);
      ++pass.failed;
    }
  } else {
    curveWriter = LonelyWriter(pass, element, writer);
  }
  if (!curveWriter) return;
  QORBaseUnknown_var argument(element);
  DXSdaiAppInstance* item = curveWriter->CreateInStep(argument, pass.context);
  if (!item) {
    // The writer's own code says why (a wire that lost a segment: 4).
    QORBaseUnknown_var recorded;
    int code = QORStepElement::kNotWritten;
    if (::GetResult(element, recorded, code) != S_OK || code == QORExchangeMapping::kConstructed ||
        code == QORStepElement::kWritten)
      code = QORStepElement::kNotWritten;
    Record(element, code, true);
    ++pass.failed;
    return;
  }
  RegisterApplicativeData(element, item);
  pass.context->StoreElement(item, QORStepElement::IsConstruction(element)
                                       ? QORUnicodeString(QORStepElement::kConstructionGeometry)
                                       : curveWriter->GetRepName());
  Keep(element, item);
  if (!linked && QORStepTools::GetStepTessMode() != 0) {
    _CreateTesselatedToExactLink(pass.identifier, item, pass.body, kWire, pass.context);
    linked = true;
  }
  Record(element, QORStepElement::kWritten, true);
}

// The lonely wires, then the lonely edges, each as a wire of one edge: a body of wireframe
// geometry loses none of it.
int QORStepTopology::WriteLonelyWires(Pass& pass) {
  bool linked = false;
  const int wires =
      Walk(pass, &QORIExchangeSurfaceBody::GetLonelyWires, "QORStepTopology : Create lonely Wires\n",
           "QORStepTopology : END Created lonely Wires\n", [&](const QORBaseUnknown_var& curve, int, int) {
             if (pass.Visible(curve, KeepHidden::KeyOrWireLink)) WriteLonelyCurve(pass, curve, false, linked);
           });
  const int edges =
      Walk(pass, &QORIExchangeSurfaceBody::GetLonelyEdges, "QORStepTopology : Create lonely Edges as Wires\n",
           "QORStepTopology : END Created lonely Edges as Wires\n", [&](const QORBaseUnknown_var& edge, int, int) {
             if (pass.Visible(edge, KeepHidden::KeyOrWireLink)) WriteLonelyCurve(pass, edge, true, linked);
           });
  return wires + edges;
}

int QORStepTopology::WriteLonelyEdges(Pass& pass) {
  DXSdaiModel* model = pass.context->GetSdaiModel();
  return Walk(
      pass, &QORIExchangeSurfaceBody::GetLonelyEdges, "QORStepTopology : Create lonely Edges & Wires\n",
      "QORStepTopology : END Created lonely Edges & Wires\n", [&](const QORBaseUnknown_var& edge, int, int) {
        if (!pass.Visible(edge, KeepHidden::Never)) return;
        QORIExchangeElement_var writer;
        QORStepElement* edgeWriter = LonelyWriter(pass, edge, writer);
        if (!edgeWriter) return;
        QORBaseUnknown_var argument(edge);
        DXSdaiAppInstance* instance = edgeWriter->CreateInStep(argument, pass.context);
        DXSdaiAppInstance* set = instance ? CreateSdaiConnectedEdgeSet(model, "ConnectedEdgeSet", instance) : nullptr;
        if (!set) {
          Trace("<E> Sdai Edge not Created ...\n");
          Record(edge, QORStepElement::kNotWritten, true);
          ++pass.failed;
          return;
        }
        RegisterApplicativeData(edge, instance);
        pass.context->StoreElement(set, edgeWriter->GetRepName());
        Keep(edge, set);
        _CreateTesselatedToExactLink(pass.identifier, set, pass.body, kConnectedEdgeSet, pass.context);
        Record(edge, QORStepElement::kWritten, true);
      });
}

int QORStepTopology::WriteLonelyPoints(Pass& pass) {
  return Walk(pass, &QORIExchangeSurfaceBody::GetLonelyPoints, "QORStepTopology : Create lonely Points\n",
              "QORStepTopology : END Created lonely Points\n", [&](const QORBaseUnknown_var& vertex, int, int) {
                if (!pass.Visible(vertex, KeepHidden::ModellerKey)) return;
                QORIExchangeElement_var writer;
                auto* pointWriter = dynamic_cast<QORStepVertex*>(LonelyWriter(pass, vertex, writer));
                if (!pointWriter) return;
                QORBaseUnknown_var argument(vertex);
                DXSdaiAppInstance* point = pointWriter->CreateInStepPoint(argument, pass.context);
                if (!point) {
                  Trace("<E> Sdai Point not Created ...\n");
                  Record(vertex, QORStepElement::kNotWritten, true);
                  ++pass.failed;
                  return;
                }
                pass.context->StoreElement(point, QORStepElement::IsConstruction(vertex)
                                                      ? QORUnicodeString(QORStepElement::kConstructionGeometry)
                                                      : QORUnicodeString(QORStepElement::kGeometricallyBoundedSurface));
                Keep(vertex, point);
                Record(vertex, QORStepElement::kWritten, true);
              });
}

QORBaseUnknown_var QORStepTopology::Create(QORBaseUnknown_var& element, QORIExchangeInterface_var& exchangeInterface) {
  Trace("Begin QORStepTopology::Create\n");
  if (!exchangeInterface) throw QORDXNullHandleError("STEPPart42Export.m/src/QORStepTopology", 0);
  Pass pass;
  pass.body = element;
  _Body = element ? QORExchangeIdentity(element.Get()) : nullptr;
  pass.name = QORStepWriterTools::Describe(element);
  pass.exchangeInterface = exchangeInterface;
  pass.context = QORSTEPExportInterface::FromExchangeInterface(exchangeInterface);
  const QORStepOptions* options = QORStepTools::GetStepOptions();
  pass.hiddenWritten = options && options->HiddenBodiesSetting() == 0;
  try {
    ZorbTkCompatCtx scope;
    if (!pass.context) {
      Trace("End QORStepTopology::Create\n");
      return nullptr;
    }
    pass.surfaceBody = QORIExchangeSurfaceBody_var(element);
    if (!pass.surfaceBody) {
      Trace("No ExchangedBody\n");
      Record(element, QORStepElement::kNotWritten, false);
      return nullptr;
    }
    if (QORStepExportBody* holder = QORStepExportBody::GetInstance())
      holder->SetCurrentBodyForExport(QORIExchangeBody_var(element));
    QORStepWriterTools::ModellerId(element, pass.identifier);

    using Writer = int (QORStepTopology::*)(Pass&);
    const Writer passes[] = {&QORStepTopology::WriteVolumes, &QORStepTopology::WriteOpenShells,
                             g_NoExportWire ? &QORStepTopology::WriteLonelyEdges : &QORStepTopology::WriteLonelyWires,
                             &QORStepTopology::WriteLonelyPoints};
    for (const Writer write : passes)
      if ((this->*write)(pass) > 0) {
        Record(element, pass.failed ? QORStepElement::kSubElementMissing : QORStepElement::kWritten, false);
        return nullptr;
      }
    Trace("End QORStepTopology::Create\n");
    return nullptr;
  } catch (QORDXError& error) {
    // The host could not give the body itself: what is not written yet of it is left out. The
    // transcription, which knows where the body stands, says so and goes on with the others.
    Trace("<E> Exception capturee dans QORStepTopology::Create\n");
    Record(element, QORStepElement::kErrorCaught, false);
    error.SetLocation("STEPPart42Export.m/src/QORStepTopology", 888);
    throw;
  }
}

QORBaseUnknown* CreateTIEQORIExchangeElementQORStepTopology(QORBaseUnknown* impl) {
  return QORCreateTIE<QORIExchangeElement, QORStepTopology>(impl);
}

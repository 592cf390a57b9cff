// The annotation-set engine on its own: in-memory PMI replayed into a writer that records each
// call, so that the order of the calls and the keys they pass are what is checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QORExchangeAnnotationSetEngineTmp.h"
#include "QORExchangeErr.h"
#include "QORExchangeMemPMI.h"

namespace {

// Each call as a line; every element it is asked to make gets the key "k<n>".
class RecordingWriter : public QOREExchangeAnnotationSetWriterAdapter {
 public:
  std::vector<std::string> calls;

  HRESULT CreatePMIShapeElement(const ShapeAspectIdentification& i, const QORListValGeometricItemForPMI& items,
                                const QORListValQORExchangePMIComponentEntry& components,
                                PMIElementHandle* h) override {
    return Make("shape " + i.identifier.ToUTF8() + Entries(components) + " items " + std::to_string(items.Size()), h);
  }
  HRESULT CreatePMICompositeShapeElement(const ShapeAspectIdentification& i,
                                         const QORListValQORExchangePMIComponentEntry& components,
                                         PMIElementHandle* h) override {
    return Make("composite " + i.identifier.ToUTF8() + Entries(components), h);
  }
  HRESULT CreatePMISimpleShapeElement(const ShapeAspectIdentification& i, const QORExchangePMIMeasure&,
                                      const QORListValQORUnicodeString&, PMIElementHandle* h) override {
    return Make("simple " + i.identifier.ToUTF8(), h);
  }
  HRESULT CreatePMIDatumTarget(const QORUnicodeString& name, const QORUnicodeString&, const QORUnicodeString&,
                               const QORUnicodeString&, const QORListValGeometricItemForPMI&,
                               PMIElementHandle* h) override {
    return Make("target " + name.ToUTF8(), h);
  }
  HRESULT CreatePMIDatum(const QORUnicodeString& name, const QORUnicodeString&, const QORUnicodeString& label,
                         PMIElementHandle* h) override {
    return Make("datum " + name.ToUTF8() + " " + label.ToUTF8(), h);
  }
  HRESULT AddPMIDatumFeature(const QORUnicodeString& datum, PMIElementHandle* feature) override {
    calls.push_back("feature " + feature->key->ToUTF8() + " of " + datum.ToUTF8());
    return S_OK;
  }
  HRESULT AddPMIDatumTarget(PMIElementHandle* datum, const QORUnicodeString& target) override {
    calls.push_back("target " + target.ToUTF8() + " of " + datum->key->ToUTF8());
    return S_OK;
  }
  HRESULT CreatePMINamedDatumSystem(const QORUnicodeString& name, const QORUnicodeString&,
                                    PMIElementHandle* h) override {
    return Make("system " + name.ToUTF8(), h);
  }
  HRESULT AddPMIDatumReferenceCompartment(PMIElementHandle* system, const QORUnicodeString& datum,
                                          PMIElementHandle* h) override {
    return Make("compartment of " + system->key->ToUTF8() + " base " + datum.ToUTF8(), h);
  }
  HRESULT AddPMIDatumReferenceElement(PMIElementHandle* compartment, const QORUnicodeString& datum,
                                      PMIElementHandle* h) override {
    return Make("element of " + compartment->key->ToUTF8() + " base " + datum.ToUTF8(), h);
  }
  HRESULT AddPMIDatumReferenceModifier(PMIElementHandle* h, const QORExchangePMIModifier& m) override {
    calls.push_back("modifier " + m.name.ToUTF8() + " of " + h->key->ToUTF8());
    return S_OK;
  }

 private:
  HRESULT Make(std::string call, PMIElementHandle* h) {
    const std::string key = "k" + std::to_string(++made_);
    calls.push_back(call + " -> " + key);
    *h->key = QORUnicodeString(key);
    *static_cast<QORStepXMLNode*>(h->element) = QORStepXMLNode(QORDXUnicodeString("ShapeElement"));
    static_cast<QORStepXMLNode*>(h->element)->SetText("x");
    return S_OK;
  }
  static std::string Entries(const QORListValQORExchangePMIComponentEntry& entries) {
    std::string text;
    for (const QORExchangePMIComponentEntry& e : entries)
      text += e.kind == QORExchangePMIComponentEntry::kComponent ? " [" + e.key.ToUTF8() + "]" : " [geometry]";
    return text;
  }
  int made_ = 0;
};

class PmiEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    sink_ = QORExchangeErr::CreateInstance();
    sink_->Clear();
    rep_ = QORExchangeMemAnnotationSetRepresentation_var::Adopt(new QORExchangeMemAnnotationSetRepresentation("pmi"));
  }
  void TearDown() override { QORExchangeErr::DeleteInstance(); }

  QORExchangeMemPMIShapeAspect& Aspect(const char* id, bool listed) {
    auto& a = QORExchangeMemPMIShapeAspect::Make(*rep_, id);
    if (listed) rep_->AddDerivedShapeAspect(a.Handle());
    return a;
  }
  QORExchangeMemPMIItem& Item(QORExchangeMemPMIItem::Kind kind, const char* id, bool listed = true) {
    auto& i = QORExchangeMemPMIItem::Make(*rep_, kind, id);
    i.name = id;
    if (listed) rep_->AddItem(i.Handle());
    return i;
  }
  std::vector<std::string> Run(HRESULT expected = S_OK) {
    auto engine = QORMake<QORExchangeAnnotationSetEngineTmp>();
    auto writer = QORMake<RecordingWriter>();
    EXPECT_EQ(engine->Init(QORBaseUnknown_var(rep_.Get())), S_OK);
    EXPECT_EQ(engine->Run(QORBaseUnknown_var(static_cast<QORIExchangeAnnotationSetWriter*>(writer.Get()))), expected);
    return writer->calls;
  }
  std::string Messages() const {
    std::string texts;
    for (const QORExchangeErr::Message& m : sink_->GetMessages()) texts += m.Render().ToUTF8() + "\n";
    return texts;
  }

  QORExchangeErr* sink_ = nullptr;
  QORExchangeMemAnnotationSetRepresentation_var rep_;
};

TEST_F(PmiEngine, NothingToConvertAndNoWriter) {
  EXPECT_EQ(Run(), std::vector<std::string>{});
  auto engine = QORMake<QORExchangeAnnotationSetEngineTmp>();
  engine->Init(QORBaseUnknown_var(rep_.Get()));
  EXPECT_EQ(engine->Run(nullptr), E_FAIL);
  auto writer = QORMake<RecordingWriter>();
  auto unset = QORMake<QORExchangeAnnotationSetEngineTmp>();
  EXPECT_EQ(unset->Run(QORBaseUnknown_var(static_cast<QORIExchangeAnnotationSetWriter*>(writer.Get()))), E_FAIL);
}

// A datum's feature written by the first pass (a listed aspect) is found; a datum on targets
// refers to the targets' keys; a system's empty label gives no compartment, a label without
// datum a compartment without base; common datums come with their modifiers before the
// compartment's own; a datum that is not listed is converted when the system names it.
TEST_F(PmiEngine, DatumsAndSystemsReferToWhatWasWrittenBefore) {
  auto& fa = Aspect("fA", true);
  auto& a = Item(QORExchangeMemPMIItem::kDatum, "A");
  a.label = "A";
  a.feature = &fa;
  auto& t = Item(QORExchangeMemPMIItem::kDatumTarget, "T1");
  auto& b = Item(QORExchangeMemPMIItem::kDatum, "B");
  b.label = "B";
  b.targets = {&t};
  auto& hidden = Item(QORExchangeMemPMIItem::kDatum, "D", false);
  hidden.label = "D";
  auto& s = Item(QORExchangeMemPMIItem::kDatumSystem, "S");
  s.compartments[0].label = "A";
  s.compartments[0].datum = &a;
  s.compartments[0].modifiers = {{"free_state", {}}, {"basic", {}}};
  s.compartments[0].common = {{"B", &b, {{"point", {}}}}, {"D", &hidden, {}}};
  s.compartments[2].label = "X";  // the second compartment's label is empty
  EXPECT_EQ(Run(), (std::vector<std::string>{
                       "simple fA -> k1",
                       "target T1 -> k2",
                       "datum A A -> k3",
                       "feature k1 of k3",
                       "datum B B -> k4",
                       "target k2 of k4",
                       "system S -> k5",
                       "compartment of k5 base k3 -> k6",
                       "element of k6 base k4 -> k7",
                       "modifier point of k7",
                       "datum D D -> k8",
                       "element of k6 base k8 -> k9",
                       "modifier free_state of k6",
                       "modifier basic of k6",
                       "compartment of k5 base  -> k10",
                   }))
      << Messages();
  EXPECT_EQ(Messages(), "");
}

// A failing datum is left out with a line naming it, is not tried again by the system that names
// it (whose compartment is then not written), and the items after it are written.
TEST_F(PmiEngine, AFailingItemIsReportedAndTheRunGoesOn) {
  auto& a = Item(QORExchangeMemPMIItem::kDatum, "A");
  a.label = "A";
  auto& s0 = Item(QORExchangeMemPMIItem::kDatumSystem, "S0", false);
  a.targets = {&s0};  // no datum target: it has no key when A is converted
  auto& b = Item(QORExchangeMemPMIItem::kDatum, "B");
  b.label = "B";
  auto& s = Item(QORExchangeMemPMIItem::kDatumSystem, "S");
  s.compartments[0] = {{"A", &a, {}}, {}};
  s.compartments[1] = {{"B", &b, {}}, {}};
  EXPECT_EQ(Run(S_FALSE), (std::vector<std::string>{"datum A A -> k1", "datum B B -> k2", "system S -> k3",
                                                     "compartment of k3 base k2 -> k4"}));
  EXPECT_EQ(Messages(), "PMI A (QORIExchangePMIDatum) is not written: its target S0 is not written. The other PMI is "
                        "written.\n");
}

// A composite among its own components, directly and through another: each cycle is cut where it
// closes, once, and the run ends.
TEST_F(PmiEngine, ACompositeAmongItsOwnComponentsIsWrittenWithoutTheCycle) {
  auto& c = Aspect("C", true);
  auto& d = Aspect("D", false);
  auto& plain = Aspect("P", false);
  c.composite = d.composite = true;
  c.derived = d.derived = true;
  c.components = {&c, &plain, &d};
  d.components = {&c, &plain};
  EXPECT_EQ(Run(S_FALSE), (std::vector<std::string>{"shape P items 0 -> k1", "composite D [k1] -> k2",
                                                     "composite C [k1] [k2] -> k3"}));
  EXPECT_EQ(Messages(),
            "Shape aspect C is among its own components: the component that closes the cycle is left out.\n"
            "Shape aspect D is among its own components: the component that closes the cycle is left out.\n");
}

}  // namespace

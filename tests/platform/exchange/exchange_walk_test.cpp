// The product-structure walk of the translator base, checked against a recording output document.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "AbstractFactoryDataExchangeTranslator.h"
#include "QORDXAssemblyDataMapping.h"
#include "QORDictionary.h"
#include "QORExchangeDesign.h"
#include "QORExchangeDesignFile.h"
#include "QORExchangeMemBody.h"
#include "QORIExchangeConfigMngtTranslator.h"

namespace {

// The handle a recording document returns: a component carrying a label.
class Token : public QORBaseUnknown {
 public:
  explicit Token(std::string label) : label(std::move(label)) {}
  std::string label;
};

std::string LabelOf(const QORBaseUnknown_var& handle) {
  const auto* token = dynamic_cast<const Token*>(handle.Get());
  return token ? token->label : "null";
}

// Records every call-back as one line; the `fail`-th call of `failing` answers `code`.
class RecordingDocument : public AbstractFactoryDataExchangeTranslator, public QORIExchangeTranslator {
 public:
  std::vector<std::string> calls;
  std::vector<QORIExchangeInputDocument_var> documents;  // as CreateRepReference received them
  std::string failing;
  int fail = 0;
  HRESULT code = S_OK;

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out && iid == QORIExchangeTranslator::kIID) {
      AddRef();
      *out = static_cast<QORIExchangeTranslator*>(this);
      return S_OK;
    }
    return QORBaseUnknown::QueryInterface(iid, out);
  }

  HRESULT CreateProductReference(const QORIExchangeProduct_var& product, const QORUnicodeString& name,
                                 QORBaseUnknown_var& out, unsigned char root) override {
    QORUnicodeString id, version, productName, description, nomenclature;
    int source = 0;
    product->GetProductInformation(id, version, productName, description, nomenclature, source);
    out = QORMake<Token>("P:" + id.ToUTF8());
    return Record("ProductReference", id.ToUTF8() + " name=" + name.ToUTF8() + " root=" + std::to_string(root));
  }
  HRESULT CreateProductReferenceInstance(const QORBaseUnknown_var& father, const QORBaseUnknown_var& child,
                                         const QORIExchangeProductInstance_var& instance, QORBaseUnknown_var& out) override {
    QORUnicodeString id, name;
    instance->GetInstanceName(id, name);
    out = QORMake<Token>("I:" + id.ToUTF8());
    return Record("ProductReferenceInstance", LabelOf(father) + " " + LabelOf(child) + " " + id.ToUTF8());
  }
  HRESULT CreateRepReference(const QORIExchangeInputDocument_var& document, const QORUnicodeString& name1,
                             const QORUnicodeString& name2, QORBaseUnknown_var& out) override {
    // The document handed over must be the one holding the representation named.
    QORListValQORUnicodeString types;
    document->GetRepresentationTypes(types);
    out = QORMake<Token>("R:" + name2.ToUTF8());
    documents.push_back(document);
    return Record("RepReference", name1.ToUTF8() + " " + name2.ToUTF8() + " in " + types[1].ToUTF8());
  }
  HRESULT CreateRepReferenceInstance(const QORBaseUnknown_var& product, const QORBaseUnknown_var& representation,
                                     QORBaseUnknown_var&) override {
    return Record("RepReferenceInstance", LabelOf(product) + " " + LabelOf(representation));
  }
  HRESULT CreateApplicativeDataReference(const QORIExchangeInputDocument_var& document, QORBaseUnknown_var&) override {
    QORIExchangeRepresentation_var annotations;
    document->GetRepresentation(kQORAnnotationSetRepresentation, annotations);
    QORUnicodeString name;
    if (annotations) annotations->GetName(name);
    return Record("ApplicativeDataReference", name.ToUTF8());
  }
  HRESULT UpdateProductReference(const QORIExchangeProduct_var&, QORBaseUnknown_var&) override { return Unexpected(); }
  HRESULT UpdateProductReferenceInstance(const QORIExchangeProductInstance_var&, QORBaseUnknown_var&) override {
    return Unexpected();
  }
  HRESULT UpdateRepReferenceInstance(const QORBaseUnknown_var&, const QORBaseUnknown_var&, QORBaseUnknown_var&) override {
    return Unexpected();
  }
  HRESULT CreateApplicativeDataReferenceInstance(const QORBaseUnknown_var&, const QORBaseUnknown_var&,
                                                 QORBaseUnknown_var&) override {
    return Unexpected();
  }
  HRESULT InitMappingLifeCycle() override { return Unexpected(); }
  HRESULT CloseMappingLifeCycle() override { return Unexpected(); }

 private:
  HRESULT Record(const std::string& callback, const std::string& arguments) {
    calls.push_back(callback + "(" + arguments + ")");
    return callback == failing && ++failed_ == fail ? code : S_OK;
  }
  HRESULT Unexpected() {
    calls.push_back("not a call of the walk");
    return E_NOTIMPL;
  }
  int failed_ = 0;
};

QORVar<RecordingDocument> NewDocument() { return QORMake<RecordingDocument>(); }

// hinge: plate once, pin twice at different placements.
QORDXDesign PartUsedTwice() {
  QORExchangeDesignBuilder b("hinge");
  QORExchangeMemProduct& hinge = b.AddProduct("hinge");
  QORExchangeMemProduct& plate = b.AddProduct("plate");
  plate.AddRepresentation(kQORBoundaryRepresentation, "plate_body");
  QORExchangeMemProduct& pin = b.AddProduct("pin");
  pin.AddRepresentation(kQORBoundaryRepresentation, "pin_body");
  hinge.AddInstance(pin, "pin.1", "", QORMathTransformation(QORMathVector(-20, 0, 5)));
  hinge.AddInstance(plate, "plate.1");
  hinge.AddInstance(pin, "pin.2", "", QORMathTransformation(QORMathVector(20, 0, 5)));
  return b.Build();
}

// car: body, and an axle used twice that holds a wheel twice (tessellated only).
QORDXDesign ThreeLevels() {
  QORExchangeDesignBuilder b("car");
  QORExchangeMemProduct& car = b.AddProduct("car");
  QORExchangeMemProduct& body = b.AddProduct("body");
  body.AddRepresentation(kQORBoundaryRepresentation, "body");
  QORExchangeMemProduct& axle = b.AddProduct("axle");
  QORExchangeMemProduct& wheel = b.AddProduct("wheel");
  wheel.AddRepresentation(kQORTessellatedRepresentation, "wheel_mesh");
  car.AddInstance(body, "body.1");
  car.AddInstance(axle, "axle.front");
  car.AddInstance(axle, "axle.rear");
  axle.AddInstance(wheel, "wheel.left");
  axle.AddInstance(wheel, "wheel.right");
  return b.Build();
}

const std::vector<std::string> kThreeLevels = {
    "ProductReference(car name=car root=1)",
    "ProductReference(body name=body root=0)",
    "RepReference(body body in BoundaryRepresentation)",
    "RepReferenceInstance(P:body R:body)",
    "ProductReferenceInstance(P:car P:body body.1)",
    "ProductReference(axle name=axle root=0)",
    "ProductReference(wheel name=wheel root=0)",
    "RepReference(wheel wheel_mesh in TessellatedRepresentation)",
    "RepReferenceInstance(P:wheel R:wheel_mesh)",
    "ProductReferenceInstance(P:axle P:wheel wheel.left)",
    "ProductReferenceInstance(P:axle P:wheel wheel.right)",
    "ProductReferenceInstance(P:car P:axle axle.front)",
    "ProductReferenceInstance(P:car P:axle axle.rear)",
};

TEST(ProductStructureWalk, PartUsedTwiceIsOneReferenceAndTwoInstances) {
  auto document = NewDocument();
  QORDXDesign input = PartUsedTwice();
  ASSERT_EQ(document->Import(input), S_OK);
  EXPECT_EQ(document->calls, (std::vector<std::string>{
                                 "ProductReference(hinge name=hinge root=1)",
                                 "ProductReference(pin name=pin root=0)",
                                 "RepReference(pin pin_body in BoundaryRepresentation)",
                                 "RepReferenceInstance(P:pin R:pin_body)",
                                 "ProductReferenceInstance(P:hinge P:pin pin.1)",
                                 "ProductReference(plate name=plate root=0)",
                                 "RepReference(plate plate_body in BoundaryRepresentation)",
                                 "RepReferenceInstance(P:plate R:plate_body)",
                                 "ProductReferenceInstance(P:hinge P:plate plate.1)",
                                 "ProductReferenceInstance(P:hinge P:pin pin.2)",
                             }));
  // The walk remembers what the document returned for each product.
  QORExchangeMemInputDocument& memory = dynamic_cast<QORExchangeMemInputDocument&>(*input);
  QORUnicodeString key;
  ASSERT_EQ(AbstractFactoryDataExchangeTranslator::BuildProductReferenceMappingKey(
                QORIExchangeProduct_var(memory.DesignProducts()[2]), key),
            S_OK);
  QORBaseUnknown_var pin;
  EXPECT_EQ(document->LocateProductReference(key, pin), S_OK);
  EXPECT_EQ(LabelOf(pin), "P:pin");
  EXPECT_EQ(document->LocateProductReference("no such key", pin), S_FALSE);
  EXPECT_FALSE(pin);
}

TEST(ProductStructureWalk, ThreeLevelAssemblyDepthFirst) {
  auto document = NewDocument();
  QORDXDesign input = ThreeLevels();
  ASSERT_EQ(document->Import(input), S_OK);
  EXPECT_EQ(document->calls, kThreeLevels);
  // A second import of the same input reports it all again.
  document->calls.clear();
  ASSERT_EQ(document->Import(input), S_OK);
  EXPECT_EQ(document->calls, kThreeLevels);
}

TEST(ProductStructureWalk, EmptyStructureAndSupplementalGeometry) {
  auto document = NewDocument();
  QORExchangeDesignBuilder empty("empty");
  QORDXDesign input = empty.Build();
  EXPECT_EQ(document->Import(input), S_OK);
  EXPECT_TRUE(document->calls.empty());

  // A document without products but with geometry of its own reports it alone.
  QORExchangeDesignBuilder loose("loose");
  loose.AddRepresentation(kQORTessellatedRepresentation, "extra_mesh");
  input = loose.Build();
  EXPECT_EQ(document->Import(input), S_OK);
  EXPECT_EQ(document->calls, (std::vector<std::string>{"RepReference( extra_mesh in TessellatedRepresentation)"}));
}

TEST(ProductStructureWalk, ApplicativeDataComesLast) {
  QORExchangeDesignBuilder b("annotated");
  b.AddProduct("part").AddRepresentation(kQORBoundaryRepresentation, "part");
  b.AddRepresentation(kQORAnnotationSetRepresentation, "notes");
  QORDXDesign input = b.Build();
  auto document = NewDocument();
  ASSERT_EQ(document->Import(input), S_OK);
  EXPECT_EQ(document->calls, (std::vector<std::string>{"ProductReference(part name=part root=1)",
                                                       "RepReference(part part in BoundaryRepresentation)",
                                                       "RepReferenceInstance(P:part R:part)",
                                                       "ApplicativeDataReference(notes)"}));
}

TEST(ProductStructureWalk, ExplicitRootsInTheirOrder) {
  QORExchangeDesignBuilder b("two roots");
  QORExchangeMemProduct& first = b.AddProduct("first");
  QORExchangeMemProduct& second = b.AddProduct("second");
  QORExchangeMemProduct& shared = b.AddProduct("shared");
  first.AddInstance(shared, "s.1");
  second.AddInstance(shared, "s.2");
  b.AddRoot(second).AddRoot(first);
  QORDXDesign input = b.Build();
  auto document = NewDocument();
  ASSERT_EQ(document->Import(input), S_OK);
  EXPECT_EQ(document->calls, (std::vector<std::string>{"ProductReference(second name=second root=1)",
                                                       "ProductReference(shared name=shared root=0)",
                                                       "ProductReferenceInstance(P:second P:shared s.2)",
                                                       "ProductReference(first name=first root=1)",
                                                       "ProductReferenceInstance(P:first P:shared s.1)"}));
}

// The walk stops at the first failing call-back with its code; S_FALSE is no failure.
TEST(ProductStructureWalk, FailingCallBackStopsTheWalk) {
  struct Case {
    const char* callback;
    int occurrence;
    HRESULT code;
  };
  const Case cases[] = {
      {"ProductReference", 1, E_FAIL},
      {"ProductReference", 3, E_UNEXPECTED},
      {"RepReference", 2, E_FAIL},
      {"RepReferenceInstance", 1, E_INVALIDARG},
      {"ProductReferenceInstance", 2, E_FAIL},
      {"ProductReferenceInstance", 5, E_NOTIMPL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.callback) + " #" + std::to_string(c.occurrence));
    auto document = NewDocument();
    document->failing = c.callback;
    document->fail = c.occurrence;
    document->code = c.code;
    QORDXDesign input = ThreeLevels();
    EXPECT_EQ(document->Import(input), c.code);
    // Everything up to and including the failing call, nothing after it.
    std::vector<std::string> expected;
    int seen = 0;
    for (const std::string& call : kThreeLevels) {
      expected.push_back(call);
      if (call.starts_with(std::string(c.callback) + "(") && ++seen == c.occurrence) break;
    }
    EXPECT_EQ(document->calls, expected);
  }
  auto document = NewDocument();
  document->failing = "ProductReferenceInstance";
  document->fail = 1;
  document->code = S_FALSE;
  QORDXDesign input = ThreeLevels();
  EXPECT_EQ(document->Import(input), S_OK);
  EXPECT_EQ(document->calls, kThreeLevels);
}

TEST(ProductStructureWalk, ApplicativeDataFailureIsReturned) {
  QORExchangeDesignBuilder b("annotated");
  b.AddRepresentation(kQORAnnotationSetRepresentation, "notes");
  QORDXDesign input = b.Build();
  auto document = NewDocument();
  document->failing = "ApplicativeDataReference";
  document->fail = 1;
  document->code = E_FAIL;
  EXPECT_EQ(document->Import(input), E_FAIL);
}

// An object that is no translator cannot be walked into.
class NotATranslator : public AbstractFactoryDataExchangeTranslator {};

TEST(ProductStructureWalk, RefusesMissingInputAndMissingTranslator) {
  auto document = NewDocument();
  QORDXDesign none;
  EXPECT_EQ(document->Import(none), E_INVALIDARG);
  auto plain = QORMake<NotATranslator>();
  QORDXDesign input = PartUsedTwice();
  EXPECT_EQ(plain->Import(input), E_NOINTERFACE);
}

// As output documents of a module do: the translator interface is a pair registered in the
// dictionary, not an override of QueryInterface.
class RegisteredDocument : public AbstractFactoryDataExchangeTranslator, public QORIExchangeTranslator {
 public:
  static const QORMetaClass* MetaObject() {
    static QORMetaSlot slot;
    return slot.Get({"RegisteredDocument", AbstractFactoryDataExchangeTranslator::MetaObject()});
  }
  const QORMetaClass* GetMetaObject() const override { return MetaObject(); }

  int products = 0;
  HRESULT CreateProductReference(const QORIExchangeProduct_var&, const QORUnicodeString&, QORBaseUnknown_var& out,
                                 unsigned char) override {
    ++products;
    out = QORMake<Token>("P");
    return S_OK;
  }
  HRESULT CreateProductReferenceInstance(const QORBaseUnknown_var&, const QORBaseUnknown_var&,
                                         const QORIExchangeProductInstance_var&, QORBaseUnknown_var&) override {
    return S_OK;
  }
  HRESULT CreateRepReference(const QORIExchangeInputDocument_var&, const QORUnicodeString&, const QORUnicodeString&,
                             QORBaseUnknown_var&) override {
    return S_OK;
  }
  HRESULT CreateRepReferenceInstance(const QORBaseUnknown_var&, const QORBaseUnknown_var&, QORBaseUnknown_var&) override {
    return S_OK;
  }
  HRESULT CreateApplicativeDataReference(const QORIExchangeInputDocument_var&, QORBaseUnknown_var&) override {
    return S_OK;
  }
  HRESULT UpdateProductReference(const QORIExchangeProduct_var&, QORBaseUnknown_var&) override { return E_NOTIMPL; }
  HRESULT UpdateProductReferenceInstance(const QORIExchangeProductInstance_var&, QORBaseUnknown_var&) override {
    return E_NOTIMPL;
  }
  HRESULT UpdateRepReferenceInstance(const QORBaseUnknown_var&, const QORBaseUnknown_var&, QORBaseUnknown_var&) override {
    return E_NOTIMPL;
  }
  HRESULT CreateApplicativeDataReferenceInstance(const QORBaseUnknown_var&, const QORBaseUnknown_var&,
                                                 QORBaseUnknown_var&) override {
    return E_NOTIMPL;
  }
  HRESULT InitMappingLifeCycle() override { return E_NOTIMPL; }
  HRESULT CloseMappingLifeCycle() override { return E_NOTIMPL; }
};

TEST(ProductStructureWalk, FindsATranslatorRegisteredInTheDictionary) {
  auto document = QORMake<RegisteredDocument>();
  QORDXDesign input = PartUsedTwice();
  EXPECT_EQ(document->Import(input), E_NOINTERFACE);
  ASSERT_TRUE(SUCCEEDED((QORRegisterTie<QORIExchangeTranslator, RegisteredDocument>())));
  EXPECT_EQ(document->Import(input), S_OK);
  EXPECT_EQ(document->products, 3);
}

// A host product whose one instance places the product itself.
class SelfContainingProduct : public QORIExchangeProduct, public QORIExchangeProductInstance {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_INVALIDARG;
    if (iid == QORIExchangeProduct::kIID) *out = static_cast<QORIExchangeProduct*>(this);
    else if (iid == QORIExchangeProductInstance::kIID) *out = static_cast<QORIExchangeProductInstance*>(this);
    else return QORBaseUnknown::QueryInterface(iid, out);
    AddRef();
    return S_OK;
  }
  HRESULT GetProductInformation(QORUnicodeString& id, QORUnicodeString&, QORUnicodeString&, QORUnicodeString&,
                                QORUnicodeString&, int&) override {
    id = "loop";
    return S_OK;
  }
  HRESULT GetProductInstances(QORListValQORIExchangeProductInstance_var& instances) override {
    instances.Clear();
    instances.Append(QORIExchangeProductInstance_var(this));
    return S_OK;
  }
  HRESULT GetDocument(QORIExchangeInputDocument_var& document) override {
    document = nullptr;
    return S_FALSE;
  }
  HRESULT GetRepresentationFileName(QORUnicodeString&) override { return S_FALSE; }
  HRESULT GetNumericIdentifier(int& id) override {
    id = 1;
    return S_OK;
  }
  HRESULT GetInstanceName(QORUnicodeString& id, QORUnicodeString&) override {
    id = "loop.1";
    return S_OK;
  }
  HRESULT GetPosition(double[9], double[3]) override { return E_NOTIMPL; }
  HRESULT GetTransformation(QORMathTransformation&) override { return E_NOTIMPL; }
  HRESULT GetReferenceProduct(QORIExchangeProduct_var& product) override {
    product = static_cast<QORIExchangeProduct*>(this);
    return S_OK;
  }
};

TEST(ProductStructureWalk, SkipsAnInstanceThatClosesACycle) {
  auto loop = QORMake<SelfContainingProduct>();
  auto structure = QORMake<QORExchangeMemProductRepresentation>();
  structure->SetRoots({QORIExchangeProduct_var(loop.Get())});
  auto memory = QORMake<QORExchangeMemInputDocument>();
  memory->SetRepresentation(kQORProductStructureRepresentation, structure);
  QORIExchangeInputDocument_var input(memory);
  auto document = NewDocument();
  EXPECT_EQ(document->Import(input), S_OK);
  EXPECT_EQ(document->calls, (std::vector<std::string>{"ProductReference(loop name=loop root=1)"}));
}

TEST(ProductStructureWalk, InstancesReachTheAssemblyDataMapping) {
  QORExchangeDesignBuilder b("mapped");
  QORExchangeMemProduct& top = b.AddProduct("top");
  QORExchangeMemProduct& part = b.AddProduct("part");
  QORExchangeMemProductInstance* mapped = top.AddInstance(part, "part.1");
  mapped->AddLifeCycleIdentifier("PHY-1", "XPhysicalID");
  mapped->AddLifeCycleIdentifier("K-17", "InternalMapping");
  top.AddInstance(part, "part.2");
  QORDXDesign input = b.Build();

  // Without a mapping the walk records nothing and still succeeds.
  ASSERT_EQ(QORDXAssemblyDataMapping::GetInstance(), nullptr);
  EXPECT_EQ(NewDocument()->Import(input), S_OK);

  QORDXAssemblyDataMapping* mapping = QORDXAssemblyDataMapping::CreateInstance();
  auto document = NewDocument();
  ASSERT_EQ(document->Import(input), S_OK);
  QORBaseUnknown_var object;
  EXPECT_EQ(mapping->OutInstanceObject("K-17", QORDXAssemblyDataMapping::kProductInstanceType, object), S_OK);
  EXPECT_EQ(LabelOf(object), "I:part.1");
  EXPECT_EQ(mapping->GetInternalMappingInstance(QORIExchangeProductInstance_var(mapped), object), S_OK);
  EXPECT_EQ(LabelOf(object), "I:part.1");
  QORListValQORIExchangeProductInstance_var instances;
  top.GetProductInstances(instances);
  EXPECT_EQ(mapping->GetInternalMappingInstance(instances[2], object), E_FAIL);
  EXPECT_FALSE(object);
  QORDXAssemblyDataMapping::DeleteInstance();
}

TEST(TranslatorOptions, KeptAsGivenAndLookedUpByKey) {
  auto document = NewDocument();
  const QORListValQORUnicodeString keys{"Cycle_Detection", "Export_Plane", "Cycle_Detection"};
  const QORListValQORUnicodeString values{"True", "False", "False"};
  EXPECT_EQ(document->SetConversionOptions(keys, values), S_OK);
  EXPECT_EQ(document->GetOptionKeys(), keys);
  int status = -1;
  QORUnicodeString text;
  EXPECT_EQ(document->GetOptionStatus("Cycle_Detection", status, text), S_OK);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text, "True");  // the first of two equal keys
  EXPECT_EQ(document->GetOptionStatus("cycle_detection", status, text), S_FALSE);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(text.IsEmpty());

  // Lists of unequal length are kept and reported; a key without value has no status.
  EXPECT_EQ(document->SetConversionOptions(QORListValQORUnicodeString{"A", "B"}, QORListValQORUnicodeString{"1"}), S_FALSE);
  EXPECT_EQ(document->GetOptionStatus("B", status, text), S_FALSE);
  EXPECT_EQ(document->GetOptionStatus("A", status, text), S_OK);
  EXPECT_EQ(text, "1");
}

}  // namespace

namespace {

// A chain of `depth` products, each placing the next once; the last one has a representation.
std::string DeepChainText(int depth, bool leafFirst) {
  std::vector<std::string> products;
  for (int i = 0; i < depth; ++i)
    products.push_back(i + 1 < depth ? "{\"id\": \"p" + std::to_string(i) + "\", \"instances\": [{\"id\": \"i" +
                                           std::to_string(i + 1) + "\", \"product\": \"p" + std::to_string(i + 1) + "\"}]}"
                                     : "{\"id\": \"p" + std::to_string(i) +
                                           "\", \"representations\": [{\"type\": \"BoundaryRepresentation\", \"name\": "
                                           "\"leaf\"}]}");
  if (leafFirst) std::reverse(products.begin(), products.end());
  std::string text = "{\"name\": \"deep\", \"products\": [";
  for (std::size_t i = 0; i < products.size(); ++i) text += (i ? ",\n" : "\n") + products[i];
  return text + "]}";
}

TEST(ProductStructureWalk, DeepAssemblyIsWalkedWithoutRecursion) {
  constexpr int kDepth = 20000;
  for (const bool leafFirst : {false, true}) {
    SCOPED_TRACE(leafFirst ? "leaf first" : "root first");
    std::string error;
    QORDXDesign design = ReadDesignText(DeepChainText(kDepth, leafFirst), error);
    ASSERT_TRUE(design) << error;
    QORVar<RecordingDocument> document = NewDocument();
    ASSERT_EQ(document->Import(design), S_OK);
    // Every product once, every instance once, each instance after its product's subtree.
    ASSERT_EQ(document->calls.size(), static_cast<std::size_t>(kDepth + 2 + kDepth - 1));
    EXPECT_EQ(document->calls[0], "ProductReference(p0 name=p0 root=1)");
    EXPECT_EQ(document->calls[kDepth - 1], "ProductReference(p19999 name=p19999 root=0)");
    EXPECT_EQ(document->calls[kDepth], "RepReference(p19999 leaf in BoundaryRepresentation)");
    EXPECT_EQ(document->calls[kDepth + 2], "ProductReferenceInstance(P:p19998 P:p19999 i19999)");
    EXPECT_EQ(document->calls.back(), "ProductReferenceInstance(P:p0 P:p1 i1)");
  }
}

TEST(ProductStructureWalk, DeepAssemblyMadeInCodeIsReleasedFlat) {
  // The design keeps its products leaf first: when it goes, the leaf is released first and the
  // root last, whose release runs down 20,000 levels, which must not recurse.
  const std::size_t before = QORBaseUnknown::LiveObjects();
  {
    QORExchangeDesignBuilder b("chain");
    std::vector<QORExchangeMemProduct*> chain(20000);
    for (std::size_t i = chain.size(); i-- > 0;) chain[i] = &b.AddProduct("p" + std::to_string(i));
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) ASSERT_NE(chain[i]->AddInstance(*chain[i + 1]), nullptr);
    EXPECT_EQ(chain.back()->AddInstance(*chain.front()), nullptr);  // the root lies above
    QORDXDesign design = b.Build();
  }
  EXPECT_EQ(QORBaseUnknown::LiveObjects(), before);
}

// The documents of the shipped designs with tessellations, annotations and cameras reach the
// representation documents holding all their representations, each answering its interface.
TEST(ProductStructureWalk, ShippedRepresentationsReachTheRepresentationDocuments) {
  const std::string designs = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/../../../examples/designs/";
  std::string error;
  for (const char* file : {"tessellated-part.json", "annotated-part.json"}) {
    SCOPED_TRACE(file);
    QORDXDesign design = LoadDesignFile(designs + file, error);
    ASSERT_TRUE(design) << error;
    auto document = NewDocument();
    ASSERT_EQ(document->Import(design), S_OK);
    ASSERT_EQ(document->documents.size(), 1u);
    const QORIExchangeInputDocument_var& handed = document->documents[0];
    QORIExchangeRepresentation_var r;
    if (std::string(file) == "tessellated-part.json") {
      EXPECT_EQ(document->calls[1], "RepReference(tessellated-part tessellated-part in TessellatedRepresentation)");
      ASSERT_EQ(handed->GetRepresentation(kQORTessellatedRepresentation, r), S_OK);
      QORIExchangeTessellatedRepresentation_var tessellation(r);
      ASSERT_TRUE(tessellation);
      unsigned roots = 0;
      tessellation->GetRootNodeCount(roots);
      EXPECT_EQ(roots, 4u);
      EXPECT_TRUE(QORIExchangeTessellatedRepresentationPlus_var(r));
      EXPECT_TRUE(QORIExchangeImplementationEscapeRepresentation_var(r));
      EXPECT_TRUE(QORIExchangeValidationProperties_var(r));
    } else {
      EXPECT_EQ(document->calls[1], "RepReference(annotated-part annotated-block in BoundaryRepresentation)");
      ASSERT_EQ(handed->GetRepresentation(kQORBoundaryRepresentation, r), S_OK);
      EXPECT_TRUE(QORIExchangeBoundaryRepresentation_var(r));
      EXPECT_TRUE(QORIExchangeRepCameras_var(r));
      ASSERT_EQ(handed->GetRepresentation("3dTessellatedAnnotationRepresentation", r), S_OK);
      QORIExchangeTessellatedAnnotationRepresentation_var annotations(r);
      ASSERT_TRUE(annotations);
      unsigned sets = 0;
      annotations->GetAnnotationSetCount(sets);
      EXPECT_EQ(sets, 1u);
      ASSERT_EQ(handed->GetRepresentation("3dSemanticAnnotationRepresentation", r), S_OK);
      EXPECT_TRUE(QORIExchangeSemanticAnnotationRepresentation_var(r));
    }
  }
}

}  // namespace

namespace {

// A recording document that also answers the second translator interface: the walk gives it
// each representation with its product.
class RecordingDocumentWithProducts : public RecordingDocument, public QORIExchangeTranslatorTmp {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out && iid == QORIExchangeTranslatorTmp::kIID) {
      AddRef();
      *out = static_cast<QORIExchangeTranslatorTmp*>(this);
      return S_OK;
    }
    return RecordingDocument::QueryInterface(iid, out);
  }
  HRESULT CreateRepReference(const QORIExchangeInputDocument_var& document, const QORIExchangeProduct_var& product,
                             const QORUnicodeString& name, QORBaseUnknown_var& out) override {
    QORUnicodeString id, version, productName, description, nomenclature;
    int source = 0;
    if (product) product->GetProductInformation(id, version, productName, description, nomenclature, source);
    out = QORMake<Token>("R:" + name.ToUTF8());
    documents.push_back(document);
    calls.push_back("RepReferenceOfProduct(" + id.ToUTF8() + " " + name.ToUTF8() + ")");
    return S_OK;
  }
  using RecordingDocument::CreateRepReference;
  HRESULT EndPartProcessForInstance(const QORIExchangeProductInstance_var&) override { return E_NOTIMPL; }
  HRESULT CreateProductApplicativeDataReference(QORIExchangeProduct_var, QORListValQORIExchangeRepresentation_var&) override {
    return E_NOTIMPL;
  }
  HRESULT CreateProductApplicativeDataReferenceInstance(QORIExchangeProductInstance_var, QORIExchangeProduct_var,
                                                        QORListValQORIExchangeRepresentation_var&) override {
    return E_NOTIMPL;
  }
};

}  // namespace

TEST(ProductStructureWalk, ADocumentOfTheSecondInterfaceLearnsEachRepresentationsProduct) {
  auto document = QORMake<RecordingDocumentWithProducts>();
  QORIExchangeInputDocument_var input = ThreeLevels();
  ASSERT_EQ(document->Import(input), S_OK);
  std::vector<std::string> expected = kThreeLevels;
  for (std::string& call : expected) {
    if (call == "RepReference(body body in BoundaryRepresentation)") call = "RepReferenceOfProduct(body body)";
    if (call == "RepReference(wheel wheel_mesh in TessellatedRepresentation)")
      call = "RepReferenceOfProduct(wheel wheel_mesh)";
  }
  EXPECT_EQ(document->calls, expected);
}

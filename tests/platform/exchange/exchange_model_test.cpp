// The in-memory exchange model: what its interfaces answer, numbering from 1, release rules, and
// the process-wide mappings.
#include <gtest/gtest.h>

#include <set>

#include "QORDXApplicativeDataMapping.h"
#include "QORDXAssemblyDataMapping.h"
#include "QORDXProperty.h"
#include "QORExchangeDesign.h"

namespace {

template <class I>
QORVar<I> As(QORBaseUnknown* object) {
  return QORVar<I>(object);
}

TEST(ExchangeModel, ListsAreNumberedFromOne) {
  QORExchangeDesignBuilder b;
  QORExchangeMemProduct& top = b.AddProduct("top");
  QORExchangeMemProduct& a = b.AddProduct("a");
  QORExchangeMemProduct& c = b.AddProduct("c");
  top.AddInstance(a, "a.1");
  top.AddInstance(c, "c.1");
  QORExchangeMemProduct& loose = b.AddProduct("loose");
  QORDXDesign input = b.Build();

  QORIExchangeRepresentation_var representation;
  ASSERT_EQ(input->GetRepresentation(kQORProductStructureRepresentation, representation), S_OK);
  const QORIExchangeProductRepresentation_var structure(representation);
  ASSERT_TRUE(structure);
  QORListValQORIExchangeProduct_var roots;
  ASSERT_EQ(structure->GetRootProducts(roots), S_OK);
  ASSERT_EQ(roots.Size(), 2);  // top and loose: the products no instance places
  EXPECT_EQ(roots[1].Get(), static_cast<QORIExchangeProduct*>(&top));
  EXPECT_EQ(roots[2].Get(), static_cast<QORIExchangeProduct*>(&loose));
  EXPECT_FALSE(roots[0]);
  EXPECT_FALSE(roots[3]);

  QORListValQORIExchangeProductInstance_var instances;
  instances.Append(nullptr);  // the query empties the list first
  ASSERT_EQ(roots[1]->GetProductInstances(instances), S_OK);
  ASSERT_EQ(instances.Size(), 2);
  QORUnicodeString id, name;
  instances[1]->GetInstanceName(id, name);
  EXPECT_EQ(id, "a.1");
  QORIExchangeProduct_var child;
  ASSERT_EQ(instances[2]->GetReferenceProduct(child), S_OK);
  EXPECT_EQ(child.Get(), static_cast<QORIExchangeProduct*>(&c));

  // Numeric identifiers count products and materials from 1 in creation order.
  int number = 0;
  child->GetNumericIdentifier(number);
  EXPECT_EQ(number, 3);
}

TEST(ExchangeModel, ReleasingTheLastHandleFreesTheDesign) {
  const std::size_t before = QORBaseUnknown::LiveObjects();
  QORIExchangeProduct_var kept;
  {
    QORDXDesign design = BuildBuiltInDesign("demo");
    ASSERT_TRUE(design);
    EXPECT_GT(QORBaseUnknown::LiveObjects(), before);
    QORIExchangeRepresentation_var representation;
    design->GetRepresentation(kQORProductStructureRepresentation, representation);
    QORListValQORIExchangeProduct_var roots;
    QORIExchangeProductRepresentation_var(representation)->GetRootProducts(roots);
    ASSERT_EQ(roots.Size(), 1);
    kept = roots[1];
  }
  // A handle keeps what it holds (and what that owns) alive after the document went.
  QORListValQORIExchangeProductInstance_var instances;
  ASSERT_EQ(kept->GetProductInstances(instances), S_OK);
  EXPECT_EQ(instances.Size(), 3);
  instances.Clear();
  kept = nullptr;
  EXPECT_EQ(QORBaseUnknown::LiveObjects(), before);
}

TEST(ExchangeModel, OptionalInterfacesAnswerOnlyWithData) {
  QORExchangeDesignBuilder b;
  QORExchangeMemProduct& bare = b.AddProduct("bare");
  QORExchangeMemProduct& rich = b.AddProduct("rich");
  QORExchangeMemMaterial& steel = b.AddMaterial("Steel");
  rich.AddUserProperty("mass", "2.5", "mass");
  rich.AddPLMProperty("cost", "12", "integer");
  rich.PLM().AddAttribute("VNAME", "A.1");
  rich.AddLifeCycleIdentifier("K", "InternalMapping");
  rich.AddMaterial(steel);
  rich.DocumentHeader().identifier = "DOC";

  for (QORBaseUnknown* object : {static_cast<QORBaseUnknown*>(&bare), static_cast<QORBaseUnknown*>(&rich)}) {
    const bool withData = object == &rich;
    SCOPED_TRACE(withData ? "rich" : "bare");
    EXPECT_TRUE(As<QORIExchangeProduct>(object));
    EXPECT_EQ(static_cast<bool>(As<QORIExchangeUserProperties>(object)), withData);
    EXPECT_EQ(static_cast<bool>(As<QORIExchangePLMProperties>(object)), withData);
    EXPECT_EQ(static_cast<bool>(As<QORIExchangePLMObject>(object)), withData);
    EXPECT_EQ(static_cast<bool>(As<QORIExchangeProductLifeCycle>(object)), withData);
    EXPECT_EQ(static_cast<bool>(As<QORIExchangeMaterialApplication>(object)), withData);
    EXPECT_FALSE(As<QORIExchangeMaterialReference>(object));
    QORIExchangeInputDocument_var document;
    EXPECT_EQ(As<QORIExchangeProduct>(object)->GetDocument(document), withData ? S_OK : S_FALSE);
    EXPECT_EQ(static_cast<bool>(As<QORIExchangeDocumentHeaderInfo>(document.Get())), withData);
  }
  // A material is a product too, and answers as one.
  EXPECT_TRUE(As<QORIExchangeMaterialReference>(&steel));
  EXPECT_TRUE(As<QORIExchangeProduct>(&steel));
  EXPECT_TRUE(steel.IsAKindOf("QORExchangeMemProduct"));
  EXPECT_STREQ(steel.IsA(), "QORExchangeMemMaterial");
}

TEST(ExchangeModel, QueriesAnswerWhatWasGiven) {
  QORExchangeDesignBuilder b;
  QORExchangeMemProduct& part = b.AddProduct("P-1", "B", "Part", "A part");
  part.SetIdentification("P-1", "B", "Part", "A part", "nomen").SetSource(1).SetNumber(42);
  QORExchangeMemMaterial& steel = b.AddMaterial("Steel");
  QORExchangeMemMaterial& paint = b.AddMaterial("Paint");
  part.AddMaterial(steel).AddMaterial(paint);
  part.AddRepresentation(kQORBoundaryRepresentation, "solid");
  QORExchangeHeaderData& header = part.DocumentHeader();
  header.type = "geometry";
  header.format = "native";

  QORIExchangeProduct& product = part;
  QORUnicodeString id, version, name, description, nomenclature, text;
  int source = -1;
  ASSERT_EQ(product.GetProductInformation(id, version, name, description, nomenclature, source), S_OK);
  EXPECT_EQ(id, "P-1");
  EXPECT_EQ(version, "B");
  EXPECT_EQ(name, "Part");
  EXPECT_EQ(description, "A part");
  EXPECT_EQ(nomenclature, "nomen");
  EXPECT_EQ(source, 1);
  EXPECT_EQ(product.GetRepresentationFileName(text), S_FALSE);
  part.SetFileName("part.stp");
  EXPECT_EQ(product.GetRepresentationFileName(text), S_OK);
  EXPECT_EQ(text, "part.stp");

  // Materials are asked for by index from 0.
  QORIExchangeMaterialApplication& application = part;
  int count = 0;
  application.GetMaterialCount(count);
  EXPECT_EQ(count, 2);
  QORIExchangeMaterialReference_var material;
  ASSERT_EQ(application.GetMaterial(0, material), S_OK);
  material->GetMaterialName(text);
  EXPECT_EQ(text, "Steel");
  EXPECT_EQ(application.GetMaterial(2, material), E_INVALIDARG);
  EXPECT_FALSE(material);
  EXPECT_EQ(application.GetMaterial(-1, material), E_INVALIDARG);

  QORIExchangeInputDocument_var document;
  ASSERT_EQ(product.GetDocument(document), S_OK);
  QORIExchangeRepresentation_var representation;
  EXPECT_EQ(document->GetRepresentation(kQORBoundaryRepresentation, representation), S_OK);
  representation->GetName(text);
  EXPECT_EQ(text, "solid");
  EXPECT_EQ(document->GetRepresentation(kQORTessellatedRepresentation, representation), S_FALSE);
  EXPECT_FALSE(representation);
  EXPECT_EQ(document->GetRepresentation("", representation), E_INVALIDARG);
  EXPECT_EQ(document->GetPath(text), S_FALSE);
  EXPECT_EQ(document->Load(""), S_OK);
  EXPECT_EQ(document->Close(), S_OK);
  EXPECT_EQ(part.Document().LoadCount(), 1);
  EXPECT_EQ(part.Document().CloseCount(), 1);

  // Options: a later value replaces an earlier one.
  document->SetOption("Nux_AnnotationGroup_Geometries", "FALSE");
  document->SetOption("Nux_AnnotationGroup_Geometries", "TRUE");
  EXPECT_EQ(document->GetOption("Nux_AnnotationGroup_Geometries", text), S_OK);
  EXPECT_EQ(text, "TRUE");
  EXPECT_EQ(document->GetOption("Nux_Convert_Arc_To_Polyline", text), S_FALSE);

  const QORIExchangeDocumentHeaderInfo_var info(document);
  ASSERT_TRUE(info);
  QORUnicodeString third = "x", fourth = "y";
  info->GetDocumentFormat(id, version, third, fourth);
  EXPECT_EQ(id, "geometry");
  EXPECT_EQ(version, "native");
  EXPECT_TRUE(third.IsEmpty() && fourth.IsEmpty());
  double box[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_EQ(info->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]), E_FAIL);
  EXPECT_EQ(box[0], 7);
  header.SetBox(-1, -2, -3, 1, 2, 3);
  EXPECT_EQ(info->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]), S_OK);
  EXPECT_EQ(box[1], -2);
  EXPECT_EQ(box[5], 3);
}

TEST(ExchangeModel, PositionIsRowByRow) {
  QORExchangeDesignBuilder b;
  QORExchangeMemProduct& top = b.AddProduct("top");
  QORExchangeMemProduct& part = b.AddProduct("part");
  const double rows[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // a quarter turn about z
  const QORMathTransformation placement(QORMath3x3Matrix(rows), QORMathVector(10, 20, 30));
  QORIExchangeProductInstance& instance = *top.AddInstance(part, "part.1", "Part", placement);
  double matrix[9], translation[3];
  ASSERT_EQ(instance.GetPosition(matrix, translation), S_OK);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(matrix[i], rows[i]) << i;
  EXPECT_EQ(translation[0], 10);
  EXPECT_EQ(translation[2], 30);
  QORMathTransformation back;
  ASSERT_EQ(instance.GetTransformation(back), S_OK);
  // The x axis goes to y: the matrix acts on columns.
  const QORMathPoint moved = back * QORMathPoint(1, 0, 0);
  EXPECT_DOUBLE_EQ(moved.GetX(), 10);
  EXPECT_DOUBLE_EQ(moved.GetY(), 21);
  EXPECT_EQ(instance.GetPosition(nullptr, translation), E_INVALIDARG);
}

TEST(ExchangeModel, AProductCannotContainItself) {
  QORExchangeDesignBuilder b;
  QORExchangeMemProduct& top = b.AddProduct("top");
  QORExchangeMemProduct& middle = b.AddProduct("middle");
  QORExchangeMemProduct& leaf = b.AddProduct("leaf");
  ASSERT_TRUE(top.AddInstance(middle));
  ASSERT_TRUE(middle.AddInstance(leaf));
  EXPECT_EQ(leaf.AddInstance(top), nullptr);
  EXPECT_EQ(middle.AddInstance(middle), nullptr);
  EXPECT_TRUE(leaf.Instances().empty());
  EXPECT_EQ(middle.Instances().size(), 1u);
}

TEST(ExchangeModel, PropertiesOrderTextByTextAndMergeWhenEqual) {
  const QORDXProperty a("a", "1", "integer", "", "");
  const QORDXProperty a2("a", "2", "integer", "", "");
  const QORDXProperty b("b", "0", "", "", "");
  EXPECT_LT(a, a2);
  EXPECT_LT(a2, b);
  std::set<QORDXProperty> set{b, a2, a, QORDXProperty("a", "1", "integer", "", "")};
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(*set.begin(), a);
  EXPECT_EQ(std::hash<QORDXProperty>{}(a), std::hash<QORDXProperty>{}(QORDXProperty("a", "1", "integer", "", "")));
  EXPECT_EQ(a.GetType(), "integer");
}

TEST(DataMappings, SingletonsAreCreatedOnceAndReleaseWhatTheyHold) {
  const std::size_t before = QORBaseUnknown::LiveObjects();
  ASSERT_EQ(QORDXAssemblyDataMapping::GetInstance(), nullptr);
  QORDXAssemblyDataMapping* mapping = QORDXAssemblyDataMapping::CreateInstance();
  EXPECT_EQ(QORDXAssemblyDataMapping::CreateInstance(), mapping);
  EXPECT_EQ(QORDXAssemblyDataMapping::GetInstance(), mapping);
  mapping->StoreInstanceObject("key", 3, QORMake<QORExchangeMemLogError>());
  EXPECT_EQ(mapping->StoreInstanceObject("", 3, nullptr), E_INVALIDARG);
  QORBaseUnknown_var object;
  EXPECT_EQ(mapping->OutInstanceObject("key", 1, object), E_FAIL);
  EXPECT_EQ(mapping->OutInstanceObject("key", 3, object), S_OK);
  object = nullptr;
  mapping->StoreInGeometryId("G-1", "instance-7");
  QORUnicodeString key;
  EXPECT_EQ(mapping->LocateGeometryId("G-1", key), S_OK);
  EXPECT_EQ(key, "instance-7");
  EXPECT_EQ(mapping->LocateGeometryId("G-2", key), S_FALSE);
  EXPECT_GT(QORBaseUnknown::LiveObjects(), before);
  QORDXAssemblyDataMapping::DeleteInstance();
  EXPECT_EQ(QORDXAssemblyDataMapping::GetInstance(), nullptr);
  EXPECT_EQ(QORBaseUnknown::LiveObjects(), before);
  QORDXAssemblyDataMapping::DeleteInstance();  // nothing to delete: no effect

  ASSERT_EQ(QORDXApplicativeDataMapping::GetInstance(), nullptr);
  QORDXApplicativeDataMapping* applicative = QORDXApplicativeDataMapping::CreateInstance();
  EXPECT_EQ(QORDXApplicativeDataMapping::CreateInstance(), applicative);
  QORDXApplicativeDataMapping::Numbers numbers{99};
  EXPECT_EQ(applicative->LocateInputID(12, &numbers, nullptr), E_FAIL);
  EXPECT_EQ(numbers, QORDXApplicativeDataMapping::Numbers{99});
  EXPECT_EQ(applicative->StoreInputID(12, nullptr, nullptr), S_OK);
  EXPECT_EQ(applicative->LocateInputID(12, &numbers, nullptr), S_OK);
  EXPECT_TRUE(numbers.IsEmpty());
  const QORDXApplicativeDataMapping::Numbers first{41}, more{42, 43};
  applicative->StoreInputID(12, &first, nullptr);
  applicative->StoreInputID(12, &more, nullptr);
  EXPECT_EQ(applicative->LocateInputID(12, &numbers, nullptr), S_OK);
  EXPECT_EQ(numbers, (QORDXApplicativeDataMapping::Numbers{41, 42, 43}));
  EXPECT_FALSE(applicative->IsCompleteTable());
  applicative->SetCompleteTable(true);
  EXPECT_TRUE(applicative->IsCompleteTable());
  QORDXApplicativeDataMapping::DeleteInstance();
  EXPECT_EQ(QORDXApplicativeDataMapping::GetInstance(), nullptr);
  EXPECT_EQ(QORDXApplicativeDataMapping::CreateInstance()->LocateInputID(12, nullptr, nullptr), E_FAIL);
  QORDXApplicativeDataMapping::DeleteInstance();
}

}  // namespace

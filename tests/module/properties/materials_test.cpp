// Materials of a part: a raw-material product linked to the part's definition by a
// make-from-usage option whose quantity is a length measure with its unit, read back from the
// written file in each protocol.
#include "PropertyTestSupport.h"
#include "QORExchangeDesign.h"
#include "QORExchangeMemory.h"
#include "QORStepToolsMaterials.h"

namespace propertytest {
namespace {

using Materials = CreatorTest;

// The instances written from `first` on, rendered, in file order.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> WrittenFrom(const stepcheck::File& file, std::uint32_t first) {
  std::vector<std::string> out;
  for (const stepcheck::Instance& i : file.instances)
    if (i.id >= first) out.push_back(Render(i));
  return out;
}

TEST_F(Materials, MaterialBecomesARawMaterialProductOfThePart) {
  for (const char* protocol : {"AP214", "AP242E1", "AP242E4", "AP203E2"}) {
    SCOPED_TRACE(protocol);
    QORExchangeDesignBuilder builder;
    QORExchangeMemMaterial& steel = builder.AddMaterial("Steel");
    steel.SetNumber(7);
    DXSdaiModel*& m = Open(protocol);
    ProductStructure part = MakeProduct(m, "P");
    const std::uint32_t first = m->GetInstanceCount() + 1;
    DXSdaiAppInstance* definition =
        QORStepToolsMaterials::ExportMaterials(m, part.definition, part.productContext, QORIExchangeMaterialReference_var(&steel));
    ASSERT_NE(definition, nullptr);

    const stepcheck::File file = Write(protocol);
    const auto ref = [first](int offset) { return "#" + std::to_string(first + offset); };
    // With AP242 the two product definitions of the usage option are selects, which the file
    // writes as plain references too: only the schema check tells them apart.
    // AP214 derives the dimensions of a conversion-based unit: no exponents are written there.
    const bool derivedDimensions = std::string_view(protocol) == "AP214";
    EXPECT_EQ(WrittenFrom(file, first),
              Concat(std::vector<std::string>{
                  "PRODUCT_RELATED_PRODUCT_CATEGORY('raw material','',(" + ref(1) + "))",
                  "PRODUCT('7','Steel','',(" + Ref(part.productContext) + "))",
                  "PRODUCT_DEFINITION_FORMATION('V1.0',''," + ref(1) + ")",
                  "PRODUCT_DEFINITION('Steel',''," + ref(2) + "," + Ref(part.definitionContext) + ")",
                  "(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.))",
                  "LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.)," + ref(4) + ")",
              }, derivedDimensions ? std::vector<std::string>{
                  "(CONVERSION_BASED_UNIT('MILLIMETRE'," + ref(5) + ")LENGTH_UNIT()NAMED_UNIT(*))",
                  "MAKE_FROM_USAGE_OPTION('Steel','Steel',''," + Ref(part.definition) + "," + ref(3) + ",1,''," +
                      ref(5) + ")"} : std::vector<std::string>{
                  "DIMENSIONAL_EXPONENTS(1.,0.,0.,0.,0.,0.,0.)",
                  "(CONVERSION_BASED_UNIT('MILLIMETRE'," + ref(5) + ")LENGTH_UNIT()NAMED_UNIT(" + ref(6) + "))",
                  "MAKE_FROM_USAGE_OPTION('Steel','Steel',''," + Ref(part.definition) + "," + ref(3) + ",1,''," +
                      ref(5) + ")"}));
    EXPECT_EQ(Ref(definition), ref(3));
    EXPECT_EQ(QORStepToolsMaterials::GetPrdDefForInPrdDef(definition)->GetInstanceId(), first + 2);
    EXPECT_EQ(QORStepToolsMaterials::GetPrdInPrdDef(definition)->GetInstanceId(), first + 1);
    // The usage option's definitions are selects exactly with AP242.
    const DXSdaiAppInstance* option = m->GetEntityExtent("MAKE_FROM_USAGE_OPTION")->GetMember(1).GetInstance();
    EXPECT_EQ(option->GetAttr("RELATING_PRODUCT_DEFINITION").IsSelect(), IsAP242(protocol));
    EXPECT_EQ(option->GetAttr("RELATED_PRODUCT_DEFINITION").IsSelect(), IsAP242(protocol));
  }
}

TEST_F(Materials, QuantityFollowsTheLengthUnitOfTheSettings) {
  ASSERT_EQ(QORStepSettings::Instance().Set("unit", "1"), S_OK);  // inch
  DXSdaiModel*& m = Open("AP242E2");
  DXSdaiAppInstance* measure = QORStepToolsMaterials::CreateSdaiMeasureWithUnit(m, 2.0);
  ASSERT_NE(measure, nullptr);
  const stepcheck::File file = Write("inch");
  EXPECT_EQ(Render(file.Get(measure->GetInstanceId())), "LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(50.8),#1)");
  const std::vector<std::string> units = AllWritten(file, "CONVERSION_BASED_UNIT");
  EXPECT_EQ(units, std::vector<std::string>{"(CONVERSION_BASED_UNIT('INCH'," + Ref(measure) +
                                            ")LENGTH_UNIT()NAMED_UNIT(#3))"});
}

TEST_F(Materials, EveryMaterialWritesItsOwnEntities) {
  QORExchangeDesignBuilder builder;
  QORExchangeMemMaterial& steel = builder.AddMaterial("Steel");
  QORExchangeMemMaterial& paint = builder.AddMaterial("Paint");
  steel.SetNumber(0);
  paint.SetNumber(3);
  DXSdaiModel*& m = Open("AP242E1");
  ProductStructure part = MakeProduct(m, "P");
  ASSERT_NE(QORStepToolsMaterials::ExportMaterials(m, part.definition, part.productContext,
                                                   QORIExchangeMaterialReference_var(&steel)), nullptr);
  ASSERT_NE(QORStepToolsMaterials::ExportMaterials(m, part.definition, part.productContext,
                                                   QORIExchangeMaterialReference_var(&paint)), nullptr);
  const stepcheck::File file = Write("two");
  EXPECT_EQ(file.ByEntity("PRODUCT_RELATED_PRODUCT_CATEGORY").size(), 2u);
  EXPECT_EQ(file.ByEntity("SI_UNIT").size(), 2u);
  EXPECT_EQ(file.ByEntity("CONVERSION_BASED_UNIT").size(), 2u);
  EXPECT_EQ(file.ByEntity("MAKE_FROM_USAGE_OPTION").size(), 2u);
  // No new definition context: the part's serves the materials too.
  EXPECT_EQ(file.ByEntity("PRODUCT_DEFINITION_CONTEXT").size(), 1u);
  std::vector<std::string> products;
  for (const stepcheck::Instance* p : file.ByEntity("PRODUCT")) products.push_back(Render(p->Param(0)));
  EXPECT_EQ(products, (std::vector<std::string>{"'P'", "'0'", "'3'"}));
}

TEST_F(Materials, AnExistingCategoryReceivesTheMaterial) {
  DXSdaiModel*& m = Open("AP242E1");
  ProductStructure part = MakeProduct(m, "P");
  DXSdaiAggrInstance* category = nullptr;
  ASSERT_NE(QORStepToolsMaterials::CreateSdaiMaterials(m, part.productContext, "1", "Steel", "raw material", category),
            nullptr);
  ASSERT_NE(category, nullptr);
  DXSdaiAggrInstance* same = category;
  ASSERT_NE(QORStepToolsMaterials::CreateSdaiMaterials(m, part.productContext, "2", "Brass", "raw material", same),
            nullptr);
  EXPECT_EQ(same, category);
  EXPECT_EQ(category->GetMemberCount(), 2);
  const stepcheck::File file = Write("category");
  EXPECT_EQ(file.ByEntity("PRODUCT_RELATED_PRODUCT_CATEGORY").size(), 1u);
}

// A material without a definition context in the model gets one of its own.
TEST_F(Materials, DefinitionContextIsMadeWhenTheModelHasNone) {
  DXSdaiModel*& m = Open("AP242E1");
  DXSdaiAppInstance* application = CreateSdaiApplicationContext(m, "mechanical design");
  DXSdaiAppInstance* productContext = CreateSdaiProductContext(m, "mechanical", "", application);
  DXSdaiAggrInstance* category = nullptr;
  DXSdaiAppInstance* definition =
      QORStepToolsMaterials::CreateSdaiMaterials(m, productContext, "1", "Steel", "raw material", category);
  ASSERT_NE(definition, nullptr);
  const stepcheck::File file = Write("context");
  EXPECT_EQ(AllWritten(file, "PRODUCT_DEFINITION_CONTEXT"),
            std::vector<std::string>{"PRODUCT_DEFINITION_CONTEXT('part definition'," + Ref(application) + ",'design')"});
}

TEST_F(Materials, NothingIsWrittenForWhatIsNotAMaterialProduct) {
  DXSdaiModel*& m = Open("AP242E1");
  ProductStructure part = MakeProduct(m, "P");
  const std::uint32_t before = m->GetInstanceCount();
  EXPECT_EQ(QORStepToolsMaterials::ExportMaterials(m, part.definition, part.productContext, nullptr), nullptr);
  // A host object that answers the material interface but not the product one.
  class BareMaterial : public QORIExchangeMaterialReference {
   public:
    HRESULT GetMaterialName(QORUnicodeString& name) override {
      name = "bare";
      return S_OK;
    }
  };
  QORVar<BareMaterial> bare = QORMake<BareMaterial>();
  EXPECT_EQ(QORStepToolsMaterials::ExportMaterials(m, part.definition, part.productContext,
                                                   QORIExchangeMaterialReference_var(bare)),
            nullptr);
  QORExchangeDesignBuilder builder;
  QORExchangeMemMaterial& steel = builder.AddMaterial("Steel");
  EXPECT_EQ(QORStepToolsMaterials::ExportMaterials(nullptr, part.definition, part.productContext,
                                                   QORIExchangeMaterialReference_var(&steel)),
            nullptr);
  EXPECT_EQ(m->GetInstanceCount(), before);
  EXPECT_EQ(QORStepToolsMaterials::GetPrdDefForInPrdDef(nullptr), nullptr);
  EXPECT_EQ(QORStepToolsMaterials::GetPrdInPrdDef(nullptr), nullptr);
}

}  // namespace
}  // namespace propertytest

// Product, formation, definition, context, category, assembly-usage and reference-designator
// creators, written into models of each protocol and read back from the file.
#include "CreatorTestSupport.h"
#include "QORStepDocumentCreators.h"

namespace creatortest {
namespace {

using ProductCreators = CreatorTest;

// Builds a bracket holding a bolt and checks how each creator's arguments land in the attributes.
// Non-empty strings differ from one another within a call, so that two swapped arguments would
// show up in the text.
TEST_F(ProductCreators, ProductStructureAsWrittenInEveryProtocol) {
  for (const char* protocol : kProtocols) {
    SCOPED_TRACE(protocol);
    DXSdaiModel*& m = Open(protocol);
    DXSdaiAppInstance* app = CreateSdaiApplicationContext(m, "mechanical design");
    // The discipline type is the first string argument, the name the second.
    DXSdaiAppInstance* context = CreateSdaiProductContext(m, "mechanical", "product context", app);
    // The single context passed here is written as a list of one, (context), because the attribute
    // is an aggregate.
    DXSdaiAppInstance* product = CreateSdaiProduct(m, "P-1", "Bracket", "", context);
    DXSdaiAppInstance* formation = CreateSdaiProductDefinitionFormation(m, "A", "first", product);
    // Same order as the product context: the value written last comes first, then the name.
    // "design", "part definition" is written as ('part definition',app,'design').
    DXSdaiAppInstance* definitionContext = CreateSdaiProductDefinitionContext(m, "design", "part definition", app);
    DXSdaiAppInstance* definition = CreateSdaiProductDefinition(m, "D", "", formation, definitionContext);

    DXSdaiAppInstance* component = CreateSdaiProduct(m, "P-2", "Bolt", "standard part", context);
    DXSdaiAppInstance* componentFormation = CreateSdaiProductDefinitionFormation(m, "B", "", component);
    DXSdaiAppInstance* componentDefinition =
        CreateSdaiProductDefinition(m, "D2", "bolt", componentFormation, definitionContext);
    // After id, name and description comes the reference designator, then the assembly and then
    // the component. In the file the designator moves to the end, behind the two definitions.
    DXSdaiAppInstance* occurrence =
        CreateSdaiNextAssemblyUsageOccurrence(m, "NAUO1", "bolt in bracket", "", " ", definition, componentDefinition);

    // The type of the last argument picks the overload: an instance becomes the only member of the
    // category's product list, whereas an aggregate pointer receives the list, still empty, for
    // the caller to fill.
    DXSdaiAppInstance* single = CreateSdaiProductRelatedProductCategory(m, "part", "", product);
    DXSdaiAggrInstance* products = nullptr;
    DXSdaiAppInstance* handedBack = CreateSdaiProductRelatedProductCategory(m, "detail", "parts", products);
    // Fatal, because the pointer is dereferenced from the next line on.
    ASSERT_NE(products, nullptr);
    EXPECT_EQ(products->GetMemberCount(), 0);
    // The component is added before the bracket, against their order of creation, so the expected
    // list shows that the order of adding is what counts.
    products->AddMember(component);
    products->AddMember(product);

    DXSdaiAppInstance* document =
        CreateSdaiDocument(m, "DOC-1", "drawing", "of the bracket", CreateSdaiDocumentType(m, "drawing"));
    // Shares the formation and context of the first definition and adds the document, which is
    // written as a list of one at the end.
    DXSdaiAppInstance* withDocuments = CreateSdaiPDWAD(m, "D3", "", formation, definitionContext, document);

    // Nothing is compared until the whole model has been written. The instance pointers are still
    // used afterwards, to look up their text and to build the references in the expected strings.
    const stepcheck::File file = Write(protocol);
    EXPECT_EQ(Written(file, app), "APPLICATION_CONTEXT('mechanical design')");
    EXPECT_EQ(Written(file, context), "PRODUCT_CONTEXT('product context'," + Ref(app) + ",'mechanical')");
    // An empty description is written as an empty string, not left unset.
    EXPECT_EQ(Written(file, product), "PRODUCT('P-1','Bracket','',(" + Ref(context) + "))");
    EXPECT_EQ(Written(file, formation), "PRODUCT_DEFINITION_FORMATION('A','first'," + Ref(product) + ")");
    EXPECT_EQ(Written(file, definitionContext),
              "PRODUCT_DEFINITION_CONTEXT('part definition'," + Ref(app) + ",'design')");
    EXPECT_EQ(Written(file, definition),
              "PRODUCT_DEFINITION('D',''," + Ref(formation) + "," + Ref(definitionContext) + ")");
    // The reference designator is written as given, a single blank included.
    EXPECT_EQ(Written(file, occurrence), "NEXT_ASSEMBLY_USAGE_OCCURRENCE('NAUO1','bolt in bracket',''," +
                                             Ref(definition) + "," + Ref(componentDefinition) + ",' ')");
    EXPECT_EQ(Written(file, single), "PRODUCT_RELATED_PRODUCT_CATEGORY('part','',(" + Ref(product) + "))");
    EXPECT_EQ(Written(file, handedBack), "PRODUCT_RELATED_PRODUCT_CATEGORY('detail','parts',(" + Ref(component) +
                                             "," + Ref(product) + "))");
    EXPECT_EQ(Written(file, withDocuments), "PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS('D3',''," +
                                                Ref(formation) + "," + Ref(definitionContext) + ",(" +
                                                Ref(document) + "))");
  }
}

// Covers two creators whose entities depend on the schema. Where they are absent the test checks
// both the null results and the instance count, so that a half-made instance left behind in the
// model would be noticed.
TEST_F(ProductCreators, ContextRoleAndAssociationWhereTheSchemaHasThem) {
  for (const char* protocol : kProtocols) {
    SCOPED_TRACE(protocol);
    DXSdaiModel*& m = Open(protocol);
    ProductStructure p = MakeProduct(m, "P");
    // Taken after the product structure exists, since those instances are created in every
    // protocol.
    const std::uint32_t before = m->GetInstanceCount();
    DXSdaiAppInstance* role = CreateSdaiProductDefinitionContextRole(m, "part definition type", "");
    // With CONFIG_CONTROL_DESIGN the role passed here is already null, and the association creator
    // has to return null too.
    DXSdaiAppInstance* association =
        CreateSdaiProductDefinitionContextAssociation(m, p.definition, p.definitionContext, role);
    if (IsAP203(protocol)) {
      // CONFIG_CONTROL_DESIGN has neither entity: nothing is created.
      EXPECT_EQ(role, nullptr);
      EXPECT_EQ(association, nullptr);
      EXPECT_EQ(m->GetInstanceCount(), before);
      continue;
    }
    const stepcheck::File file = Write(protocol);
    // The empty description is written as '' here, unlike the one of OBJECT_ROLE, which stays
    // unset.
    EXPECT_EQ(Written(file, role), "PRODUCT_DEFINITION_CONTEXT_ROLE('part definition type','')");
    EXPECT_EQ(Written(file, association), "PRODUCT_DEFINITION_CONTEXT_ASSOCIATION(" + Ref(p.definition) + "," +
                                              Ref(p.definitionContext) + "," + Ref(role) + ")");
  }
}

// The designator needs an occurrence to point at, so an assembly with one part is built first.
// Protocols other than AP242 must return null without touching the caller's aggregate pointer.
TEST_F(ProductCreators, MultiLevelReferenceDesignatorOnlyWithAP242) {
  for (const char* protocol : kProtocols) {
    SCOPED_TRACE(protocol);
    DXSdaiModel*& m = Open(protocol);
    ProductStructure assembly = MakeProduct(m, "ASM");
    ProductStructure part = MakeProduct(m, "PRT");
    DXSdaiAppInstance* occurrence =
        CreateSdaiNextAssemblyUsageOccurrence(m, "1", "PRT.1", "", "R1", assembly.definition, part.definition);
    // A marker that is compared and never dereferenced. Starting from null would not do: a creator
    // that set the pointer to null could not be told from one that left it alone.
    DXSdaiAggrInstance* const untouched = reinterpret_cast<DXSdaiAggrInstance*>(0x1);
    DXSdaiAggrInstance* location = untouched;
    DXSdaiAppInstance* designator = CreateSdaiMultiLevelReferenceDesignator(m, "R1.R2", "path", location);
    if (!IsAP242(protocol)) {
      EXPECT_EQ(designator, nullptr);
      EXPECT_EQ(location, untouched);  // the out-aggregate is left as it was
      // The model must still be written after the refused call; the content read back is not
      // needed.
      Write(protocol);
      continue;
    }
    // Two separate conditions: the marker has been replaced, and the replacement is not null. Both
    // are fatal because the next step dereferences the pointer.
    ASSERT_NE(location, untouched);
    ASSERT_NE(location, nullptr);
    // LOCATION is filled after creation, and its one member is the path down to the part.
    location->AddMember(occurrence);
    const stepcheck::File file = Write(protocol);
    // The same text names and identifies it; the two product definitions are derived.
    EXPECT_EQ(Written(file, designator),
              "MULTI_LEVEL_REFERENCE_DESIGNATOR('R1.R2','R1.R2','path',*,*,$,(" + Ref(occurrence) + "))");
  }
}

// Checks the instance in memory through its attributes instead of through a written file. The
// subtype's own DOCUMENTATION_IDS stays unset, so a caller who asks for this subtype has to fill
// it.
TEST_F(ProductCreators, DefinitionOfAGivenSubtypeWritesOnlyTheDefinitionsAttributes) {
  DXSdaiModel*& m = Open("AP214");
  ProductStructure p = MakeProduct(m, "P");
  DXSdaiAppInstance* typed = CreateSdaiProductDefinition_Type(m, "PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS", "D",
                                                              "desc", p.formation, p.definitionContext);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->GetEntityName(), "PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS");
  for (const char* attr : {"ID", "DESCRIPTION", "FORMATION", "FRAME_OF_REFERENCE"}) EXPECT_TRUE(typed->TestAttr(attr)) << attr;
  EXPECT_FALSE(typed->TestAttr("DOCUMENTATION_IDS"));
  // Compares instance pointers, so the attribute must refer to the very formation passed in and
  // not to an equal one.
  EXPECT_EQ(typed->GetAttr("FORMATION").GetInstance(), p.formation);
  EXPECT_EQ(typed->GetAttr("FRAME_OF_REFERENCE").GetInstance(), p.definitionContext);

  // A null model is refused with a null result, even though the other arguments are valid
  // instances.
  DXSdaiModel* none = nullptr;
  EXPECT_EQ(CreateSdaiProductDefinition_Type(none, "PRODUCT_DEFINITION", "D", "", p.formation, p.definitionContext),
            nullptr);
  DXSdaiAggrInstance* location = nullptr;
  EXPECT_EQ(CreateSdaiMultiLevelReferenceDesignator(none, "R", "", location), nullptr);
}

// Where the schema lacks the entity, the creators have to give up before using their instance
// arguments, which are null in several calls here.
TEST_F(ProductCreators, SchemaWithoutTheEntityGivesNullAndWritesNothing) {
  // The IFC schemas have none of the product entities of ISO 10303-41.
  DXSdaiModel*& m = OpenSchema("IFC4");
  // Starts as null and must still be null after the category creator has failed.
  DXSdaiAggrInstance* products = nullptr;
  EXPECT_EQ(CreateSdaiApplicationContext(m, "x"), nullptr);
  EXPECT_EQ(CreateSdaiPDWAD(m, "D", "", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateSdaiProductRelatedProductCategory(m, "part", "", products), nullptr);
  EXPECT_EQ(products, nullptr);
  EXPECT_EQ(CreateSdaiNextAssemblyUsageOccurrence(m, "1", "", "", "", nullptr, nullptr), nullptr);
  // No creator succeeded in this model, so the count can be compared with zero and needs no
  // earlier value.
  EXPECT_EQ(m->GetInstanceCount(), 0u);
}

}  // namespace
}  // namespace creatortest

// Shape, representation, relationship and shape-aspect creators, written into models of each
// protocol and read back from the file.
#include "CreatorTestSupport.h"
#include "QORStepShapeCreators.h"

namespace creatortest {
namespace {

// Fixture for tests that need representations. Its three pointers refer to the model last passed
// to MakeItems, so a test that loops over protocols has to call MakeItems again after each Open;
// otherwise it would pass instances of an earlier model to the creators.
class ShapeCreators : public CreatorTest {
 protected:
  // A context and two named items of it.
  void MakeItems(DXSdaiModel*& m) {
    // The context takes its identifier first and its type second, and is written in that order,
    // ('ctx','3D').
    context = CreateSdaiRepresentationContext(m, "ctx", "3D");
    item1 = CreateSdaiRepresentationItem(m, "item 1");
    item2 = CreateSdaiRepresentationItem(m, "item 2");
  }
  // Null until MakeItems has run, and replaced by each further call.
  DXSdaiAppInstance *context = nullptr, *item1 = nullptr, *item2 = nullptr;
};

// Goes through the ways to give a representation its items: one item passed in, or an aggregate
// handed back and filled later. The argument order is not uniform: the shape representation
// creator takes the aggregate before the context, the plain and typed ones take it after.
TEST_F(ShapeCreators, RepresentationsAndTheirItems) {
  for (const char* protocol : kProtocols) {
    SCOPED_TRACE(protocol);
    DXSdaiModel*& m = Open(protocol);
    MakeItems(m);
    DXSdaiAggrInstance* items = nullptr;
    DXSdaiAppInstance* handedBack = CreateSdaiShapeRepresentation(m, "shape", items, context);
    // Fatal, since the aggregate is dereferenced right after.
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->GetMemberCount(), 0);
    // Items appended after the call are the representation's items.
    items->AddMember(item1);
    items->AddMember(item2);
    // Passing an instance instead of an aggregate pointer selects the overload that adds that item
    // itself, so the list is complete on return. The item already belongs to the first
    // representation and may be shared.
    DXSdaiAppInstance* single = CreateSdaiShapeRepresentation(m, "one", item2, context);
    DXSdaiAppInstance* plain = CreateSdaiRepresentation(m, "plain", item1, context);
    DXSdaiAggrInstance* plainItems = nullptr;
    DXSdaiAppInstance* plainHandedBack = CreateSdaiRepresentation(m, "plain 2", context, plainItems);
    plainItems->AddMember(item2);
    DXSdaiAggrInstance* typedItems = nullptr;
    // The entity name is the first argument, ahead of the model. The result must be written just
    // like one from the dedicated shape representation creator.
    DXSdaiAppInstance* typed = CreateSdaiRepresentation_Type("SHAPE_REPRESENTATION", m, "typed", context, typedItems);
    typedItems->AddMember(item1);
    DXSdaiAggrInstance* constructiveItems = nullptr;
    // CONFIG_CONTROL_DESIGN has no such entity: the result is null and the aggregate pointer keeps
    // its null, which is why it is filled only in the other branch.
    DXSdaiAppInstance* constructive = CreateSdaiConstructiveGeometryRepresentation(m, "cg", context, constructiveItems);
    if (IsAP203(protocol)) {
      EXPECT_EQ(constructive, nullptr);
      EXPECT_EQ(constructiveItems, nullptr);
    } else {
      constructiveItems->AddMember(item1);
    }

    const stepcheck::File file = Write(protocol);
    const std::string ctx = Ref(context);
    EXPECT_EQ(Written(file, context), "REPRESENTATION_CONTEXT('ctx','3D')");
    EXPECT_EQ(Written(file, item1), "REPRESENTATION_ITEM('item 1')");
    EXPECT_EQ(Written(file, handedBack), "SHAPE_REPRESENTATION('shape',(" + Ref(item1) + "," + Ref(item2) + ")," + ctx + ")");
    EXPECT_EQ(Written(file, single), "SHAPE_REPRESENTATION('one',(" + Ref(item2) + ")," + ctx + ")");
    EXPECT_EQ(Written(file, plain), "REPRESENTATION('plain',(" + Ref(item1) + ")," + ctx + ")");
    EXPECT_EQ(Written(file, plainHandedBack), "REPRESENTATION('plain 2',(" + Ref(item2) + ")," + ctx + ")");
    EXPECT_EQ(Written(file, typed), "SHAPE_REPRESENTATION('typed',(" + Ref(item1) + ")," + ctx + ")");
    // Null with CONFIG_CONTROL_DESIGN, where there is no text to compare.
    if (constructive) {
      EXPECT_EQ(Written(file, constructive),
                "CONSTRUCTIVE_GEOMETRY_REPRESENTATION('cg',(" + Ref(item1) + ")," + ctx + ")");
    }
  }
}

// Links a main and an alternate representation to the same product definition shape. The
// expectations do not depend on the colours and layers setting: both values must give the same
// entities, and the alternate link is told apart by its NAME_ATTRIBUTE.
TEST_F(ShapeCreators, ShapeDefinitionRepresentationAndTheAlternateLink) {
  for (const char* protocol : kProtocols) {
    for (const char* colours : {"1", "0"}) {
      SCOPED_TRACE(std::string(protocol) + " colours and layers " + colours);
      DXSdaiModel*& m = Open(protocol);
      // The settings object is shared by the whole process, so each pass sets the value explicitly
      // and does not rely on what the previous pass left.
      QORStepSettings::Instance().Set("colors_layers", colours);
      ProductStructure p = MakeProduct(m, "P");
      MakeItems(m);
      DXSdaiAppInstance* shape = CreateSdaiProductDefinitionShape(m, "shape", "", p.definition);
      DXSdaiAppInstance* main = CreateSdaiShapeRepresentation(m, "main", item1, context);
      DXSdaiAppInstance* alternate = CreateSdaiShapeRepresentation(m, "alternate", item2, context);
      DXSdaiAppInstance* link = CreateSdaiShapeDefinitionRepresentation(m, shape, main);

      DXSdaiAppInstance* none = nullptr;
      // Counted after the main link, so that the two refused calls must leave the number unchanged
      // and the successful one is measured alone.
      const std::uint32_t before = m->GetInstanceCount();
      // Either missing end, shape or representation, is enough for a refusal, and it has to come
      // before anything is created: a link made first and abandoned would raise the count.
      EXPECT_EQ(CreatePartLinkToAlternateRepresentation(m, none, alternate), nullptr);
      EXPECT_EQ(CreatePartLinkToAlternateRepresentation(m, shape, none), nullptr);
      EXPECT_EQ(m->GetInstanceCount(), before);
      DXSdaiAppInstance* alternateLink = CreatePartLinkToAlternateRepresentation(m, shape, alternate);
      // The shape definition representation and its NAME_ATTRIBUTE, which CONFIG_CONTROL_DESIGN lacks.
      EXPECT_EQ(m->GetInstanceCount(), before + (IsAP203(protocol) ? 1 : 2));

      // The setting is part of the file name, which gives the two passes of a protocol separate
      // names.
      const stepcheck::File file = Write(std::string(protocol) + "_" + colours);
      EXPECT_EQ(Written(file, shape), "PRODUCT_DEFINITION_SHAPE('shape',''," + Ref(p.definition) + ")");
      EXPECT_EQ(Written(file, link), "SHAPE_DEFINITION_REPRESENTATION(" + Ref(shape) + "," + Ref(main) + ")");
      EXPECT_EQ(Written(file, alternateLink),
                "SHAPE_DEFINITION_REPRESENTATION(" + Ref(shape) + "," + Ref(alternate) + ")");
      const auto names = file.ByEntity("NAME_ATTRIBUTE");
      // The main link gets no name, so one NAME_ATTRIBUTE is expected and not two. The check is
      // fatal because the first element is read next.
      ASSERT_EQ(names.size(), IsAP203(protocol) ? 0u : 1u);
      if (!names.empty()) {
        // The name refers to the alternate link itself, not to the shape or the representation.
        EXPECT_EQ(Render(*names[0]), "NAME_ATTRIBUTE('alternative shape representation'," + Ref(alternateLink) + ")");
      }
    }
  }
}

// Covers the plain, typed and schema-dependent relationships, then the chain that places a part in
// an assembly: occurrence, transformation, relationship with transformation, shape of the
// occurrence, and the entity tying the last two together. Each step needs the instance made before
// it, so the order of the calls matters.
TEST_F(ShapeCreators, RelationshipsAndTheAssemblyOccurrence) {
  for (const char* protocol : kProtocols) {
    SCOPED_TRACE(protocol);
    DXSdaiModel*& m = Open(protocol);
    ProductStructure assembly = MakeProduct(m, "ASM");
    ProductStructure part = MakeProduct(m, "PRT");
    MakeItems(m);
    DXSdaiAppInstance* assemblyShape = CreateSdaiShapeRepresentation(m, "asm", item1, context);
    DXSdaiAppInstance* partShape = CreateSdaiShapeRepresentation(m, "prt", item2, context);

    DXSdaiAppInstance* plain = CreateSdaiRepresentationRelationship(m, "rr", "", assemblyShape, partShape);
    // The two representations are passed the other way round than in the plain relationship, so a
    // creator that put them in a fixed order would be caught.
    DXSdaiAppInstance* typed = CreateSdaiRepresentationRelationship_Type("SHAPE_REPRESENTATION_RELATIONSHIP", m, "srr",
                                                                         "typed", partShape, assemblyShape);
    // AP242 asks a constructive geometry representation on the related side.
    DXSdaiAggrInstance* constructiveItems = nullptr;
    DXSdaiAppInstance* geometry = CreateSdaiConstructiveGeometryRepresentation(m, "cg", context, constructiveItems);
    // With CONFIG_CONTROL_DESIGN no representation was made and the pointer is still null. The
    // relationship creator below is then called with a null related side and returns null.
    if (constructiveItems) constructiveItems->AddMember(item1);
    DXSdaiAppInstance* constructive = CreateSdaiConstructiveGeometryRelationship(m, "cg", "", assemblyShape, geometry);
    DXSdaiAppInstance* draughting =
        CreateSdaiMechanicalDesignAndDraughtingRelationship(m, "md", "drawing", assemblyShape, partShape);

    // The occurrence as the instance writer builds it.
    DXSdaiAppInstance* occurrence =
        CreateSdaiNextAssemblyUsageOccurrence(m, "1", "PRT.1", "", "", assembly.definition, part.definition);
    // The two items are passed in the reverse of their creation order and must be written as
    // passed: item 2, then item 1.
    DXSdaiAppInstance* transformation = CreateSdaiItemDefinitionTransformation(m, "idt", "", item2, item1);
    // Not the creator used for the plain relationship above: this name has a capital S in "Ship"
    // and takes a transformation as its last argument. It makes a complex instance of three entity
    // types, written as one parenthesised record with the parts in alphabetical order.
    DXSdaiAppInstance* placed =
        CreateSdaiRepresentationRelationShip(m, "placement", "", partShape, assemblyShape, transformation);
    // The shape belongs to the occurrence, not to the part's definition, so that it stands for
    // this one use of the part in the assembly.
    DXSdaiAppInstance* occurrenceShape = CreateSdaiProductDefinitionShape(m, "occurrence", "", occurrence);
    // Takes the occurrence's shape first and the relationship second; the file has them the other
    // way round.
    DXSdaiAppInstance* contextDependent = CreateSdaiContextDependentShapeRepresentation(m, occurrenceShape, placed);

    const stepcheck::File file = Write(protocol);
    const std::string reps = Ref(assemblyShape) + "," + Ref(partShape);
    EXPECT_EQ(Written(file, plain), "REPRESENTATION_RELATIONSHIP('rr',''," + reps + ")");
    EXPECT_EQ(Written(file, typed), "SHAPE_REPRESENTATION_RELATIONSHIP('srr','typed'," + Ref(partShape) + "," +
                                        Ref(assemblyShape) + ")");
    if (IsAP203(protocol))
      EXPECT_EQ(constructive, nullptr);
    else
      EXPECT_EQ(Written(file, constructive), "CONSTRUCTIVE_GEOMETRY_REPRESENTATION_RELATIONSHIP('cg',''," +
                                                 Ref(assemblyShape) + "," + Ref(geometry) + ")");
    // Schemas without the mechanical design and draughting relationship get a plain one.
    EXPECT_EQ(Written(file, draughting), std::string(IsAP242(protocol) ? "MECHANICAL_DESIGN_AND_DRAUGHTING_RELATIONSHIP"
                                                                       : "REPRESENTATION_RELATIONSHIP") +
                                             "('md','drawing'," + reps + ")");
    EXPECT_EQ(Written(file, transformation),
              "ITEM_DEFINED_TRANSFORMATION('idt',''," + Ref(item2) + "," + Ref(item1) + ")");
    // SHAPE_REPRESENTATION_RELATIONSHIP has empty parentheses because it adds no attributes of its
    // own; the two representations appear once, in the REPRESENTATION_RELATIONSHIP part.
    EXPECT_EQ(Written(file, placed), "(REPRESENTATION_RELATIONSHIP('placement',''," + Ref(partShape) + "," +
                                         Ref(assemblyShape) + ")REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(" +
                                         Ref(transformation) + ")SHAPE_REPRESENTATION_RELATIONSHIP())");
    EXPECT_EQ(Written(file, occurrenceShape), "PRODUCT_DEFINITION_SHAPE('occurrence',''," + Ref(occurrence) + ")");
    EXPECT_EQ(Written(file, contextDependent),
              "CONTEXT_DEPENDENT_SHAPE_REPRESENTATION(" + Ref(placed) + "," + Ref(occurrenceShape) + ")");
  }
}

// Checks the aspects that hang on one product definition shape. Support narrows from creator to
// creator: plain aspects and their relationship exist in every protocol tested, the instanced
// feature is missing from CONFIG_CONTROL_DESIGN, and the component path exists only with AP242.
TEST_F(ShapeCreators, ShapeAspectsAndTheirRelationship) {
  for (const char* protocol : kProtocols) {
    SCOPED_TRACE(protocol);
    DXSdaiModel*& m = Open(protocol);
    ProductStructure assembly = MakeProduct(m, "ASM");
    ProductStructure part = MakeProduct(m, "PRT");
    DXSdaiAppInstance* occurrence =
        CreateSdaiNextAssemblyUsageOccurrence(m, "1", "PRT.1", "", "", assembly.definition, part.definition);
    DXSdaiAppInstance* shape = CreateSdaiProductDefinitionShape(m, "shape", "", assembly.definition);
    // The last argument is an integer used as a flag. 7 is written as .T. and 0, in the next call,
    // as .F., so a nonzero value need not be 1 to count as true.
    DXSdaiAppInstance* on = CreateSdaiShapeAspect(m, "hole", "drilled", shape, 7);
    DXSdaiAppInstance* off = CreateSdaiShapeAspect(m, "face", "", shape, 0);
    DXSdaiAppInstance* relationship = CreateSdaiShapeAspectRelationship(m, "sar", "", on, off);
    DXSdaiAppInstance* feature = CreateSdaiInstancedFeature(m, "boss", "", shape, 1);
    // This creator takes no flag, and the aspect is written with .F.; the last two arguments are
    // the occurrence and the aspect reached through it.
    DXSdaiAppInstance* path = CreateSdaiComponentPathShapeAspect(m, "path", "", shape, occurrence, on);

    const stepcheck::File file = Write(protocol);
    EXPECT_EQ(Written(file, on), "SHAPE_ASPECT('hole','drilled'," + Ref(shape) + ",.T.)");
    EXPECT_EQ(Written(file, off), "SHAPE_ASPECT('face',''," + Ref(shape) + ",.F.)");
    EXPECT_EQ(Written(file, relationship), "SHAPE_ASPECT_RELATIONSHIP('sar',''," + Ref(on) + "," + Ref(off) + ")");
    if (IsAP203(protocol)) {
      EXPECT_EQ(feature, nullptr);
    } else {
      // The schemas list the characterized object's NAME and DESCRIPTION after the aspect's
      // (AP214) or before them (AP242); the feature's name fills both NAMEs.
      EXPECT_EQ(Written(file, feature), IsAP242(protocol) ? "INSTANCED_FEATURE('boss',$,'boss',''," + Ref(shape) + ",.T.)"
                                                          : "INSTANCED_FEATURE('boss',''," + Ref(shape) + ",.T.,'boss',$)");
    }
    if (!IsAP242(protocol)) {
      EXPECT_EQ(path, nullptr);
    } else {
      EXPECT_EQ(Written(file, path),
                "COMPONENT_PATH_SHAPE_ASPECT('path',''," + Ref(shape) + ",.F.," + Ref(occurrence) + "," + Ref(on) + ")");
    }
  }
  // A null model must give null as well, here with null instances for the remaining arguments.
  DXSdaiModel* none = nullptr;
  EXPECT_EQ(CreateSdaiComponentPathShapeAspect(none, "p", "", nullptr, nullptr, nullptr), nullptr);
}

// IFC4 lacks these representation entities, so the creators must return null, keep their hands off
// the caller's pointer and add nothing to the model.
TEST_F(ShapeCreators, RepresentationThatCannotBeCreatedLeavesTheItemsAlone) {
  DXSdaiModel*& m = OpenSchema("IFC4");
  // A non-null marker that is compared and never dereferenced; it shows that the pointer was not
  // even reset to null.
  DXSdaiAggrInstance* const untouched = reinterpret_cast<DXSdaiAggrInstance*>(0x1);
  DXSdaiAggrInstance* items = untouched;
  EXPECT_EQ(CreateSdaiShapeRepresentation(m, "s", items, nullptr), nullptr);
  EXPECT_EQ(items, untouched);
  // A null with the instance type selects the overload for a single item, so the failure is
  // checked on that path as well.
  DXSdaiAppInstance* none = nullptr;
  EXPECT_EQ(CreateSdaiShapeRepresentation(m, "s", none, none), nullptr);
  // Other schemas fall back to a plain REPRESENTATION_RELATIONSHIP here. IFC4 does not have that
  // entity either, so the fallback also has to end in null.
  EXPECT_EQ(CreateSdaiMechanicalDesignAndDraughtingRelationship(m, "md", "", nullptr, nullptr), nullptr);
  EXPECT_EQ(m->GetInstanceCount(), 0u);
}

}  // namespace
}  // namespace creatortest

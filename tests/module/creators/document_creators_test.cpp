// Document, external-reference and group creators, written into models of each protocol and
// read back from the file.
#include "CreatorTestSupport.h"
#include "QORStepDocumentCreators.h"
#include "QORStepShapeCreators.h"

namespace creatortest {
namespace {

using DocumentCreators = CreatorTest;

TEST_F(DocumentCreators, DocumentsAndTheirTypesInEveryProtocol) {
  for (const char* protocol : kProtocols) {
    SCOPED_TRACE(protocol);
    DXSdaiModel*& m = Open(protocol);
    DXSdaiAppInstance* type = CreateSdaiDocumentType(m, "configuration controlled document");
    DXSdaiAppInstance* described = CreateSdaiDocument(m, "D1", "drawing", "of the bracket", type);
    // CONFIG_CONTROL_DESIGN makes DESCRIPTION mandatory: a document without one is written
    // into the other schemas only.
    DXSdaiAppInstance* undescribed = IsAP203(protocol) ? nullptr : CreateSdaiDocument(m, "D2", "notes", "", type);
    const stepcheck::File file = Write(protocol);
    EXPECT_EQ(Written(file, type), "DOCUMENT_TYPE('configuration controlled document')");
    EXPECT_EQ(Written(file, described), "DOCUMENT('D1','drawing','of the bracket'," + Ref(type) + ")");
    if (undescribed) {
      EXPECT_EQ(Written(file, undescribed), "DOCUMENT('D2','notes',$," + Ref(type) + ")");
    }
  }
}

TEST_F(DocumentCreators, DocumentFilesAndExternalReferences) {
  for (const char* protocol : kProtocols) {
    SCOPED_TRACE(protocol);
    DXSdaiModel*& m = Open(protocol);
    ProductStructure p = MakeProduct(m, "P");
    const std::uint32_t before = m->GetInstanceCount();
    DXSdaiAppInstance* file1 = CreateSdaiDocumentFile(m, "F1", "part.stp", "");
    DXSdaiAppInstance* file2 = CreateSdaiDocumentFile(m, "F2", "asm.stp", "assembly");
    DXSdaiAppInstance* representationType = CreateSdaiDocumentRepresentationType(m, "digital", file1);
    DXSdaiAppInstance* equivalence = CreateSdaiDocumentProductEquivalence(m, "equivalence", "", file1, p.product);
    DXSdaiAppInstance* equivalent = CreateSdaiDocumentProductEquivalent(m, "equivalence", "", file2, p.formation);
    DXSdaiAppInstance* source = CreateSdaiExternalSource(m, "part.stp");
    DXSdaiAppInstance* reference = CreateSdaiAppliedDocumentReference(m, file1, "source text", p.definition);
    DXSdaiAppInstance* identification = CreateSdaiAppliedExternalIdentificationAssignment(m, source, file1, "");
    if (IsAP203(protocol)) {
      // None of these entities is in CONFIG_CONTROL_DESIGN, nor any subordinate one made.
      for (DXSdaiAppInstance* i :
           {file1, file2, representationType, equivalence, equivalent, source, reference, identification})
        EXPECT_EQ(i, nullptr);
      EXPECT_EQ(m->GetInstanceCount(), before);
      continue;
    }
    const stepcheck::File file = Write(protocol);
    // Every string of a document file is written, and each file gets its own "geometry" type,
    // made right after it; the characterized object's name is empty.
    for (DXSdaiAppInstance* f : {file1, file2}) {
      const std::string kind = "#" + std::to_string(f->GetInstanceId() + 1);
      const std::string strings = f == file1 ? "'F1','part.stp',''" : "'F2','asm.stp','assembly'";
      EXPECT_EQ(Written(file, f), "DOCUMENT_FILE(" + strings + "," + kind + ",'',$)");
      EXPECT_EQ(Render(file.Get(f->GetInstanceId() + 1)), "DOCUMENT_TYPE('geometry')");
    }
    EXPECT_EQ(Written(file, representationType), "DOCUMENT_REPRESENTATION_TYPE('digital'," + Ref(file1) + ")");
    // The two equivalence creators differ in an empty description only.
    EXPECT_EQ(Written(file, equivalence),
              "DOCUMENT_PRODUCT_EQUIVALENCE('equivalence',$," + Ref(file1) + "," + Ref(p.product) + ")");
    EXPECT_EQ(Written(file, equivalent),
              "DOCUMENT_PRODUCT_EQUIVALENCE('equivalence',''," + Ref(file2) + "," + Ref(p.formation) + ")");
    EXPECT_EQ(Written(file, source), "EXTERNAL_SOURCE(IDENTIFIER('part.stp'))");
    EXPECT_EQ(Written(file, reference),
              "APPLIED_DOCUMENT_REFERENCE(" + Ref(file1) + ",'source text',(" + Ref(p.definition) + "))");
    // An empty identifier is still written; the role is made after the assignment.
    const std::string role = "#" + std::to_string(identification->GetInstanceId() + 1);
    EXPECT_EQ(Written(file, identification), "APPLIED_EXTERNAL_IDENTIFICATION_ASSIGNMENT(''," + role + "," +
                                                 Ref(source) + ",(" + Ref(file1) + "))");
    EXPECT_EQ(Render(file.Get(identification->GetInstanceId() + 1)),
              "IDENTIFICATION_ROLE('external document id and location',$)");
  }
}

TEST_F(DocumentCreators, GroupAssignmentHandsBackItsItems) {
  for (const char* protocol : kProtocols) {
    SCOPED_TRACE(protocol);
    DXSdaiModel*& m = Open(protocol);
    ProductStructure p = MakeProduct(m, "P");
    DXSdaiAppInstance* shape = CreateSdaiProductDefinitionShape(m, "shape", "", p.definition);
    DXSdaiAppInstance* hole = CreateSdaiShapeAspect(m, "hole", "", shape, 1);
    DXSdaiAppInstance* slot = CreateSdaiShapeAspect(m, "slot", "", shape, 1);
    const std::uint32_t before = m->GetInstanceCount();
    DXSdaiAppInstance* group = CreateSdaiGroup(m, "features", "drilled");
    DXSdaiAggrInstance* items = CreateSdaiAppliedGroupAssignment(m, "Layer 1", "");
    if (IsAP203(protocol)) {
      EXPECT_EQ(group, nullptr);
      EXPECT_EQ(items, nullptr);
      EXPECT_EQ(m->GetInstanceCount(), before);
      continue;
    }
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->GetMemberCount(), 0);
    items->AddMember(hole);
    items->AddMember(slot);
    const stepcheck::File file = Write(protocol);
    EXPECT_EQ(Written(file, group), "GROUP('features','drilled')");
    const auto assignments = file.ByEntity("APPLIED_GROUP_ASSIGNMENT");
    ASSERT_EQ(assignments.size(), 1u);
    // The group of the assignment is made after it.
    const std::uint64_t assignment = assignments[0]->id;
    EXPECT_EQ(Render(*assignments[0]), "APPLIED_GROUP_ASSIGNMENT(#" + std::to_string(assignment + 1) + ",(" +
                                           Ref(hole) + "," + Ref(slot) + "))");
    EXPECT_EQ(Render(file.Get(assignment + 1)), "GROUP('Layer 1','')");
  }
}

}  // namespace
}  // namespace creatortest

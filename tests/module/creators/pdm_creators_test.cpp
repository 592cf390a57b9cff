// Person, organisation, approval, date, time and role creators, written into models of each
// protocol and read back from the file.
#include "CreatorTestSupport.h"
#include "QORStepPDMCreators.h"

namespace creatortest {
namespace {

using PDMCreators = CreatorTest;

// Builds one approval, one owner and one date per protocol, then compares the written text entity
// by entity. The creators' argument order often differs from the attribute order in the file, so
// the literals below pin the mapping: a level of "level 1" passed before the status comes out
// after it, as APPROVAL(status,'level 1').
TEST_F(PDMCreators, OwnerApprovalAndDateAsWrittenInEveryProtocol) {
  for (const char* protocol : kProtocols) {
    SCOPED_TRACE(protocol);
    DXSdaiModel*& m = Open(protocol);
    ProductStructure p = MakeProduct(m, "P");
    DXSdaiAppInstance* organization = CreateSdaiOrganization(m, "ORG", "Tervalon", "design office");
    // An empty first name and a blank one are different input: "" leaves the attribute unset and
    // is written as $, while " " is kept and written as ' '. Both persons are needed to tell the
    // two cases apart.
    DXSdaiAppInstance* noFirstName = CreateSdaiPerson(m, "jdoe", "Doe", "");
    DXSdaiAppInstance* blankFirstName = CreateSdaiPerson(m, "rroe", "Roe", " ");
    DXSdaiAppInstance* owner = CreateSdaiPersonAndOrganization(m, noFirstName, organization);
    DXSdaiAppInstance* role = CreateSdaiPersonAndOrganizationRole(m, "creator");
    DXSdaiAppInstance* status = CreateSdaiApprovalStatus(m, "approved");
    DXSdaiAppInstance* approval = CreateSdaiApproval(m, "level 1", status);
    // The day is the first integer.
    DXSdaiAppInstance* date = CreateSdaiCalendarDate(m, 31, 12, 2008);
    // Zero minutes are not written as 0: the offset of one hour comes out as (1,$,.AHEAD.).
    DXSdaiAppInstance* zone = CreateSdaiCoordinateUniversalTimeOffset(m, 1, 0);
    // 30.25 has an exact binary form, so the text read back can be compared literally with no
    // rounding tolerance.
    DXSdaiAppInstance* time = CreateSdaiLocalTime(m, 10, 20, 30.25, zone);
    DXSdaiAppInstance* dateAndTime = CreateSdaiDateAndTime(m, date, time);
    DXSdaiAppInstance* dateRole = CreateSdaiDateTimeRole(m, "creation date");

    // The assignments hand their ITEMS back; CONFIG_CONTROL_DESIGN has its own assignment
    // entities instead, and there the out-aggregates stay as they were.
    DXSdaiAggrInstance *ownerItems = nullptr, *approvalItems = nullptr, *dateItems = nullptr;
    // The item aggregates start as null, so a creator that makes no entity can be recognised by a
    // pointer that is still null afterwards.
    DXSdaiAppInstance* ownerAssignment = CreateSdaiAppliedPersonAndOrganizationAssignment(m, owner, role, ownerItems);
    DXSdaiAppInstance* approvalAssignment = CreateSdaiAppliedApprovalAssignment(m, approval, approvalItems);
    DXSdaiAppInstance* dateAssignment = CreateSdaiAppliedDateAndTimeAssignment(m, dateAndTime, dateRole, dateItems);
    if (IsAP203(protocol)) {
      EXPECT_EQ(ownerAssignment, nullptr);
      EXPECT_EQ(approvalAssignment, nullptr);
      EXPECT_EQ(dateAssignment, nullptr);
      EXPECT_EQ(ownerItems, nullptr);
      EXPECT_EQ(approvalItems, nullptr);
      EXPECT_EQ(dateItems, nullptr);
    } else {
      for (DXSdaiAggrInstance* items : {ownerItems, approvalItems, dateItems}) {
        // The fatal assertion has to come first, because the next lines dereference the aggregate.
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(items->GetMemberCount(), 0);
        // Members added after the creator has returned still reach the assignment, since the
        // aggregate handed back is its own ITEMS. The definition goes in before the formation, and
        // the expected list further down relies on that order.
        items->AddMember(p.definition);
        items->AddMember(p.formation);
      }
    }

    const stepcheck::File file = Write(protocol);
    EXPECT_EQ(Written(file, organization), "ORGANIZATION('ORG','Tervalon','design office')");
    EXPECT_EQ(Written(file, noFirstName), "PERSON('jdoe','Doe',$,$,$,$)");
    EXPECT_EQ(Written(file, blankFirstName), "PERSON('rroe','Roe',' ',$,$,$)");
    EXPECT_EQ(Written(file, owner), "PERSON_AND_ORGANIZATION(" + Ref(noFirstName) + "," + Ref(organization) + ")");
    EXPECT_EQ(Written(file, role), "PERSON_AND_ORGANIZATION_ROLE('creator')");
    EXPECT_EQ(Written(file, status), "APPROVAL_STATUS('approved')");
    EXPECT_EQ(Written(file, approval), "APPROVAL(" + Ref(status) + ",'level 1')");
    // The creator takes day, month, year, while the entity lists year, day, month: 31, 12, 2008
    // becomes (2008,31,12).
    EXPECT_EQ(Written(file, date), "CALENDAR_DATE(2008,31,12)");
    EXPECT_EQ(Written(file, zone), "COORDINATED_UNIVERSAL_TIME_OFFSET(1,$,.AHEAD.)");
    // The fraction of the second is kept.
    EXPECT_EQ(Written(file, time), "LOCAL_TIME(10,20,30.25," + Ref(zone) + ")");
    EXPECT_EQ(Written(file, dateAndTime), "DATE_AND_TIME(" + Ref(date) + "," + Ref(time) + ")");
    EXPECT_EQ(Written(file, dateRole), "DATE_TIME_ROLE('creation date')");
    // With CONFIG_CONTROL_DESIGN the three assignments are null, so there is no instance whose
    // text could be looked up.
    if (IsAP203(protocol)) continue;
    const std::string items = "(" + Ref(p.definition) + "," + Ref(p.formation) + ")";
    EXPECT_EQ(Written(file, ownerAssignment),
              "APPLIED_PERSON_AND_ORGANIZATION_ASSIGNMENT(" + Ref(owner) + "," + Ref(role) + "," + items + ")");
    EXPECT_EQ(Written(file, approvalAssignment), "APPLIED_APPROVAL_ASSIGNMENT(" + Ref(approval) + "," + items + ")");
    EXPECT_EQ(Written(file, dateAssignment),
              "APPLIED_DATE_AND_TIME_ASSIGNMENT(" + Ref(dateAndTime) + "," + Ref(dateRole) + "," + items + ")");
  }
}

// Hours and minutes go in signed and come out as magnitudes plus a sense. A negative hour decides
// the sense whatever the sign of the minutes, so (-5, 30) and (-5, -30) both give 5,30,.BEHIND.;
// with zero hours the minutes decide, so (0, -30) gives 0,30,.BEHIND. as well.
TEST_F(PDMCreators, UtcOffsetIsAMagnitudeWithItsSense) {
  struct Row {
    int hours, minutes;
    // The three attributes as they stand between the parentheses: hour, minute, sense.
    const char* written;
  };
  const Row rows[] = {
      {2, 0, "2,$,.AHEAD."},      // no minutes: MINUTE_OFFSET stays unset
      {5, 45, "5,45,.AHEAD."},    //
      {0, 0, "0,$,.AHEAD."},      // Greenwich itself
      {-5, 30, "5,30,.BEHIND."},  // west of Greenwich: magnitudes, sense behind
      {-5, -30, "5,30,.BEHIND."},
      {-8, 0, "8,$,.BEHIND."},
      {0, -30, "0,30,.BEHIND."},  // west by minutes alone
  };
  for (const char* protocol : kProtocols) {
    SCOPED_TRACE(protocol);
    DXSdaiModel*& m = Open(protocol);
    std::vector<DXSdaiAppInstance*> zones;
    // One zone per row, in row order, so that the same index finds the input and its instance
    // after the single write.
    for (const Row& r : rows) zones.push_back(CreateSdaiCoordinateUniversalTimeOffset(m, r.hours, r.minutes));
    const stepcheck::File file = Write(protocol);
    for (std::size_t i = 0; i < std::size(rows); ++i)
      EXPECT_EQ(Written(file, zones[i]), std::string("COORDINATED_UNIVERSAL_TIME_OFFSET(") + rows[i].written + ")")
          << rows[i].hours << " h " << rows[i].minutes << " min";
  }
}

TEST_F(PDMCreators, ObjectRolesAndRoleAssociations) {
  for (const char* protocol : kProtocols) {
    SCOPED_TRACE(protocol);
    DXSdaiModel*& m = Open(protocol);
    ProductStructure p = MakeProduct(m, "P");
    DXSdaiAppInstance* approval = CreateSdaiApproval(m, "level 1", CreateSdaiApprovalStatus(m, "approved"));
    // Stays null with CONFIG_CONTROL_DESIGN, as does the assignment, so the association creators
    // below are then called with a null assignment.
    DXSdaiAggrInstance* items = nullptr;
    DXSdaiAppInstance* assignment = CreateSdaiAppliedApprovalAssignment(m, approval, items);
    // Counted after the approval has been set up, so that a difference can come only from the role
    // and association creators.
    const std::uint32_t before = m->GetInstanceCount();
    // The description is not written.
    DXSdaiAppInstance* role = CreateSdaiObjectRole(m, "owner", "not written");
    DXSdaiAppInstance* association = CreateSdaiRoleAssociation(m, role, assignment);
    // Without a role argument the creator makes the role itself. Calling it twice for the same
    // assignment shows that the role is not reused.
    DXSdaiAppInstance* first = CreateSdaiRoleAssociation(m, assignment);
    DXSdaiAppInstance* second = CreateSdaiRoleAssociation(m, assignment);
    if (IsAP203(protocol)) {
      EXPECT_EQ(role, nullptr);
      EXPECT_EQ(association, nullptr);
      EXPECT_EQ(first, nullptr);
      EXPECT_EQ(m->GetInstanceCount(), before);
      continue;
    }
    // Must stay behind the early exit above, where this pointer is still null.
    items->AddMember(p.definition);
    const stepcheck::File file = Write(protocol);
    EXPECT_EQ(Written(file, role), "OBJECT_ROLE('owner',$)");
    EXPECT_EQ(Written(file, association), "ROLE_ASSOCIATION(" + Ref(role) + "," + Ref(assignment) + ")");
    // Each call makes its own "mandatory" role, right after the association.
    for (DXSdaiAppInstance* a : {first, second}) {
      // The call returns the association alone, so its role is found by number: if the association
      // is #12, its role is expected at #13. Creating the two in another order would break this
      // lookup.
      const std::string mandatory = "#" + std::to_string(a->GetInstanceId() + 1);
      EXPECT_EQ(Written(file, a), "ROLE_ASSOCIATION(" + mandatory + "," + Ref(assignment) + ")");
      EXPECT_EQ(Render(file.Get(a->GetInstanceId() + 1)), "OBJECT_ROLE('mandatory',$)");
    }
    // One "owner" role made explicitly plus one "mandatory" role from each of the two short calls.
    EXPECT_EQ(file.ByEntity("OBJECT_ROLE").size(), 3u);
  }
}

}  // namespace
}  // namespace creatortest

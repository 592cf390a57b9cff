/*
 * Builds product-data-management entities one at a time: a QORSdaiCreatorHelper is opened on the
 * model with an entity name, its chained setters fill the attributes, and Instance() gives the
 * pointer to return. No state is kept here between calls, so the caller links the entities by
 * passing earlier results into later calls. That fixes a bottom-up order: person and organization
 * before their pair, status before approval, zone before local time, date and time before their
 * combination, and role before assignment.
 */
#include "QORStepPDMCreators.h"

#include <cstdlib>

#include "QORSdaiCreatorHelper.h"

DXSdaiAppInstance* CreateSdaiOrganization(DXSdaiModel*& model, const QORUnicodeString& id,
                                          const QORUnicodeString& name, const QORUnicodeString& description) {
  // All three texts go through String, so an empty one is still handed to the helper, unlike the
  // first name of a person.
  return QORSdaiCreatorHelper(model, "ORGANIZATION")
      .String("ID", id)
      .String("NAME", name)
      .String("DESCRIPTION", description)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiPerson(DXSdaiModel*& model, const QORUnicodeString& id, const QORUnicodeString& lastName,
                                    const QORUnicodeString& firstName) {
  // Only the first name is optional here; an empty id or last name is still passed on.
  return QORSdaiCreatorHelper(model, "PERSON")
      .String("ID", id)
      .String("LAST_NAME", lastName)
      .StringIfNotEmpty("FIRST_NAME", firstName)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiPersonAndOrganization(DXSdaiModel*& model, DXSdaiAppInstance* const& person,
                                                   DXSdaiAppInstance* const& organization) {
  return QORSdaiCreatorHelper(model, "PERSON_AND_ORGANIZATION")
      .Entity("THE_PERSON", person)
      .Entity("THE_ORGANIZATION", organization)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiPersonAndOrganizationRole(DXSdaiModel*& model, const QORUnicodeString& name) {
  return QORSdaiCreatorHelper(model, "PERSON_AND_ORGANIZATION_ROLE").String("NAME", name).Instance();
}

DXSdaiAppInstance* CreateSdaiAppliedPersonAndOrganizationAssignment(DXSdaiModel*& model,
                                                                    DXSdaiAppInstance* const& personAndOrganization,
                                                                    DXSdaiAppInstance* const& role,
                                                                    DXSdaiAggrInstance*& items) {
  // ITEMS is an output: the helper sets the caller's pointer through the reference, so the caller
  // needs a variable for it and must not expect a list passed in to be written.
  return QORSdaiCreatorHelper(model, "APPLIED_PERSON_AND_ORGANIZATION_ASSIGNMENT")
      .Entity("ASSIGNED_PERSON_AND_ORGANIZATION", personAndOrganization)
      .Entity("ROLE", role)
      .Aggregate("ITEMS", items)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiApprovalStatus(DXSdaiModel*& model, const QORUnicodeString& name) {
  return QORSdaiCreatorHelper(model, "APPROVAL_STATUS").String("NAME", name).Instance();
}

DXSdaiAppInstance* CreateSdaiApproval(DXSdaiModel*& model, const QORUnicodeString& level,
                                      DXSdaiAppInstance* const& status) {
  // The level is plain text, while the status is an entity that has to be created first, with
  // CreateSdaiApprovalStatus.
  return QORSdaiCreatorHelper(model, "APPROVAL").String("LEVEL", level).Entity("STATUS", status).Instance();
}

DXSdaiAppInstance* CreateSdaiAppliedApprovalAssignment(DXSdaiModel*& model, DXSdaiAppInstance* const& approval,
                                                       DXSdaiAggrInstance*& items) {
  // Unlike the person and date assignments, this one takes no role; ITEMS comes back in the same
  // way.
  return QORSdaiCreatorHelper(model, "APPLIED_APPROVAL_ASSIGNMENT")
      .Entity("ASSIGNED_APPROVAL", approval)
      .Aggregate("ITEMS", items)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiCalendarDate(DXSdaiModel*& model, int day, int month, int year) {
  // Day, month and year are all ints, so swapped arguments compile without complaint and end up in
  // the wrong components.
  return QORSdaiCreatorHelper(model, "CALENDAR_DATE")
      .Integer("DAY_COMPONENT", day)
      .Integer("MONTH_COMPONENT", month)
      .Integer("YEAR_COMPONENT", year)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiCoordinateUniversalTimeOffset(DXSdaiModel*& model, int hourOffset, int minuteOffset) {
  // The schema keeps the side of Greenwich in SENSE; the offsets themselves are magnitudes.
  const bool west = hourOffset < 0 || (hourOffset == 0 && minuteOffset < 0);
  // The helper is a named variable, not a single chain, because the minutes are set conditionally.
  QORSdaiCreatorHelper offset(model, "COORDINATED_UNIVERSAL_TIME_OFFSET");
  offset.Integer("HOUR_OFFSET", std::abs(hourOffset));
  // The sign of the minutes counts only when the hours are zero: 0 and -30 give 0, 30, BEHIND,
  // while -5 gives 5, 30, BEHIND with either 30 or -30. Zero for both gives AHEAD with no minutes.
  if (minuteOffset != 0) offset.Integer("MINUTE_OFFSET", std::abs(minuteOffset));
  return offset.Enum("SENSE", west ? "BEHIND" : "AHEAD").Instance();
}

DXSdaiAppInstance* CreateSdaiLocalTime(DXSdaiModel*& model, int hour, int minute, double second,
                                       DXSdaiAppInstance* const& zone) {
  // The seconds are a real, so fractions can be passed. The zone is an entity made beforehand, as
  // by CreateSdaiCoordinateUniversalTimeOffset.
  return QORSdaiCreatorHelper(model, "LOCAL_TIME")
      .Integer("HOUR_COMPONENT", hour)
      .Integer("MINUTE_COMPONENT", minute)
      .Real("SECOND_COMPONENT", second)
      .Entity("ZONE", zone)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiDateAndTime(DXSdaiModel*& model, DXSdaiAppInstance* const& date,
                                         DXSdaiAppInstance* const& time) {
  return QORSdaiCreatorHelper(model, "DATE_AND_TIME")
      .Entity("DATE_COMPONENT", date)
      .Entity("TIME_COMPONENT", time)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiDateTimeRole(DXSdaiModel*& model, const QORUnicodeString& name) {
  return QORSdaiCreatorHelper(model, "DATE_TIME_ROLE").String("NAME", name).Instance();
}

DXSdaiAppInstance* CreateSdaiAppliedDateAndTimeAssignment(DXSdaiModel*& model, DXSdaiAppInstance* const& dateAndTime,
                                                          DXSdaiAppInstance* const& role,
                                                          DXSdaiAggrInstance*& items) {
  return QORSdaiCreatorHelper(model, "APPLIED_DATE_AND_TIME_ASSIGNMENT")
      .Entity("ASSIGNED_DATE_AND_TIME", dateAndTime)
      .Entity("ROLE", role)
      .Aggregate("ITEMS", items)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiObjectRole(DXSdaiModel*& model, const QORUnicodeString& name,
                                        const QORUnicodeString& /*description*/) {
  return QORSdaiCreatorHelper(model, "OBJECT_ROLE").String("NAME", name).Instance();
}

DXSdaiAppInstance* CreateSdaiRoleAssociation(DXSdaiModel*& model, DXSdaiAppInstance* const& role,
                                             DXSdaiAppInstance* const& item) {
  // ITEM_WITH_ROLE is a select type in the schema, able to refer to several kinds of entity, so it
  // is set with Select where ROLE uses Entity.
  return QORSdaiCreatorHelper(model, "ROLE_ASSOCIATION")
      .Entity("ROLE", role)
      .Select("ITEM_WITH_ROLE", item)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiRoleAssociation(DXSdaiModel*& model, DXSdaiAppInstance* const& item) {
  QORSdaiCreatorHelper association(model, "ROLE_ASSOCIATION");
  // Tested before the role is made: otherwise a schema without ROLE_ASSOCIATION could leave an
  // OBJECT_ROLE in the model that nothing refers to.
  if (!association) return nullptr;
  return association.Entity("ROLE", CreateSdaiObjectRole(model, "mandatory", ""))
      .Select("ITEM_WITH_ROLE", item)
      .Instance();
}

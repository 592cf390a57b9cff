#pragma once
// Creators of the product-data-management entities (ISO 10303-41): persons and organisations
// with their roles and assignments, approvals, calendar dates, local times with their offset
// from UTC, dates with times and their roles and assignments, and object roles. Part of the
// library's programming interface.
//
// Each call creates new instances (roles, statuses and dates are never shared) and returns the
// main one, or null when the model's schema lacks the entity. The assignment creators hand the
// empty ITEMS aggregate back; the caller appends the items the assignment applies to.
#include "QORHResult.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiAggrInstance;

QOR_EXPORT DXSdaiAppInstance* CreateSdaiOrganization(DXSdaiModel*& model, const QORUnicodeString& id,
                                                     const QORUnicodeString& name,
                                                     const QORUnicodeString& description);

// FIRST_NAME stays unset when `firstName` is empty.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiPerson(DXSdaiModel*& model, const QORUnicodeString& id,
                                               const QORUnicodeString& lastName, const QORUnicodeString& firstName);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiPersonAndOrganization(DXSdaiModel*& model, DXSdaiAppInstance* const& person,
                                                              DXSdaiAppInstance* const& organization);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiPersonAndOrganizationRole(DXSdaiModel*& model, const QORUnicodeString& name);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiAppliedPersonAndOrganizationAssignment(
    DXSdaiModel*& model, DXSdaiAppInstance* const& personAndOrganization, DXSdaiAppInstance* const& role,
    DXSdaiAggrInstance*& items);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiApprovalStatus(DXSdaiModel*& model, const QORUnicodeString& name);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiApproval(DXSdaiModel*& model, const QORUnicodeString& level,
                                                 DXSdaiAppInstance* const& status);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiAppliedApprovalAssignment(DXSdaiModel*& model,
                                                                  DXSdaiAppInstance* const& approval,
                                                                  DXSdaiAggrInstance*& items);

// The values are written as given, without a range test.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiCalendarDate(DXSdaiModel*& model, int day, int month, int year);

// The offset of a time zone from UTC. HOUR_OFFSET and MINUTE_OFFSET hold magnitudes and SENSE
// tells the side: an offset west of Greenwich (a negative hour offset, or no hours and negative
// minutes), such as -5 hours 30 minutes, is written 5, 30, .BEHIND.; any other as .AHEAD..
// MINUTE_OFFSET stays unset when there are no minutes.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiCoordinateUniversalTimeOffset(DXSdaiModel*& model, int hourOffset,
                                                                      int minuteOffset);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiLocalTime(DXSdaiModel*& model, int hour, int minute, double second,
                                                  DXSdaiAppInstance* const& zone);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiDateAndTime(DXSdaiModel*& model, DXSdaiAppInstance* const& date,
                                                    DXSdaiAppInstance* const& time);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiDateTimeRole(DXSdaiModel*& model, const QORUnicodeString& name);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiAppliedDateAndTimeAssignment(DXSdaiModel*& model,
                                                                     DXSdaiAppInstance* const& dateAndTime,
                                                                     DXSdaiAppInstance* const& role,
                                                                     DXSdaiAggrInstance*& items);

// `description` is not written: DESCRIPTION stays unset.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiObjectRole(DXSdaiModel*& model, const QORUnicodeString& name,
                                                   const QORUnicodeString& description);

QOR_EXPORT DXSdaiAppInstance* CreateSdaiRoleAssociation(DXSdaiModel*& model, DXSdaiAppInstance* const& role,
                                                        DXSdaiAppInstance* const& item);
// With a new OBJECT_ROLE "mandatory" of its own, made after the association.
QOR_EXPORT DXSdaiAppInstance* CreateSdaiRoleAssociation(DXSdaiModel*& model, DXSdaiAppInstance* const& item);

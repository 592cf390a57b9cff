#pragma once
// The group registry of an export: one APPLIED_GROUP_ASSIGNMENT (with its GROUP) per group
// name and model, numbered from 1 in order of first use. Absent outside an export.
#include "DXSdai.h"
#include "QORListValQORUnicodeString.h"
#include "QORUnicodeString.h"

class QOR_EXPORT QORStepGroups {
 public:
  static void InitExport();
  static void CloseExport();
  // The position of the group of that name in that model, registering it (and writing its
  // assignment) on first use; 0 outside an export or for a null model.
  static int RangeOfGroup(DXSdaiModel*& model, QORUnicodeString& name);
  // Appends a non-null item to the ITEMS of the group at `range` (1 to the number of groups).
  static void ExportGroups(DXSdaiAppInstance*& item, int range);
  // The item goes to each group of the list, in order (twice to a name given twice).
  static void ExportGroups(DXSdaiModel*& model, DXSdaiAppInstance*& item, QORListValQORUnicodeString*& names);

  static int GetGroupCount();
  // Entries of the ITEMS array: 2 at the start, doubled whenever it is full.
  static int GetCapacity();
  // Groups registered in that model are dropped; the others keep their order and are
  // numbered anew.
  static void ForgetModel(DXSdaiModel* model);

 private:
  struct Entry {
    DXSdaiModel* model;
    DXSdaiAggrInstance* items;
  };
  static QORListValQORUnicodeString* names_;
  static Entry* entries_;
  static int capacity_;
};

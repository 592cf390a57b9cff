#pragma once
// The bridge between XML elements that name geometry of a part's Part 21 file and the entity
// numbers that geometry gets when that file is written. During the walk the XML output document
// records, per product instance, the geometry identifiers its kinematic pairs refer to, the
// instances of each part and the numeric identifier of each part; a writer puts the element that
// refers to a geometry into the slot the mapping holds for it. Around the write of a part's
// geometry file the mapping registers the part's identifiers with the host's applicative data
// mapping, and afterwards appends the entity numbers written for them to the "id" of the slot
// elements.
//
// A process-wide singleton (CreateInstance, GetInstance, DeleteInstance) used on the export's
// thread only. Its records belong to one XML document: the document that made them deletes them
// when it ends (SetOwner, DeleteInstanceOf), and a new document's import starts without them.
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "QORBaseUnknown.h"
#include "QORListVal.h"
#include "QORStepXMLNode.h"
#include "QORStepXMLWriterService.h"
#include "QORUnicodeString.h"
#include "QORVar.h"

class QOR_EXPORT QORStepXMLGeomDataMapping : public QORBaseUnknown {
 public:
  using Identifiers = QORListVal<int>;

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;

  QORStepXMLGeomDataMapping(const QORStepXMLGeomDataMapping&) = delete;
  QORStepXMLGeomDataMapping& operator=(const QORStepXMLGeomDataMapping&) = delete;

  // The singleton, made on first call (empty records).
  static QORStepXMLGeomDataMapping* CreateInstance();
  // The singleton; null before CreateInstance.
  static QORStepXMLGeomDataMapping* GetInstance();
  // Destroys the singleton with its records and slots.
  static void DeleteInstance();
  // Destroys the singleton when `owner` made its records (SetOwner); a mapping of another
  // document stays.
  static void DeleteInstanceOf(const void* owner);
  void SetOwner(const void* owner) { _Owner = owner; }
  const void* Owner() const { return _Owner; }

  // Part identifier -> part key; a recorded identifier keeps its first key. S_OK.
  HRESULT InsertEquivalentIDPart(int partId, const QORUnicodeString& partKey);
  // Records the instance and, in one new slot, each identifier it does not have yet (those it
  // has keep their slot). E_FAIL for a null list; S_OK (an empty list records the instance only).
  HRESULT InsertGeomInstancePair(const Identifiers* identifiers, const QORUnicodeString& instanceKey);
  // Appends the instance to the part's instances when the instance has geometry recorded; S_OK.
  HRESULT InsertInstancePartPair(const QORUnicodeString& instanceKey, const QORUnicodeString& partKey);
  // The slot of the instance's geometry identifier; E_FAIL, `slot` untouched, when not recorded.
  HRESULT LocateCurveOrSurface(const QORUnicodeString& instanceKey, int identifier, QORStepXMLNode*& slot);

  // Before the part's geometry file is written: registers with the applicative data mapping the
  // identifiers of the part's instances and of the instances not yet met as an instance of any
  // part (the walk meets an instance after its part's file is written). E_FAIL when the part is
  // unknown or nothing was registered; else the last registration's result.
  HRESULT TriggerQORDXApplicativeDataMappingByIDPart(int partId);
  // After the file is written: for each identifier registered by the trigger, the first entity
  // number the file's write recorded for it is appended to the "id" of its slot element (several
  // identifiers of one slot in ascending order, separated by a space); a slot still empty gets
  // it once filled (ApplyPendingNumbers). E_FAIL without applicative data mapping, for an unknown
  // part, or when no number was located; S_OK otherwise.
  HRESULT UpdateAfterQORDXApplicativeDataMappingFill(int partId);
  // Appends the numbers located for slots that were empty then and are filled now. S_OK.
  HRESULT ApplyPendingNumbers();

 protected:
  ~QORStepXMLGeomDataMapping() override = default;

 private:
  QORStepXMLGeomDataMapping();
  // The instances of the part whose file the identifier stands for (with the instances of no part
  // yet); false when the part is unknown.
  bool InstancesOfPart(int partId, std::vector<QORUnicodeString>& instances) const;

  // Instance key -> geometry identifier -> slot.
  std::map<QORUnicodeString, std::map<int, QORStepXMLNode*>> _InstanceGeometry;
  std::map<QORUnicodeString, std::vector<QORUnicodeString>> _PartInstances;
  std::map<QORUnicodeString, QORUnicodeString> _PartOfInstance;
  std::map<int, QORUnicodeString> _PartKeys;
  // The slots, at stable addresses for the writers that fill them.
  std::list<QORStepXMLNode> _Slots;
  // How many numbers the applicative data mapping held for an identifier when the file that
  // records it was triggered: the numbers before are those of files written earlier (of this or
  // an earlier export).
  std::map<int, int> _NumbersBefore;
  // Located numbers whose slot was still empty.
  struct Pending {
    QORStepXMLNode* slot;
    int number;
  };
  std::vector<Pending> _Pending;
  QORVar<QORStepXMLWriterService> _Service;
  const void* _Owner = nullptr;
};

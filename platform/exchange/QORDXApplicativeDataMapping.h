#pragma once
// The host's process-wide applicative data mapping: a singleton created and deleted explicitly
// (CreateInstance, GetInstance, DeleteInstance) and used on the export's thread only.
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "QORIExchange.h"

// Applicative data: for geometry identifiers registered before a file is written, the entity
// numbers the writer records for them.
class QOR_EXPORT QORDXApplicativeDataMapping {
 public:
  using Numbers = QORListVal<int>;

  static QORDXApplicativeDataMapping* CreateInstance();
  static QORDXApplicativeDataMapping* GetInstance();
  static void DeleteInstance();

  // Registers `identifier`, and appends the numbers of the lists given (either may be null).
  HRESULT StoreInputID(std::int64_t identifier, const Numbers* numbers, const Numbers* second);
  // For a registered identifier, S_OK and its recorded numbers copied into the lists given
  // (either may be null); E_FAIL, lists untouched, for an identifier never registered.
  HRESULT LocateInputID(std::int64_t identifier, Numbers* numbers, Numbers* second) const;

  // Neutral fibres: the modeller identifiers of the wires that are the neutral fibres of
  // composite plies. Locate answers S_OK for a registered identifier, E_FAIL otherwise; the
  // mapping is available (S_OK) once one was registered.
  HRESULT StoreNeutralFiberID(std::int64_t identifier);
  HRESULT IsNeutralFiberMappingAvailable() const { return _NeutralFibers.empty() ? E_FAIL : S_OK; }
  HRESULT LocateNeutralFiberID(std::int64_t identifier) const {
    return _NeutralFibers.contains(identifier) ? S_OK : E_FAIL;
  }

  // Whether the whole identifier table is wanted, not only the identifiers asked for.
  HRESULT SetCompleteTable(bool complete);
  bool IsCompleteTable() const { return _Complete; }

 private:
  QORDXApplicativeDataMapping() = default;

  std::map<std::int64_t, std::pair<Numbers, Numbers>> _Entries;
  std::set<std::int64_t> _NeutralFibers;
  bool _Complete = false;
};

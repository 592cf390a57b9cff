#pragma once
// The SDAI run-time: session, repositories, models, entity instances and aggregates.
//
// A model owns everything created in it. Instances and aggregates live in the model's own
// arenas and are handed out as plain pointers that stay valid until the model is deleted;
// deleting the model frees all of it in one step. Every put is checked against the dictionary:
// a value the attribute cannot hold raises the error event and leaves the instance unchanged.
// Not thread-safe: one thread uses a model at a time (exports run one after the other).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DXSdaiDefinitions.h"
#include "DXSdaiValues.h"

namespace sdai::rt {
struct ModelData;
struct Access;
}  // namespace sdai::rt

class DXSdaiRepo;
class DXSdaiVolatileModelRepo;
class DXSdaiIterInstance;

class QOR_EXPORT DXSdaiErrorEvent {
 public:
  // Error identifiers (those of ISO 10303-22 where one fits).
  enum : int {
    sdaiNO_ERR = 0,
    sdaiMO_NEXS = 150,  // no model
    sdaiSD_NDEF = 220,  // no dictionary for the schema
    sdaiED_NDEF = 230,  // no entity definition
    sdaiED_NVLD = 250,  // entity definition not valid here (abstract, other schema)
    sdaiAT_NVLD = 280,  // attribute not valid here (derived)
    sdaiAT_NDEF = 290,  // no attribute definition
    sdaiEI_NVLD = 340,  // instance not valid here (other model, wrong entity type)
    sdaiAI_NVLD = 390,  // aggregate not valid here
    sdaiVA_NVLD = 410,  // value not valid (NaN, index out of range, bound exceeded)
    sdaiVA_NSET = 430,  // mandatory value missing
    sdaiVT_NVLD = 440,  // value of a type the place cannot hold
    sdaiSY_ERR = 1000,  // system error (file writing)
  };
  using Handler = std::function<void(int errorId, const char* text)>;

  // Installs the handler every error event is given to; an empty one restores
  // DefaultErrorHandler. Returns the handler that was installed.
  static Handler SetErrorHandler(Handler handler);
  // Writes "SDAI error <id>: <text>" and a newline to stderr.
  static void DefaultErrorHandler(int errorId, const char* text);
  // Logs the event in the session (while logging) and hands it to the handler.
  static void Raise(int errorId, const char* text);
};

struct DXSdaiEvent {
  int errorId = 0;
  std::string text;
};

class QOR_EXPORT DXSdaiSession {
 public:
  static DXSdaiSession* CurrentSession();

  // While logging, error events are also kept in the session's log (the latest 1000).
  void StartEventLogging();
  void StopEventLogging();
  bool IsEventLogging() const { return logging_; }
  const std::vector<DXSdaiEvent>& GetEventLog() const { return log_; }
  void ClearEventLog() { log_.clear(); }

  // The volatile repository of that name, created on first use; it lives as long as the process.
  DXSdaiVolatileModelRepo* OpenVolatileModelRepo(DXSdaiName name);

  ~DXSdaiSession();

 private:
  friend class DXSdaiErrorEvent;
  DXSdaiSession() = default;
  bool logging_ = false;
  std::vector<DXSdaiEvent> log_;
  std::vector<std::unique_ptr<DXSdaiVolatileModelRepo>> repos_;
};

class QOR_EXPORT DXSdaiModel {
 public:
  ~DXSdaiModel();
  DXSdaiModel(const DXSdaiModel&) = delete;
  DXSdaiModel& operator=(const DXSdaiModel&) = delete;

  std::string_view GetName() const;
  DXSdaiRepo* GetRepo() const;
  DXSdaiSchema* Underlying_schema() const;
  const sdai::dict::SchemaDef& GetSchemaDef() const;
  // What FILE_SCHEMA carries: "AUTOMOTIVE_DESIGN { 1 0 10303 214 3 1 1 }", "IFC4".
  std::string_view GetSchemaText() const;

  // Entity by upper-case or "+"-joined name; null when the schema lacks it (no error event:
  // callers probe for entities their protocol may not have).
  DXSdaiEntityDefinition* GetEntityDefinition(DXSdaiName upperName) const;
  // New instance; null with an error event for a null, abstract or foreign definition.
  DXSdaiAppInstance* CreateEntityInstance(const DXSdaiEntityDefinition* def);
  DXSdaiAppInstance* CreateEntityInstance(DXSdaiName upperName);

  // A free aggregate of entity instances owned by the model, e.g. the SET [0:2147483647] a
  // caller fills and puts inside a select. Put into a place of aggregate type (such as the
  // defined type SET_REPRESENTATION_ITEM of a select), it takes that type: its members are
  // checked then and members added later are checked against it.
  DXSdaiAggrInstance* CreateAggrInstance(sdai::dict::TypeKind kind = sdai::dict::TypeKind::Set,
                                         std::int64_t lower = 0, std::int64_t upper = 2147483647);
  // An empty aggregate of a named aggregate type of the schema (or of a defined type of one).
  DXSdaiAggrInstance* CreateAggrInstance(const DXSdaiNamedType* aggregateType);

  // The instances of that entity type, its subtypes and the complex instances including it,
  // in creation order, as a read-only aggregate that follows later creations. Null for null.
  DXSdaiAggrInstance* GetEntityExtent(const DXSdaiEntityDefinition* def);
  DXSdaiAggrInstance* GetEntityExtent(DXSdaiName upperName);

  std::uint32_t GetInstanceCount() const;
  // Bytes of the instance, aggregate, string and select records stored, and bytes reserved.
  std::size_t GetMemoryUsed() const;
  std::size_t GetMemoryReserved() const;

 private:
  friend class DXSdaiRepo;
  friend struct sdai::rt::Access;
  DXSdaiModel(DXSdaiRepo* repo, std::string name, const sdai::dict::SchemaDef& schema, std::string schemaText);
  std::unique_ptr<sdai::rt::ModelData> d_;
};

class QOR_EXPORT DXSdaiRepo {
 public:
  virtual ~DXSdaiRepo();
  DXSdaiRepo(const DXSdaiRepo&) = delete;
  DXSdaiRepo& operator=(const DXSdaiRepo&) = delete;

  std::string_view GetName() const { return name_; }
  // Empty model of the dictionary matching `schemaText` (a schema name, optionally followed by
  // an object identifier in braces). Its FILE_SCHEMA is the text as given when it holds an
  // identifier, else the dictionary's name and first identifier. Null with an error event when
  // no dictionary matches. `kind` (the implementation kind) is accepted and not used.
  DXSdaiModel* CreateModel(const QORUnicodeString& modelName, const QORUnicodeString& schemaText, int kind = 0);
  DXSdaiModel* CreateModel(const QORUnicodeString& modelName, const sdai::dict::SchemaDef* schema, int kind = 0);
  // Frees the model and everything in it. E_INVALIDARG when it is not a model of this repository.
  HRESULT DeleteModel(DXSdaiModel* model);
  DXSdaiModel* FindModel(DXSdaiName modelName) const;
  int GetModelCount() const { return int(models_.size()); }

 protected:
  explicit DXSdaiRepo(std::string name) : name_(std::move(name)) {}

 private:
  std::string name_;
  std::vector<std::unique_ptr<DXSdaiModel>> models_;
};

class QOR_EXPORT DXSdaiVolatileModelRepo : public DXSdaiRepo {
 private:
  friend class DXSdaiSession;
  explicit DXSdaiVolatileModelRepo(std::string name) : DXSdaiRepo(std::move(name)) {}
};

// An entity instance: a record in its model's instance arena. Never created or deleted by
// callers; it lives as long as its model.
class QOR_EXPORT DXSdaiAppInstance {
 public:
  // Puts a value with its primitive type code (an int put with code 2 is stored as a real).
  // S_OK, or E_FAIL with an error event when the value does not fit; the instance is then
  // unchanged. A null instance or aggregate unsets the attribute (an error unless OPTIONAL).
  HRESULT PutAttr(const DXSdaiAttrDefinition* attr, int typeCode, const DXSdaiPrimitiveH& value);
  HRESULT PutAttr(DXSdaiName attrName, int typeCode, const DXSdaiPrimitiveH& value);
  // Puts a value with the code it carries.
  HRESULT PutAttr(const DXSdaiAttrDefinition* attr, const DXSdaiPrimitiveH& value);
  HRESULT PutAttr(DXSdaiName attrName, const DXSdaiPrimitiveH& value);
  HRESULT UnsetAttr(const DXSdaiAttrDefinition* attr);
  HRESULT UnsetAttr(DXSdaiName attrName);

  // The attribute's value; unset (code 0) when it has none or is derived. An attribute the
  // entity lacks raises the error event.
  DXSdaiPrimitiveH GetAttr(const DXSdaiAttrDefinition* attr) const;
  DXSdaiPrimitiveH GetAttr(DXSdaiName attrName) const;
  bool TestAttr(DXSdaiName attrName) const;  // true when the attribute has a value

  // A new empty aggregate that is already the attribute's value; null with an error event
  // when the attribute is not of an aggregate type.
  DXSdaiAggrInstance* CreateAggrInstance(const DXSdaiAttrDefinition* attr);
  DXSdaiAggrInstance* CreateAggrInstance(DXSdaiName attrName);

  // Kind test: this instance's entity is that entity or a subtype of it (a complex instance
  // when one of its parts is). False for a name the schema lacks.
  bool IsKindOf(DXSdaiName upperEntityName) const;
  bool IsKindOf(const DXSdaiEntityDefinition* def) const;
  std::string_view GetEntityName() const;  // "+"-joined for a complex instance
  DXSdaiEntityDefinition* GetEntityDefinition() const;
  // Instance number: 1-based creation order in the model, as written "#n".
  std::uint32_t GetInstanceId() const { return id_; }
  std::uint32_t GetId() const { return id_; }
  DXSdaiModel* GetModel() const;

  DXSdaiAppInstance(const DXSdaiAppInstance&) = delete;
  DXSdaiAppInstance& operator=(const DXSdaiAppInstance&) = delete;

 private:
  friend struct sdai::rt::Access;
  DXSdaiAppInstance(std::uint32_t type, std::uint32_t id) : type_(type), id_(id) {}
  std::uint32_t type_;  // EntityDef::index of its entity
  std::uint32_t id_;
  // One 8-byte value slot per attribute follows.
};

// An aggregate value (LIST, SET, BAG, ARRAY) in its model's arena. Members keep the order
// in which they were added.
class QOR_EXPORT DXSdaiAggrInstance {
 public:
  // Appends a member, checked against the member type and the upper bound. Adding an instance
  // that a SET or a UNIQUE list already holds is skipped without error while the duplicate
  // check is on (the default), so sets stay sets.
  HRESULT AddMember(const DXSdaiPrimitiveH& value);
  HRESULT AddMember(int typeCode, const DXSdaiPrimitiveH& value);
  HRESULT AddMember(double value);
  HRESULT AddMember(int value);
  HRESULT AddMember(DXSdaiAppInstance* value);
  // Appends a new empty inner aggregate (for an aggregate of aggregates) and returns it; the
  // iterator form also moves the iterator onto it. Null with an error event otherwise.
  DXSdaiAggrInstance* CreateAggrInstance();
  DXSdaiAggrInstance* CreateAggrInstance(DXSdaiIterInstance& iter);

  int GetMemberCount() const;
  DXSdaiPrimitiveH GetMember(int position) const;  // 1-based; unset outside the members
  // The aggregate's type (resolved: LIST, SET, BAG or ARRAY).
  const sdai::dict::TypeDef* GetAggrType() const { return type_; }
  DXSdaiModel* GetModel() const;
  bool IsExtent() const;

  // Process-wide switch of the duplicate check of AddMember (on at start). Writers that know
  // their members are distinct switch it off for speed.
  static void DXSdaiDisableDuplicateCheck();
  static void DXSdaiEnableDuplicateCheck();
  static bool IsDuplicateCheckEnabled();

  DXSdaiAggrInstance(const DXSdaiAggrInstance&) = delete;
  DXSdaiAggrInstance& operator=(const DXSdaiAggrInstance&) = delete;

 private:
  friend struct sdai::rt::Access;
  DXSdaiAggrInstance(const sdai::dict::TypeDef* type, std::uint32_t inlineCapacity)
      : type_(type), count_(0), cap_(inlineCapacity) {}
  const sdai::dict::TypeDef* type_;
  std::uint32_t count_;
  std::uint32_t cap_;  // top bit set: the members are out of line, their address in slot 0
  // The inline member slots follow.
};

// Iterator over an aggregate. Before the first member after construction and Beginning, after
// the last after End; Next and Previous answer whether they reached a member.
class QOR_EXPORT DXSdaiIterInstance {
 public:
  explicit DXSdaiIterInstance(DXSdaiAggrInstance* aggr = nullptr) : aggr_(aggr) {}
  void Beginning() { pos_ = 0; }
  void End();
  bool Next();
  bool Previous();
  // 1-based position of the current member: 0 before the first, count + 1 after the last.
  int Position() const { return pos_; }
  bool TestPosition() const;  // true when on a member
  DXSdaiPrimitiveH GetCurrentValue() const;
  DXSdaiAppInstance* GetCurrentInstance() const { return GetCurrentValue().GetInstance(); }
  DXSdaiAggrInstance* GetAggregate() const { return aggr_; }

 private:
  friend class DXSdaiAggrInstance;
  DXSdaiAggrInstance* aggr_;
  int pos_ = 0;
};

namespace QORDXSdaiHelper::Instance {
// The aggregate value of the attribute, null when the instance is null, lacks the attribute
// or holds no aggregate there. Raises no error event.
QOR_EXPORT DXSdaiAggrInstance* GetAggregate(DXSdaiAppInstance* instance, DXSdaiName attrName);
}  // namespace QORDXSdaiHelper::Instance

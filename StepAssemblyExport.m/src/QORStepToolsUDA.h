#pragma once
// User-defined attributes of a part or of one geometric item: one property definition with a
// typed value per attribute, and the "attribute validation property" that counts them.
//
// Each model keeps its own counts: the attributes written into a model are counted for it, and
// the validation property written into that model carries them and sets them back to zero. The
// counts of a model that has left its repository (its file was written) are dropped, so nothing
// counted in one export reaches the file of the next; a save may also clear every count when it
// begins (ResetUserAttributeCounts).
//
// A value that does not read as a finite number (NaN, infinity, "1e999") is never written as a
// real: a real or measure attribute whose value is such a text is written, and counted, as a
// text attribute.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "QORDXProperty.h"
#include "QORHResult.h"
#include "QORIExchange.h"
#include "QORStepSIUnits.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;

namespace STEP_UDA_RP {

struct PropertyDefinition {
  // What the DESCRIPTION of each property definition of a set says.
  enum Description : int {
    SystemProperty = 0,         // "system property"
    PDMProperty = 1,            // "PDM property"
    CustomizedPDMProperty = 2,  // "customized PDM property"
    UserDefinedAttribute = 3,   // "user defined attribute"
  };
};

// Which writer table applies: AP214 writes magnitudes as texts, every other protocol as measures.
enum ApplicationProtocol : int { AP214 = 0, OtherProtocol = 1 };

struct ValidationProperty {
  // The categories counted by the attribute validation property, in the order written.
  enum Type : int {
    Part = 0,                     // "part user attributes"
    Vertex = 1,                   // "vertex user attributes"
    Edge = 2,                     // "edge user attributes"
    Face = 3,                     // "face user attributes"
    Solid = 4,                    // "solid user attributes"
    Text = 5,                     // "text user attributes"
    Integer = 6,                  // "integer user attributes"
    Real = 7,                     // "real user attributes"
    Boolean = 8,                  // "boolean user attributes"
    MeasureValue = 9,             // "measure value user attributes"
    UnsupportedMeasureValue = 10, // "unsupported measure value user attributes" (never counted)
    GeometricSet = 11,            // "geometric set user attributes"
    TypeCount = 12,
  };
  struct Counter {
    std::array<std::uint64_t, TypeCount> counts{};
    std::uint64_t& operator[](Type t) { return counts[std::size_t(t)]; }
    std::uint64_t operator[](Type t) const { return counts[std::size_t(t)]; }
    std::uint64_t Total() const;
    friend bool operator==(const Counter&, const Counter&) = default;
  };
};

// Writes the value item of one property, named `itemName`, and counts it in `counter` (when not
// null); the item written, or null.
using ItemWriter = DXSdaiAppInstance* (*)(DXSdaiModel* model, const QORUnicodeString& itemName,
                                          const QORDXProperty& property, ValidationProperty::Counter* counter);

struct RepresentationItemWriter {
  ItemWriter defaultWriter = nullptr;
  std::unordered_map<std::string_view, ItemWriter> writers;  // by exact type text
};

}  // namespace STEP_UDA_RP

class QOR_EXPORT QORStepToolsUDA {
 public:
  // Writes each property of `properties` for `definition` (the characterised definition every
  // PROPERTY_DEFINITION refers to) and `item` (the geometric item carrying the attributes, null
  // for a part), with `context` as the context of every representation. The PROPERTY_DEFINITION
  // of the one property of a set of one, else null. Nothing is written or counted when the
  // model, the context or the definition is null or the set is empty.
  //
  // With the environment variable "QORDXSTEPUDA_OLD" set, the property definitions have an empty
  // NAME and DESCRIPTION and the value items carry the attribute's name instead.
  static DXSdaiAppInstance* WriteUserProperties(const std::set<QORDXProperty>& properties,
                                                STEP_UDA_RP::PropertyDefinition::Description category,
                                                DXSdaiModel* model, DXSdaiAppInstance* context,
                                                DXSdaiAppInstance* definition, DXSdaiAppInstance* item);

  // Writes the counts of `model` as the "attribute validation property" of `definition` and sets
  // them to zero. S_OK; S_FALSE when nothing was counted (nothing written); E_FAIL for a null
  // argument; E_UNEXPECTED when the property, its representation or their link could not be
  // written (the counts are kept).
  static HRESULT WriteUserValidationProperties(DXSdaiModel* model, DXSdaiAppInstance* context,
                                               DXSdaiAppInstance* definition);

  // The counts `model` holds, not yet written.
  static STEP_UDA_RP::ValidationProperty::Counter GetUserAttributeCounts(DXSdaiModel* model);
  // Drops every count, of every model.
  static void ResetUserAttributeCounts();

  // Fills `properties` from the host's five parallel lists (name, value, type, formatted value,
  // group; an entry missing from a shorter list reads as the empty text). Equal properties
  // merge. The query's code; the set is left empty when the query fails.
  static HRESULT CollectUserProperties(QORIExchangeUserProperties* source, std::set<QORDXProperty>& properties);

 private:
  static std::map<STEP_UDA_RP::ApplicationProtocol, STEP_UDA_RP::RepresentationItemWriter> BuildRepItemWriterMapping();
  static std::unordered_map<std::string_view, MKS_UNIT> BuildMKSUnitsMapping();
  static MKS_UNIT GetAssociatedMKSUnit(const QORUnicodeString& magnitude);
  static STEP_UDA_RP::ValidationProperty::Type GetEntityGeometricType(DXSdaiAppInstance* item);
  static const STEP_UDA_RP::RepresentationItemWriter& GetRepresentationItemWriter(
      STEP_UDA_RP::ApplicationProtocol protocol);
  static STEP_UDA_RP::ApplicationProtocol GetSTEPApplicationProtocol();

  static DXSdaiAppInstance* write_boolean(DXSdaiModel* model, const QORUnicodeString& itemName,
                                          const QORDXProperty& property, STEP_UDA_RP::ValidationProperty::Counter* counter);
  static DXSdaiAppInstance* write_integer(DXSdaiModel* model, const QORUnicodeString& itemName,
                                          const QORDXProperty& property, STEP_UDA_RP::ValidationProperty::Counter* counter);
  static DXSdaiAppInstance* write_mks(DXSdaiModel* model, const QORUnicodeString& itemName,
                                      const QORDXProperty& property, STEP_UDA_RP::ValidationProperty::Counter* counter);
  static DXSdaiAppInstance* write_real(DXSdaiModel* model, const QORUnicodeString& itemName,
                                       const QORDXProperty& property, STEP_UDA_RP::ValidationProperty::Counter* counter);
  static DXSdaiAppInstance* write_string(DXSdaiModel* model, const QORUnicodeString& itemName,
                                         const QORDXProperty& property, STEP_UDA_RP::ValidationProperty::Counter* counter);

  // The counts of `model`, made on first use; entries of models that left their repository are
  // dropped first.
  static STEP_UDA_RP::ValidationProperty::Counter& CountsOf(DXSdaiModel* model);

  static const std::map<STEP_UDA_RP::ApplicationProtocol, STEP_UDA_RP::RepresentationItemWriter> _AP_RepWriter;
  static const std::unordered_map<std::string_view, MKS_UNIT> _mks_units;
};

// The double a text begins with, in general floating-point notation: an optional "-", then
// digits with an optional point and exponent, or inf, infinity or nan in any letter case. 0.0
// for an empty text or one that does not begin so (a "+", a blank); a number too large for a
// double gives the infinity of its sign, one too small the zero of its sign.
QOR_EXPORT double ConvertStringToDouble(const QORUnicodeString& text);

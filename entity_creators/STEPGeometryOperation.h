#pragma once
// What every operation of the geometry writer service shares, so that each one states only its
// entity and its values:
//
//   STEPGeometryOperation op(out, "CreateSdaiCircle", kTimed);   // timer 23, start line, out = null
//   if (!op.Find(model, "CIRCLE")) return E_FAIL;                 // null model, entity not in schema
//   ... subordinate entities, then the instance through QORSdaiCreatorHelper ...
//   return op.Done(circle.String("NAME", name)....Instance());   // S_OK with out set, or E_FAIL
//
// The end line and the end of the timer follow on every path when the operation object goes.
// The topology writer service runs its operations through the same object, with its own lines
// (STEPOperationTrace).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "DXSdai.h"
#include "QORDXStats.h"
#include "QORDXTrace.h"
#include "QORISDAIWriteGeometry.h"
#include "QORSdaiCreatorHelper.h"

inline constexpr int kGeometryTimer = 23;
inline constexpr int kGeometryTraceLevel = 10;

enum class STEPGeometryTiming { Untimed, Timed };
inline constexpr STEPGeometryTiming kTimed = STEPGeometryTiming::Timed;
inline constexpr STEPGeometryTiming kUntimed = STEPGeometryTiming::Untimed;

// The texts that precede the operation name on the start and end lines of a service.
struct STEPOperationTrace {
  std::string_view start;
  std::string_view end;
};

class STEPGeometryOperation {
 public:
  STEPGeometryOperation(DXSdaiAppInstance*& out, std::string_view operation, STEPGeometryTiming timing,
                        std::string_view endPrefix = "End STEPCreateGeometry::")
      : STEPGeometryOperation(out, operation, timing, STEPOperationTrace{"Start STEPCreateGeometry::", endPrefix}) {}
  STEPGeometryOperation(DXSdaiAppInstance*& out, std::string_view operation, STEPGeometryTiming timing,
                        const STEPOperationTrace& lines)
      : out_(out), operation_(operation), endPrefix_(lines.end) {
    if (timing == kTimed) timer_.emplace(kGeometryTimer);
    Trace(lines.start);
    out_ = nullptr;
  }
  ~STEPGeometryOperation() {
    Trace(endPrefix_);
    timer_.reset();  // after the end line
  }
  STEPGeometryOperation(const STEPGeometryOperation&) = delete;
  STEPGeometryOperation& operator=(const STEPGeometryOperation&) = delete;

  // True when the model exists and its schema has the entity.
  static bool Find(DXSdaiModel* model, DXSdaiName entity) { return model && model->GetEntityDefinition(entity); }

  HRESULT Done(DXSdaiAppInstance* instance) {
    if (!instance) return E_FAIL;
    out_ = instance;
    return S_OK;
  }

 private:
  // "<prefix><operation>\n", formatted only while the trace listens at its level.
  void Trace(std::string_view prefix) const {
    QORDXTrace& trace = GetStepTrace();
    if (!trace.IsOn(kGeometryTraceLevel)) return;
    char line[128];
    const std::size_t n = std::min(prefix.size(), sizeof line - 1);
    std::memcpy(line, prefix.data(), n);
    const std::size_t m = std::min(operation_.size(), sizeof line - 1 - n);
    std::memcpy(line + n, operation_.data(), m);
    line[n + m] = '\n';
    trace.Put(kGeometryTraceLevel, std::string_view(line, n + m + 1));
  }

  DXSdaiAppInstance*& out_;
  std::string_view operation_;
  std::string_view endPrefix_;
  std::optional<QORDXStatsScope> timer_;
};

// A triple the caller must give.
inline bool IsGiven(const double* triple) { return triple != nullptr; }

// Length of a direction or vector triple (of its first two components in two dimensions); 0 when
// it has none (zero, or not finite), which the operations refuse rather than write NaN ratios.
inline double UsableLength(const double* triple, int dimension = 3) {
  if (!triple) return 0.0;
  const double z = dimension == 3 ? triple[2] : 0.0;
  const double length = std::sqrt(triple[0] * triple[0] + triple[1] * triple[1] + z * z);
  return std::isfinite(length) && length > 0.0 ? length : 0.0;
}
inline bool IsUsableDirection(const double* triple) { return UsableLength(triple) > 0.0; }

// An int flag as the run-time's logical: TRUE when non-zero.
inline DXSdaiLogical FlagAsLogical(int flag) { return flag != 0 ? THEsdaiTRUE : THEsdaiFALSE; }

// The facade's steps: ask the STEP tools for the current service, call the operation with a null
// out instance, ignore its code and return what it left in the out instance; null when there is
// no service. The handle goes on every path.
template <class Service, class Call>
DXSdaiAppInstance* ForwardToService(QORVar<Service> service, Call&& call) {
  DXSdaiAppInstance* out = nullptr;
  if (service) call(*service, out);
  return out;
}
template <class Call>
DXSdaiAppInstance* ForwardToGeometryService(Call&& call) {
  return ForwardToService(QORStepTools::GetWriteGeometryService(), std::forward<Call>(call));
}

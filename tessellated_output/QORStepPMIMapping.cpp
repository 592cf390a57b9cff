/*
 * Fetches identifier tables from three kinds of host source and hands them to the STEP tools, then
 * answers lookups on what the graphic PMI export left in its shared state. The loaders share one
 * path: a guard on protocol and null source, AskTable to run the host query, LoadTable to pass the
 * table on and free it. The lookups read that state, so they belong between an export and the next
 * reset. FindAnnotationCallout builds its occurrence-to-callout index there on first use.
 */
#include "QORStepPMIMapping.h"

#include <cstdlib>

#include "DXSdai.h"
#include "QORDXApplicativeDataMapping.h"
#include "QORDXEnvironmentVariable.h"
#include "QORStepGraphicPMI.h"
#include "QORStepGraphicPMIState.h"
#include "QORExchangeErr.h"
#include "QORStepTessellatedWalk.h"
#include "QORStepTools.h"

using namespace QORGraphicPMI;

namespace {

// Read once when the library is loaded.
const bool g_alwaysCompleteTable = QORGetEnv("QORDXSTEPNux_AlwaysCreateMappingTable_OnlyDebug") != nullptr;

// Loads a table handed out by the host and frees it.
int LoadTable(int count, int* table) {
  const int loaded = QORStepTools::InitMapping(table, count);
  if (!loaded && g_alwaysCompleteTable)
    if (QORDXApplicativeDataMapping* mapping = QORDXApplicativeDataMapping::CreateInstance())
      mapping->SetCompleteTable(true);
  // The host must have allocated the table with malloc or a relative of it. A query that set
  // nothing leaves null here, which free accepts.
  std::free(table);
  return loaded;
}

// Asks the host for a mapping table; a host error loads none and says so.
template <class F>
bool AskTable(F&& ask) {
  std::string error;
  if (QORStepTess::HostAnswers(ask, error)) return true;
  if (QORExchangeErr* sink = GetExchangeErr())
    sink->PutUnicodeMessage(QORUnicodeString("The PMI identifier mapping table is not loaded: ") + QORUnicodeString(error),
                            0, 0);
  return false;
}

}  // namespace

int InitMappingFromTessellatedAnnotationRepresentation(QORIExchangeTessellatedAnnotationRepresentation_var representation) {
  if (!IsServed()) return 0;
  // Done before the null check, so a missing representation still drops the previous export's
  // results, while an unserved protocol leaves them alone.
  ResetAnnotationExportData();
  if (!representation) return 0;
  int count = 0;
  int* table = nullptr;
  if (!AskTable([&] { representation->GetMappingTable(count, table); })) return 0;
  return LoadTable(count, table);
}

int InitMappingFromSemanticAnnotationRepresentation(QORIExchangeSemanticAnnotationRepresentation_var representation) {
  if (!QORStepTools::IsAP242Requested() || !representation) return 0;
  bool complete = false;
  int count = 0;
  int* table = nullptr;
  if (!AskTable([&] { representation->GetMappingTable(complete, count, table); })) return 0;
  return LoadTable(count, table);
}

int InitMappingFromPMIEngine(QORIDXMultiCADEngineSemanticPMI_var engine) {
  if (!QORStepTools::IsAP242Requested() || !engine) return 0;
  int count = 0;
  int* table = nullptr;
  if (!AskTable([&] { engine->GetMappingTable(count, table); })) return 0;
  return LoadTable(count, table);
}

unsigned GetAnnotationDraughtingModel(DXSdaiAppInstance*& draughtingModel) {
  const State& s = GetState();
  draughtingModel = s.mainModel;
  return unsigned(s.count);
}

void FindAnnotationCallout(DXSdaiModel*& model, unsigned index, DXSdaiAppInstance*& callout, void*& node) {
  State& s = GetState();
  // Index 4294967295 wraps to 0 and is caught by k < 1; with three annotations index 2 gives k = 3
  // and passes, index 3 is refused.
  const unsigned k = index + 1;
  if (k < 1 || k > unsigned(s.count)) return;
  // Past the range check the outputs are overwritten: the node handle is given even when no model
  // or occurrence exists, and the callout stays null unless the index finds one.
  callout = nullptr;
  node = s.identifiers[k - 1];
  DXSdaiAppInstance* target = s.occurrences[k - 1];
  if (!model || !target) return;
  // One walk of the model's callouts serves every lookup until the next reset: the last callout
  // in the model's order that holds an occurrence answers for it.
  if (!s.calloutIndexBuilt) {
    s.calloutOf.clear();
    if (model->GetEntityDefinition("DRAUGHTING_CALLOUT")) {
      DXSdaiIterInstance it(model->GetEntityExtent("DRAUGHTING_CALLOUT"));
      while (it.Next()) {
        DXSdaiAppInstance* holder = it.GetCurrentInstance();
        DXSdaiAggrInstance* contents = QORDXSdaiHelper::Instance::GetAggregate(holder, "CONTENTS");
        for (int i = 1; contents && i <= contents->GetMemberCount(); ++i)
          if (DXSdaiAppInstance* held = contents->GetMember(i).GetInstance()) s.calloutOf[held] = holder;
      }
    }
    s.calloutIndexBuilt = true;
  }
  if (const auto it = s.calloutOf.find(target); it != s.calloutOf.end()) callout = it->second;
}

DXSdaiAppInstance* GetDefaultSavedViewModel() { return GetState().defaultSavedView; }

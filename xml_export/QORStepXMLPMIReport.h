#pragma once
// The lines the semantic-PMI pass of the XML export puts into the export's log: an item or
// element that is not written, and why.
#include "QORExchangeErr.h"

// "/p1 is not written: /p2."
inline void QORStepXMLReportPMINotWritten(const QORUnicodeString& what, const QORUnicodeString& why) {
  if (QORExchangeErr* sink = GetExchangeErr()) sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.PMINotWritten", {what, why});
}

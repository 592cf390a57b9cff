#include "QORSTEPExportInterface.h"

QORSTEPExportInterface::~QORSTEPExportInterface() = default;

DXSdaiModel* QORSTEPExportInterface::GetSdaiModel() const { return model_; }

DXSdaiAppInstance* QORSTEPExportInterface::GetSdaiContext() const { return context_; }

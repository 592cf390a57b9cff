#pragma once
// The SDAI run-time of the platform, for the writers that fill models: include this one.
#include "DXSdaiDefinitions.h"
#include "DXSdaiModel.h"
#include "DXSdaiValues.h"
#include "QORListPtr.h"

// Lists of instances, numbered from 1.
using QORListPtrDXSdaiAppInstance = QORListPtr<DXSdaiAppInstance>;

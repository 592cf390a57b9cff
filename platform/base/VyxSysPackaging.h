#pragma once
// The name of the platform release that runs the export, as files name the program that wrote
// them.
#include "QORHResult.h"

// The long name of the release ("R1 stand-in platform"): a constant text that lives for the
// process.
QOR_EXPORT const char* VyxSysGetPackagingVersionLongName();

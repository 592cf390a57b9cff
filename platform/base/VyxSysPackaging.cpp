#include "VyxSysPackaging.h"

const char* VyxSysGetPackagingVersionLongName() { return "R1 stand-in platform"; }

#pragma once
// The ini writer lives with the settings file it writes.
#include "QORDXKeyValueConfigFile.h"

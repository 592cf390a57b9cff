#pragma once
// Lists of texts numbered from 1: option keys and values, names.
#include "QORListVal.h"
#include "QORUnicodeString.h"

using QORListValQORUnicodeString = QORListVal<QORUnicodeString>;

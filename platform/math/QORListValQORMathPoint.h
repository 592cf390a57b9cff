#pragma once
// Lists of points numbered from 1.
#include "QORListVal.h"
#include "QORMathPoint.h"

using QORListValQORMathPoint = QORListVal<QORMathPoint>;

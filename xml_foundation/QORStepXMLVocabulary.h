#pragma once
// The constant texts the AP242 XML builders and writers share, built when the library is
// loaded and never changed: reference-data names, maturity states, property kinds, the names of
// kinematic validation properties and the producing organisation of the settings. Positions
// count from 0. The application-protocol names are the platform's (QORStepTools).
#include <array>
#include <map>

#include "QORUnicodeString.h"

// The producing organisation: its name (UTF-8, so accented letters are kept) and its web
// identifier, read from the settings at each call.
QOR_EXPORT QORUnicodeString ProducerOrganizationName();
QOR_EXPORT QORUnicodeString ProducerOrganizationId();

// The names written for the host's kinematic validation properties, by code (33 to 51).
QOR_EXPORT extern const std::map<int, QORUnicodeString> StepXMLKinematicValidationPropertyNames;
// Reference data of "GeometryTypes".
QOR_EXPORT extern const std::array<QORUnicodeString, 12> StepXMLGeometryTypes;
// Reference data of "DataFormat".
QOR_EXPORT extern const std::array<QORUnicodeString, 31> StepXMLDataFormats;
// The native maturity states the approval mapping recognises, in the order it relies on.
QOR_EXPORT extern const std::array<QORUnicodeString, 8> StepXMLMaturityStates;
// The categories of part properties, by property kind code.
QOR_EXPORT extern const std::array<QORUnicodeString, 4> StepXMLPropertyKinds;


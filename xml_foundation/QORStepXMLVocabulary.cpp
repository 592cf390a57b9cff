/*
 * Supplies the fixed vocabulary of the AP242 XML export as lookup tables, together with the two
 * texts that identify the producing organisation. The tables are namespace-scope constants filled
 * during static initialisation, so initialisers in other source files must not read them. The
 * organisation texts are functions instead, which ask the settings singleton when called. Several
 * tables are addressed by position or code, so the order of their entries is part of their
 * meaning.
 */
#include "QORStepXMLVocabulary.h"

#include "QORStepSettings.h"

QORUnicodeString ProducerOrganizationName() { return QORStepSettings::Instance().Value("ProducerOrganizationName"); }
QORUnicodeString ProducerOrganizationId() { return QORStepSettings::Instance().Value("ProducerOrganizationId"); }

// The map is const, so operator[] cannot be used on it: look a code up with find, or with at,
// which throws for a code outside 33 to 51.
const std::map<int, QORUnicodeString> StepXMLKinematicValidationPropertyNames = {
    {33, "number of kinematic mechanisms"},
    {34, "number of low order kinematic pairs"},
    {35, "number of high order kinematic pairs"},
    {36, "number of moving KinematicLinks"},
    {37, "number of actuations"},
    {38, "number of cylindrical_pairs"},
    {39, "number of fully_constrained_pairs"},
    {40, "number of planar_pairs"},
    {41, "number of prismatic_pairs"},
    {42, "number of revolute_pairs"},
    {43, "number of spherical_pairs"},
    {44, "number of spherical_pairs_with_pin"},
    {45, "number of unconstrained_pairs"},
    {46, "number of universal_pairs"},
    {47, "number of homokinetic_pairs"},
    {48, "number of gear_pairs"},
    {49, "number of linear_flexible_and_pinion_pairs"},
    {50, "number of rack_and_pinion_pairs"},
    {51, "number of screw_pairs"},
};

// Geometry kinds are stored as positions in this array, for example 3 for "exact geometry" and 4
// for "tessellated geometry", so an entry inserted before them would silently relabel existing
// kinds.
const std::array<QORUnicodeString, 12> StepXMLGeometryTypes = {
    "wireframe geometry", "surface geometry", "solid geometry",     "exact geometry",
    "tessellated geometry", "2D drawing",     "PMI presentation",   "PMI representation",
    "implicit composite", "explicit composite", "assembly",         "assembly with mating elements"};

const std::array<QORUnicodeString, 31> StepXMLDataFormats = {
    "DXF",          "IGES",           "IFC",           "STEP AP203",
    "STEP AP214",   "STEP AP214 CC06", "STEP AP242",   "STEP AP203 E2",
    "STEP AP214 E3", "STEP AP242 E1",  "STEP AP242 E2", "STEP AP242 E3",
    "ISO 10303-242 Domain Model XML", "TIFF CCITT GR4", "VDAFS", "VOXEL",
    "CAD",          "ISO 14306 JT",   "MS Word",       "MS Excel",
    "MS Powerpoint", "MS Outlook",    "MS Access",     "MS Project",
    "full text",    "GIF",            "HPGL",          "HTML",
    "JPEG",         "PDF",            "TIFF"};

// "WAIT_APP" and "WAITAPP" are separate entries, each with its own position.
const std::array<QORUnicodeString, 8> StepXMLMaturityStates = {"IN_WORK", "PRIVATE",  "WAIT_APP", "WAITAPP",
                                                               "FROZEN",  "RELEASED", "SHARED",   "REJECTED"};

// Indexed by property kind, 0 to 3, in the same order as the four record sets of a group in
// QORStepXMLPropertyGroups; the two must stay aligned.
const std::array<QORUnicodeString, 4> StepXMLPropertyKinds = {"system property", "PDM property",
                                                              "customized PDM property", "user defined attribute"};


// Geometric coordinate spaces and the point-valued shape-dependent properties defined in them.
#include "QORStepTools.h"
#include "QORStepXMLWriterService.h"

// Builds coordinate spaces in the data container and, under a given parent, centre-of-mass
// properties whose points lie in such a space. CreateCentreOfMass makes a new millimetre space on
// each call and ties the property to it by uid. The low byte of the export schema setting picks
// the layout of both space and point, so it has to stay the same from the first read to the
// second. CreateCentreOfMassForPart makes the same call and drops the Coordinates node.
QORStepXMLNode QORStepXMLWriterService::CreateGeometricCoordinateSpace(const QORUnicodeString& dimensionCount,
                                                                       const std::vector<QORStepXMLUnitRecord>& units) {
  const bool firstEdition = (QORStepTools::GetXMLSchemasForExport() & 0xFF) == 0;
  QORStepXMLNode space;
  if (firstEdition) {
    space = CreateElement(_DataContainer, "GeometricCoordinateSpace", "GCS");
  } else {
    space = CreateElement(_DataContainer, "RepresentationContext");
    SetAttribute(space, "xsi:type", "n0:GeometricCoordinateSpace");
    MakeUniqueUid(space, "GCS");
  }
  // A first-edition space has no child-order table, so its children are written as added:
  // DimensionCount, Id, Units. A RepresentationContext is reordered by its tag to Id, Units,
  // DimensionCount.
  AddChildWithValue(space, "DimensionCount", dimensionCount);
  AddChildWithAttribute(space, "Id", "id", "/NULL");
  const QORStepXMLNode unitList = CreateElement(space, "Units");
  for (const QORStepXMLUnitRecord& unit : units) {
    QORDXUnicodeString uid;
    // A unit with the same prefix and name is reused, so several spaces can refer to one Unit
    // element.
    CreateUnit(unit.kind, unit.name, unit.prefix, unit.quantity, uid);
    AddChildWithAttribute(unitList, "Unit", "uidRef", uid);
  }
  return space;
}

QORStepXMLNode QORStepXMLWriterService::CreateCentreOfMass(const QORStepXMLNode& parent, const QORUnicodeString& identifier,
                                                           const QORUnicodeString& role,
                                                           const QORUnicodeString& coordinatesText,
                                                           QORStepXMLNode& coordinates) {
  static const std::vector<QORStepXMLUnitRecord> millimetre = {{"SI system", "metre", "milli", "length"}};
  const QORStepXMLNode space = CreateGeometricCoordinateSpace("3", millimetre);
  const QORDXUnicodeString spaceUid = space.GetAttribute("uid");
  const QORStepXMLNode property = CreateElement(parent, "ShapeDependentProperty", "SDP");
  SetAttribute(property, "xsi:type", "n0:CentreOfMass");
  AddChildWithAttribute(property, "DefinedIn", "uidRef", spaceUid);
  AddChildWithAttribute(property, "Id", "id", identifier);
  AddClassString(CreateElement(property, "Role"), role);
  const QORStepXMLNode centre = CreateElement(property, "CentrePoint");
  // With a zero low byte the coordinates sit inside CentrePoint, which gets its own uid. Otherwise
  // the point is an item of the space and CentrePoint refers to it by uidRef.
  if ((QORStepTools::GetXMLSchemasForExport() & 0xFF) == 0) {
    MakeUniqueUid(centre, "CP");
    coordinates = CreateElement(centre, "Coordinates");
  } else {
    const QORStepXMLNode point = CreateElement(GetOrCreateItems(space), "RepresentationItem", "CP");
    SetAttribute(point, "xsi:type", "n0:CartesianPoint");
    coordinates = CreateElement(point, "Coordinates");
    SetAttribute(centre, "uidRef", point.GetAttribute("uid"));
  }
  SetText(coordinates, coordinatesText);
  return property;
}

QORStepXMLNode QORStepXMLWriterService::CreateCentreOfMassForPart(const QORStepXMLNode& parent,
                                                                  const QORUnicodeString& identifier,
                                                                  const QORUnicodeString& role,
                                                                  const QORUnicodeString& coordinatesText) {
  QORStepXMLNode coordinates;
  return CreateCentreOfMass(parent, identifier, role, coordinatesText, coordinates);
}

#pragma once
// The IFC structure around the geometry of a save, the least that makes an IFC file valid and
// usable, in the entity and attribute forms of the model's schema (IFC2X3, IFC4, IFC4X1,
// IFC4X2, IFC4X3_ADD2):
//
//   IFCPROJECT ── IFCUNITASSIGNMENT (the length unit of the settings, the radian)
//     │         └─ IFCGEOMETRICREPRESENTATIONCONTEXT 'Model', 3D, the modelling tolerance
//   IFCRELAGGREGATES
//     └─ IFCSITE at the origin
//          └─ IFCRELCONTAINEDINSPATIALSTRUCTURE
//               └─ IFCBUILDINGELEMENTPROXY per occurrence of a product with geometry, placed
//                  in the site by its occurrence's placement, shaped by IFCPRODUCTDEFINITIONSHAPE
//                  with the product's IFCSHAPEREPRESENTATION 'Body' (a product placed more than
//                  once: an IFCREPRESENTATIONMAP of that representation, and per element an
//                  IFCMAPPEDITEM of it)
//
// Every IFCROOT carries one IFCOWNERHISTORY of the save (the person and organisation of the
// header settings, this application) and a GlobalId that is a name-based UUID of a key: the same
// design gives the same identifiers on every run.
//
// A product's representation items are the members of its items aggregate (BodyItems), which
// the representation output documents fill through InitializeWithModel; the shape
// representation is made around it by WriteElements, only when it holds an item.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "DXSdai.h"
#include "QORMathTransformation.h"
#include "QORSdaiCreatorHelper.h"
#include "QORUnicodeString.h"

class QOR_EXPORT QORStepIfcProject {
 public:
  // One placement of a product: an element.
  struct Occurrence {
    const void* product = nullptr;       // the product (its identity), as given to BodyItems
    QORMathTransformation placement;     // in the site, lengths in millimetres
    std::string key;                     // unique in the save and stable across runs
    QORUnicodeString name, description;  // of the element
    QORUnicodeString tag;                // the identifier of the occurrence
  };

  explicit QORStepIfcProject(DXSdaiModel* model) : _Model(model) {}

  // Writes the project (named `name`), its units and context, the owner history, the site and
  // their aggregation. `key` is what tells this design's identifiers from another's. False when
  // the model is not of an IFC schema.
  bool Begin(const QORUnicodeString& name, std::string_view key);
  // The aggregate that receives the representation items of `product` (one per product).
  DXSdaiAggrInstance* BodyItems(const void* product);
  // Writes an element per occurrence whose product has items, and their containment in the site.
  // Answers the number of elements written.
  int WriteElements(const std::vector<Occurrence>& occurrences);

  // The 22-character IFC GlobalId of the name-based UUID of `key`.
  static QORUnicodeString GlobalId(std::string_view key);
  // The RepresentationType of a shape representation holding `items` ("Brep", "SweptSolid", ...).
  static const char* RepresentationType(DXSdaiAggrInstance* items);

 private:
  struct Body {
    DXSdaiAggrInstance* items = nullptr;
    DXSdaiAppInstance* shape = nullptr;  // the IFCSHAPEREPRESENTATION, once made
    DXSdaiAppInstance* map = nullptr;    // its IFCREPRESENTATIONMAP, for a product placed twice
  };

  DXSdaiAppInstance* Units();
  DXSdaiAppInstance* LengthUnit();
  DXSdaiAppInstance* OwnerHistory();
  // An IFCROOT of that entity with its GlobalId, owner history and name (when not empty).
  QORSdaiCreatorHelper Root(const char* entity, std::string_view key, const QORUnicodeString& name);
  DXSdaiAppInstance* Placement(const QORMathTransformation& placement);
  DXSdaiAppInstance* ShapeOf(Body& body, int placements);
  DXSdaiAppInstance* Origin();

  DXSdaiModel* _Model;
  std::string _Key;
  DXSdaiAppInstance* _Project = nullptr;
  DXSdaiAppInstance* _Site = nullptr;
  DXSdaiAppInstance* _SitePlacement = nullptr;
  DXSdaiAppInstance* _Context = nullptr;
  DXSdaiAppInstance* _History = nullptr;
  DXSdaiAppInstance* _Origin = nullptr;
  std::unordered_map<const void*, Body> _Bodies;
};

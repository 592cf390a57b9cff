#pragma once
// The shape-representation builders of the application-protocol interface: each makes (on its
// first item) and fills one representation that written items are filed into.
//
// | builder                               | representation                                    | AddElement appends to            |
// | QORStepAP203BrepSR kAdvanced          | ADVANCED_BREP_SHAPE_REPRESENTATION "NONE"         | ITEMS                            |
// | QORStepAP203BrepSR kFaceted           | FACETED_BREP_SHAPE_REPRESENTATION "NONE"          | ITEMS, faceted B-reps only       |
// | QORStepAP203EBWSR                     | EDGE_BASED_WIREFRAME_SHAPE_REPRESENTATION "NONE"  | EBWM_BOUNDARY of its one         |
// |                                       |   holding an EDGE_BASED_WIREFRAME_MODEL "NONE"    |   wireframe model                |
// | QORStepAP203GBSSR                     | GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION| ELEMENTS of its one GEOMETRIC_SET|
// |                                       |   "NONE" holding a GEOMETRIC_SET "NONE"           |                                  |
// | QORStepAP203MSSR                      | MANIFOLD_SURFACE_SHAPE_REPRESENTATION "NONE"      | ITEMS, shell-based models only   |
// | QORStepAP203SupplementalGeometrySR    | CONSTRUCTIVE_GEOMETRY_REPRESENTATION              | ITEMS                            |
// |                                       |   "supplemental geometry", related to the product |                                  |
// | QORStepAP203SR                        | the product's own SHAPE_REPRESENTATION            | by mode: ITEMS, a GEOMETRIC_SET  |
// |                                       |                                                   |   or an EDGE_BASED_WIREFRAME_MODEL|
//
// The advanced B-rep, wireframe, surface and manifold surface builders serve AP203 (its
// conformance-class representations, which the interface relates to the product's shape
// representation); the product's builder serves the other protocols. The faceted B-rep builder
// serves every protocol, related to the product's shape representation as well: the rules of the
// other representations refuse a faceted B-rep (AP203's advanced B-rep wants advanced faces, and
// AP242 wants every shape representation to be of a subtype).
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class DXSdaiAggrInstance;
class QORSTEPExportInterface;

class QORStepAP203ShapeRep {
 public:
  virtual ~QORStepAP203ShapeRep() = default;
  virtual void AddElement(DXSdaiAppInstance* item);
  // The representation made or used; null when it could not be made.
  DXSdaiAppInstance* GetRepresentation() const { return _Representation; }

 protected:
  QORStepAP203ShapeRep() = default;
  QORStepAP203ShapeRep(const QORStepAP203ShapeRep&) = delete;
  QORStepAP203ShapeRep& operator=(const QORStepAP203ShapeRep&) = delete;
  DXSdaiAppInstance* _Representation = nullptr;
};

// The B-rep representations: one representation entity, into whose ITEMS every item (or, with
// a filter, every item of the filter's entity) goes.
class QORStepAP203BrepSR final : public QORStepAP203ShapeRep {
 public:
  struct Kind {
    const char* entity;
    const char* admits;  // the entity of the items it holds; null for any
    // The trace lines: the banners around the making (first lines and the shared second one),
    // a missing ITEMS, the destructor, each addition.
    const char* start;
    const char* end;
    const char* banner;
    const char* missing;
    const char* destructor;
    const char* adding;
  };
  static const Kind kAdvanced;  // ADVANCED_BREP_SHAPE_REPRESENTATION "NONE"
  static const Kind kFaceted;   // FACETED_BREP_SHAPE_REPRESENTATION "NONE", faceted B-reps only

  QORStepAP203BrepSR(DXSdaiModel* model, DXSdaiAppInstance* context, const Kind& kind);
  ~QORStepAP203BrepSR() override;
  void AddElement(DXSdaiAppInstance* item) override;

 private:
  const Kind& _Kind;
  DXSdaiAggrInstance* _Items = nullptr;
};

class QORStepAP203EBWSR final : public QORStepAP203ShapeRep {
 public:
  QORStepAP203EBWSR(DXSdaiModel* model, DXSdaiAppInstance* context);
  ~QORStepAP203EBWSR() override;
  void AddElement(DXSdaiAppInstance* item) override;

 private:
  DXSdaiAggrInstance* _EdgeCurveSetElements = nullptr;
};

class QORStepAP203GBSSR final : public QORStepAP203ShapeRep {
 public:
  QORStepAP203GBSSR(DXSdaiModel* model, DXSdaiAppInstance* context);
  ~QORStepAP203GBSSR() override;
  void AddElement(DXSdaiAppInstance* item) override;

 private:
  DXSdaiAggrInstance* _GeomSetElements = nullptr;
};

class QORStepAP203MSSR final : public QORStepAP203ShapeRep {
 public:
  QORStepAP203MSSR(DXSdaiModel* model, DXSdaiAppInstance* context);
  ~QORStepAP203MSSR() override;
  void AddElement(DXSdaiAppInstance* item) override;

 private:
  DXSdaiAggrInstance* _Items = nullptr;
};

class QORStepAP203SupplementalGeometrySR final : public QORStepAP203ShapeRep {
 public:
  QORStepAP203SupplementalGeometrySR(DXSdaiModel* model, DXSdaiAppInstance* context, DXSdaiAppInstance* productShape);
  void AddElement(DXSdaiAppInstance* item) override;

 private:
  DXSdaiAggrInstance* _Items = nullptr;
};

class QORStepAP203SR final : public QORStepAP203ShapeRep {
 public:
  // How AddElement files an item into the product's shape representation.
  enum Mode : int { kItems = 0, kGeometricSet = 1, kWireframe = 2 };

  explicit QORStepAP203SR(QORSTEPExportInterface* context);
  void AddElement(DXSdaiAppInstance*) override {}
  void AddElement(DXSdaiAppInstance* item, int mode);

 private:
  QORSTEPExportInterface* _Context;
  DXSdaiAggrInstance* _Items = nullptr;
  DXSdaiAggrInstance* _GeoSetElements = nullptr;
  DXSdaiAggrInstance* _WireframeBoundary = nullptr;
};

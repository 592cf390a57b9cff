#pragma once
// The shape-representation builders of the application-protocol interface: each makes (on its
// first item) and fills one representation that written items are filed into.
//
// | builder                               | representation                                    | AddElement appends to            |
// | QORStepAP203ABSR                      | ADVANCED_BREP_SHAPE_REPRESENTATION "NONE"         | ITEMS                            |
// | QORStepAP203FBSR                      | FACETED_BREP_SHAPE_REPRESENTATION "NONE"          | ITEMS                            |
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

class QORStepAP203ABSR final : public QORStepAP203ShapeRep {
 public:
  QORStepAP203ABSR(DXSdaiModel* model, DXSdaiAppInstance* context);
  ~QORStepAP203ABSR() override;
  void AddElement(DXSdaiAppInstance* item) override;

 private:
  DXSdaiAggrInstance* _BrepSetElements = nullptr;
};

class QORStepAP203FBSR final : public QORStepAP203ShapeRep {
 public:
  QORStepAP203FBSR(DXSdaiModel* model, DXSdaiAppInstance* context);
  ~QORStepAP203FBSR() override;
  void AddElement(DXSdaiAppInstance* item) override;

 private:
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

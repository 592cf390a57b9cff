#pragma once
// The application-protocol interface of the export: an extension of every STEP environment
// (late type "QORSTEPEnvironnement"), so one lives per export context. It installs the element
// mapping (InitializeP42Mapping) and files each written item by the first letter of its
// representation name:
//
// | first letter                  | AP203                              | other protocols                  |
// | 'A'                           | ADVANCED_BREP_SHAPE_REPRESENTATION | the product's ITEMS              |
// | 'C', and 'G'/'S' whose 23rd   | "supplemental geometry" CONSTRUCTIVE_GEOMETRY_REPRESENTATION     |
// |   character is 'W'            |   (both)                           |                                  |
// | 'F'                           | FACETED_BREP_SHAPE_REPRESENTATION (both)                        |
// | 'E'                           | EDGE_BASED_WIREFRAME_SHAPE_REP.    | one EDGE_BASED_WIREFRAME_MODEL   |
// | 'G', 'S'                      | GEOMETRICALLY_BOUNDED_SURFACE_...  | one GEOMETRIC_SET                |
// | 'M'                           | MANIFOLD_SURFACE_SHAPE_REP.        | the product's ITEMS              |
//
// Each representation is made on its first item; an AP203 one, and the faceted B-rep one, is then
// related to the product's shape representation by a SHAPE_REPRESENTATION_RELATIONSHIP.
#include <memory>

#include "QORExtension.h"
#include "QORISTEPAPInterface.h"
#include "QORStepAP203ShapeRep.h"

class QOR_EXPORT QORSTEPAP203Interface : public QORExtensionAdapter, public virtual QORISTEPAPInterface {
 public:
  QORSTEPAP203Interface();
  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  static QORBaseUnknown* CreateComponent();
  using QORExtensionAdapter::QueryInterface;

  HRESULT InitializeAPMapping(QORExchangeMapping* mapping) override;
  HRESULT RefreshAP() override { return 0; }
  void _SearchOrCreateAP203Rep(QORSTEPExportInterface* context, DXSdaiAppInstance* item,
                               const QORUnicodeString& representationName) override;
  DXSdaiAppInstance* _SearchAP203Rep(QORSTEPExportInterface* context, const QORUnicodeString& representationName) override;

 protected:
  ~QORSTEPAP203Interface() override;

 private:
  std::unique_ptr<QORStepAP203SR> _ShapeRep;
  std::unique_ptr<QORStepAP203BrepSR> _AdvancedBrep;
  std::unique_ptr<QORStepAP203BrepSR> _FacetedBrep;
  std::unique_ptr<QORStepAP203MSSR> _ManifoldSurface;
  std::unique_ptr<QORStepAP203EBWSR> _EdgeBasedWireframe;
  std::unique_ptr<QORStepAP203SupplementalGeometrySR> _SupplementalGeometry;
  std::unique_ptr<QORStepAP203GBSSR> _GeometricallyBoundedSurface;
};

QOR_EXPORT QORBaseUnknown* CreateTIEQORISTEPAPInterfaceQORSTEPAP203Interface(QORBaseUnknown* impl);

#pragma once
// The base of every element writer (points, vertices, curves, surfaces, edges, loops, faces,
// shells, solids, wires, axis systems, polyhedral geometry).
//
// A writer is made by the element mapping (QORStepElementMapping.h) for one exchange element and
// answers the host's QORIExchangeElement. Its Create is a template method: the subclass writes
// the entity (CreateInStep) and names the shape representation that should receive it
// (GetRepName: "GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION" for curves, surfaces,
// points, vertices and wires, "EDGE_BASED_WIREFRAME_SHAPE_REPRESENTATION" for edges and loops,
// "MANIFOLD_SURFACE_SHAPE_REPRESENTATION" for faces and shells,
// "ADVANCED_BREP_SHAPE_REPRESENTATION" for solids, "Construction Geometry" for axis systems,
// " " for polylines and meshes); the base files the item through the export context
// (QORSTEPExportInterface::StoreElement), which sorts it into the protocol's shape
// representations by the first letter of the name.
//
// A writer of its own:
//
//   class QORStepThing final : public QORStepElement {
//    public:
//     static const QORMetaClass* MetaObject();            // {"QORStepThing", QORStepElement::MetaObject()}
//     const QORMetaClass* GetMetaObject() const override;
//     static QORIExchangeElement_var CreateElement() { return Make<QORStepThing>(); }  // the mapping's factory
//     DXSdaiAppInstance* CreateInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context) override;
//     QORUnicodeString GetRepName() override { return kGeometricallyBoundedSurface; }
//     DXSdaiAppInstance* GetSdaiInstance() const override { return _Instance; }
//    private:
//     DXSdaiAppInstance* _Instance = nullptr;
//   };
//
// What CreateInStep does, with the tools of this base:
// - Settings: the static QORStepTools queries (IsAP242Requested, IsColorsLayersRequested, ...)
//   and the export's options (context->GetStepOptions(), may be null).
// - Entities: the creators of entity_creators/ (QORStepGeometryCreators.h,
//   QORStepTopologyCreators.h, QORStepPresentationCreators.h, ...) in context->GetSdaiModel().
// - Sub-elements: ReusableInstance first (what was written for the sub-element in this model),
//   else ConstructWriter and the sub-writer's CreateInStep (not Create: a part of a composite
//   is not filed on its own); WriterOf gives the sub-writer's QORStepElement.
// - Results: every writer records for the element it was given the code it earned
//   (PutResult: kWritten only for an entity actually in the model) and reports it
//   (ReportElement). Codes are those of QORExchangeMapping.h.
// - Traces: GetStepTrace().Put(level, "...\n") with the levels of the Parts (2 banners, 3 to 9
//   writer details and errors, 10 creators).
// - Errors: the platform raises QORDXError; a writer that catches one records kNotWritten,
//   traces "<E> ..." and raises it again (Create, the template, absorbs it).
#include "DXSdai.h"
#include "QORIExchangeTopology.h"
#include "QORUnicodeString.h"

class DXSdaiModel;
class DXSdaiAppInstance;
class QORSTEPExportInterface;

class QOR_EXPORT QORStepElement : public virtual QORIExchangeElement {
 public:
  // Result codes recorded per element (PutResult).
  static constexpr int kErrorCaught = -1;        // an error caught by the body driver
  static constexpr int kNotWritten = 0;          // no context or model, a failure, a caught error
  static constexpr int kWritten = 1;             // the entity is in the model
  static constexpr int kWrongInterface = 3;      // the element does not answer the writer's interface
  static constexpr int kSubElementMissing = 4;   // a sub-element has no writer or was not written
  static constexpr int kInvalidBSpline = 6;      // invalid B-spline data

  // Representation names.
  static constexpr const char* kAdvancedBrep = "ADVANCED_BREP_SHAPE_REPRESENTATION";
  static constexpr const char* kFacetedBrep = "FACETED_BREP_SHAPE_REPRESENTATION";
  static constexpr const char* kManifoldSurface = "MANIFOLD_SURFACE_SHAPE_REPRESENTATION";
  static constexpr const char* kEdgeBasedWireframe = "EDGE_BASED_WIREFRAME_SHAPE_REPRESENTATION";
  static constexpr const char* kGeometricallyBoundedSurface = "GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION";
  static constexpr const char* kConstructionGeometry = "Construction Geometry";

  static const QORMetaClass* MetaObject();
  const QORMetaClass* GetMetaObject() const override;
  // Also answers kWriterIID with the writer itself (WriterOf), directly or through a tie.
  HRESULT QueryInterface(const IID& iid, void** out) override;

  // QORIExchangeElement. Create writes `element` (CreateInStep), names its representation
  // (GetRepName, "Construction Geometry" for construction geometry) and files the item, outside
  // IFC only under a name that is not empty; always answers a null handle. Errors of the
  // platform are traced, told to the error sink with the element they left out, and absorbed.
  QORBaseUnknown_var Create(QORBaseUnknown_var& element, QORIExchangeInterface_var& exchangeInterface) override;
  HRESULT GetCreationInfo(QORBaseUnknown_var& info) override;  // E_NOINTERFACE
  HRESULT SetCreationInfo(QORBaseUnknown_var info) override;   // S_OK

  // Writes the element's entity into the context's model; the base writes nothing (null).
  virtual DXSdaiAppInstance* CreateInStep(QORBaseUnknown_var& element, QORSTEPExportInterface* context);
  virtual QORUnicodeString GetRepName() = 0;
  // The instance the last CreateInStep wrote (the composite's writers reuse it), null when none.
  virtual DXSdaiAppInstance* GetSdaiInstance() const = 0;

  // IFC output: styles `item` with the colour (red, green, blue, transparency in 0..1) through
  // one IFCPRESENTATIONSTYLEASSIGNMENT per colour (in IFC4X3, which has none, the IFCSURFACESTYLE
  // itself), cached within the model, and one IFCSTYLEDITEM; 1 when the styled item was written.
  // A component outside 0..1 (the no-colour marker 2.0) styles nothing.
  static int SetIfcGraphicProperty(QORSTEPExportInterface* context, DXSdaiAppInstance* item, double red, double green,
                            double blue, double transparency);
  // Empties the IFC style cache (a representation document does when it starts).
  static void InitializeIfcColors();
  // Entries of the IFC style cache, for tests.
  static int IfcStyleCount();
  // The colour of an element as the IFC writers style it: red, green, blue from its property
  // (white when it has none or the read fails) and its transparency, 1 - its opacity (0 when it
  // gives none: no opacity means opaque).
  static void ReadColour(const QORBaseUnknown_var& element, double colour[4]);

  // Writers are many, small, and go together (with the results of their mapping): they are
  // carved one after the other from blocks of their own, each block going back to the system
  // once the last of its writers is gone, so that making a writer is a bump of a pointer and
  // the release of an export's writers sweeps memory in the order it was written. (Under the
  // address sanitizer, from the heap, so that it watches each writer.)
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  // --- Tools of the writers --------------------------------------------------------------------

  // A new writer of class W as the mapping's factories answer it (the handle holds the only
  // reference).
  template <class W>
  static QORIExchangeElement_var Make() {
    return QORIExchangeElement_var::Adopt(new W);
  }
  // The QORStepElement behind a writer handle, null when the handle holds another writer: asked
  // by an identifier of its own, which costs a virtual call where a cast through the virtual
  // bases costs hundreds of instructions, and the composite writers ask for each of their parts.
  static QORStepElement* WriterOf(const QORBaseUnknown_var& writer);
  static constexpr IID kWriterIID = QORParseGuid("{BFD97CC7-61CF-472C-8FB9-34BB176F378D}");
  // A new writer for `element` through the installed element mapping (null without mapping or
  // when no entry fits); with `type`, the entry of exactly that exchange interface.
  static QORIExchangeElement_var ConstructWriter(const QORBaseUnknown_var& element, const IID* type = nullptr);
  // The instance written earlier for `element` in the context's model, by the writer recorded
  // as its result and not recorded as failed; null otherwise (then the caller writes it).
  static DXSdaiAppInstance* ReusableInstance(const QORBaseUnknown_var& element, const QORSTEPExportInterface* context);
  // Records this writer's result for `element` in the installed mapping.
  HRESULT PutResult(const QORBaseUnknown_var& element, int code);
  // Reports the element's outcome to the report adapter (when one exists) under its
  // QORIExchangeProperty pointer (null when it has none).
  static void ReportElement(const QORBaseUnknown_var& element, int code);
  // Whether the element reports itself construction geometry.
  static bool IsConstruction(const QORBaseUnknown_var& element);

 protected:
  QORStepElement() = default;
  ~QORStepElement() override = default;
};
using QORStepElement_var = QORVar<QORStepElement>;

QOR_EXPORT QORBaseUnknown* CreateTIEQORIExchangeElementQORStepElement(QORBaseUnknown* impl);

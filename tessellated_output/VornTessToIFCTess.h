#pragma once
// The IFC tessellation converter: the tessellated form of one representation (the host's
// QORIExchangeTessellatedRepresentation) as IFC geometry, each top-level item added to the items
// aggregate given and styled with IFC surface styles.
//
// Item nodes (solid, surfacic, custom) become one item each: in the IFC4 family an
// IFCTRIANGULATEDFACESET (de-duplicated vertices with their normals, an IFCINDEXEDCOLOURMAP
// when its faces have colours of their own); in IFC2X3 an IFCFACETEDBREP over an IFCCLOSEDSHELL
// for a solid and an IFCSHELLBASEDSURFACEMODEL over an IFCOPENSHELL otherwise, of triangular
// IFCFACEs over IFC Cartesian points shared within the model. Items are placed by the positions
// of the root and of the containers above them; a container's colour styles the items of its
// subtree (the innermost coloured container wins).
//
// Colours: the host gives red, green, blue 0..255 and a transparency 0 (opaque) to 255; they are
// turned into reals 0..1 once, when read (ReadColour), and the transparency stays a transparency
// down to IFCSURFACESTYLERENDERING.TRANSPARENCY (an indexed colour map's OPACITY is 1 minus it).
//
// Process-wide caches, on the export thread: the IFC point map, the style cache and the vertex
// map. The point map and the style cache hold instances of one model: a conversion into another
// model empties them first (models are told apart by name, which is unique within the process),
// and InitializeIfcTessColors empties them on request.
#include <vector>

#include "QORMathPoint.h"
#include "QORMathTransformation.h"
#include "QORRawColl.h"
#include "QORStepTessellatedWalk.h"

class DXSdaiModel;
class DXSdaiAggrInstance;
class DXSdaiAppInstance;

class QOR_EXPORT VornTessToIFCTess {
 public:
  // Empties the IFC point map.
  virtual ~VornTessToIFCTess();

  // Converts every root node of the representation (released here) into the model; always 1. A
  // node whose query fails is skipped, a node whose kind query fails is taken as a custom node.
  // A host error (the platform's error exception) while a node is asked about leaves that node
  // out with what it holds, and the exchange error sink says which node of which representation
  // and why; every query of an item comes before any of it is written, so nothing of it stays.
  static int Convert(QORIExchangeTessellatedRepresentation_var representation, DXSdaiModel*& model,
                     DXSdaiAggrInstance*& items);

  // Empties the style cache and the IFC point map.
  static void InitializeIfcTessColors();

  // A colour as the converter carries it: reals 0..1, the fourth a transparency.
  struct Colour {
    bool present = false;
    double red = 0, green = 0, blue = 0, transparency = 0;
  };
  // The colour of a node or primitive: present when the host answers red, green and blue, each
  // 0..255, with a transparency 0..255 (0 opaque) or without one (then opaque); a value out of
  // that range gives no colour.
  static Colour ReadColour(const QORStepTess::Representation& representation, const QORBaseUnknown_var& node);

  // One level of the walk: a node and its position.
  struct Frame {
    QORBaseUnknown_var node;
    QORMathTransformation position;
  };
  using NodeStack = std::vector<Frame>;

  // The vertices, normals and triangles of one face set, filled by the face-primitive walk:
  // three 1-based vertex indices per triangle, one point per vertex, three normal values per
  // vertex (their count falls short of three per point when a primitive gives no normals).
  struct FaceSetLists {
    QORRawCollint indices;
    std::vector<QORMathPoint> points;
    std::vector<float> normals;
    void Clear() {
      indices.Clear();
      points.clear();
      normals.clear();
    }
  };

  // The node's position: S_OK with the transformation, S_FALSE (1) and the identity when it has
  // none, the failure (and `position` unchanged) when the query fails.
  static HRESULT GetNodeOrientationMatrix(const QORStepTess::Representation& representation,
                                          const QORBaseUnknown_var& node, QORMathTransformation& position);
  // The positions of the stack composed from the root down; 1 (and the identity) for an empty
  // stack, else 0.
  static int GetAbsoluteTransformation(const NodeStack& stack, QORMathTransformation& transformation);
  // What an item node holds: 0 faces, 1 lines and no faces, 2 points only, -1 no children (or a
  // failed child count or primitive-kind query).
  static int GetRealType(const QORStepTess::Representation& representation, const QORBaseUnknown_var& node);

 private:
  // The walk (the container colour is that of the innermost coloured container above).
  static HRESULT ProcessNode(const QORStepTess::Representation& representation, const QORBaseUnknown_var& node,
                             DXSdaiModel* model, DXSdaiAggrInstance* items, NodeStack& stack,
                             const Colour& container);
  static HRESULT ProcessContainerNode(const QORStepTess::Representation& representation,
                                      const QORBaseUnknown_var& node, DXSdaiModel* model, DXSdaiAggrInstance* items,
                                      NodeStack& stack, const Colour& container);
  static HRESULT ProcessRepresentationNode(const QORStepTess::Representation& representation,
                                           const QORBaseUnknown_var& node, int kind, DXSdaiModel* model,
                                           DXSdaiAggrInstance* items, const NodeStack& stack, Colour nodeColour,
                                           const Colour& container);

  // IFC2X3: faceted B-rep of a solid node, shell-based surface model of the others.
  static HRESULT CreateSdaiFacetedBrep(const QORStepTess::Representation& representation,
                                       const QORBaseUnknown_var& node, DXSdaiModel* model, DXSdaiAggrInstance* items,
                                       const QORMathTransformation& transformation, const Colour& nodeColour,
                                       const Colour& container);
  static HRESULT CreateSdaiShellBasedSurfaceModel(const QORStepTess::Representation& representation,
                                                  const QORBaseUnknown_var& node, DXSdaiModel* model,
                                                  DXSdaiAggrInstance* items,
                                                  const QORMathTransformation& transformation,
                                                  const Colour& nodeColour, const Colour& container);
  // The two above: the faces of the node in a closed shell under a faceted B-rep (`solid`) or in
  // an open shell under a shell-based surface model.
  static HRESULT CreateShellItem(const QORStepTess::Representation& representation, const QORBaseUnknown_var& node,
                                 DXSdaiModel* model, DXSdaiAggrInstance* items,
                                 const QORMathTransformation& transformation, const Colour& nodeColour,
                                 const Colour& container, bool solid);
  // The IFC4 family: one triangulated face set.
  static HRESULT CreateSdaiTriangulatedFaceSet(const QORStepTess::Representation& representation,
                                               const QORBaseUnknown_var& node, DXSdaiModel* model,
                                               DXSdaiAggrInstance* items, const QORMathTransformation& transformation,
                                               Colour nodeColour, const Colour& container);

  // The face-primitive walk over the node's children: faces into `faces` (faceted mode, under
  // the transformation) or vertices and triangles into `lists` (triangulated mode, untransformed).
  // `common` receives the colour shared by every face primitive when there is one (else it is
  // not present). The result of the last primitive handled.
  static HRESULT Process_child_GP_Node(const QORStepTess::Representation& representation,
                                       const QORBaseUnknown_var& node, DXSdaiModel* model,
                                       std::vector<DXSdaiAppInstance*>* faces,
                                       const QORMathTransformation& transformation, const Colour& nodeColour,
                                       Colour& common, FaceSetLists* lists);

  // Faceted mode, one primitive: a face per triangle (placed by the transformation, turned over
  // when it mirrors), each styled with the primitive's colour when it has one. A separate
  // triangle whose placed corners are collinear, and any triangle two of whose corners the point
  // map merges, gives no face.
  static HRESULT CreateIFCFaceMesh(DXSdaiModel* model, std::vector<DXSdaiAppInstance*>& faces,
                                   const QORMathTransformation& transformation, const QORStepTess::FaceMesh& mesh,
                                   const Colour& colour);
  // Triangulated mode, one primitive: its triangles appended to the lists, each with the colour
  // index.
  static HRESULT CreateTriangles(const QORStepTess::FaceMesh& mesh, FaceSetLists& lists, int colourIndex);
  // The 1-based index of the vertex at entry `entry` of the mesh (its point in single precision
  // and its normal), added to the lists when new.
  static int GetVertexIndex(const QORStepTess::FaceMesh& mesh, int entry, FaceSetLists& lists);

  static DXSdaiAppInstance* CreateIfcFaceBound(DXSdaiModel* model, DXSdaiAppInstance* loop);
  // Null when two of the points are one instance.
  static DXSdaiAppInstance* CreateTriangleIfcPolyLoop(DXSdaiModel* model, DXSdaiAppInstance* a, DXSdaiAppInstance* b,
                                                      DXSdaiAppInstance* c);
  // The point of the IFC point map at that position, written on first use.
  static DXSdaiAppInstance* CreateSdaiIfcCartesianPoint(DXSdaiModel* model, const QORMathPoint& point);
  // Collinear within the modeller's length resolution (the scale of the "GeometricModeler"
  // settings): the triangle's height over its longest side is below it.
  static bool IsColinear(const QORMathPoint& a, const QORMathPoint& b, const QORMathPoint& c, double resolution);

  // Styles the item with the colour through the style cache; 1 when the IFCSTYLEDITEM was
  // written, 0 without model or item or when an entity is missing.
  static int SetIfcGraphicProperty(DXSdaiModel* model, DXSdaiAppInstance* item, double red, double green, double blue,
                                   double transparency);
};

#pragma once
// The design of a model read by OpenCASCADE, built through the platform's design builder.
//
// Products and instances come from the XCAF assembly: one product per XCAF shape (assembly or
// part) that stands for a product of the source, one instance per component with its placement.
// Shapes of no product of their own (ShapeSource::products) belong to the product that holds
// them: their shapes, placed where they are held, join its geometry. A part's shape becomes the "BoundaryRepresentation"
// of its product with up to four bodies, one per kind of content (the body writer writes one kind
// per body): its solids as volumes, the shells and faces of no solid as open shells, its free
// wires and edges as lonely wires, its free vertices as lonely points.
//
// Every sub-shape is one element, shared as OpenCASCADE shares it: elements are made in the order
// of TopExp::MapShapes (vertices, edges, faces, shells, solids), so that the n-th element of a
// kind stands for the n-th sub-shape of that kind, and an edge of two faces is one edge used by
// two loops. Conventions of the exchange model:
// - an edge is taken forward: its start vertex lies at its first parameter, never reversed;
// - a face is reversed when its normal in its solid or shell opposes its surface's; its loops run
//   as OpenCASCADE explores the face so oriented, outer loop first;
// - the void shells of a solid are written as closed shells of their own (faces turned towards
//   the material), since the writer turns them round;
// - degenerated edges (no 3D curve, one vertex) are left out of the loops and of the model: a
//   loop stays closed without them;
// - seam edges are one edge used twice by the loop, once each way.
// What the platform's modeller refuses is left out as it is converted, with a warning naming the
// sub-shape and why, so that the rest of a part that converts only in part is written
// (PartConverter.h): geometry beyond its size box or below its resolution, edges without a curve,
// faces whose loops lost an edge or do not close, faces without loops; a solid whose shells are
// not closed by the modeller's rule is written as open shells.
// Names, colours, opacity and visibility come from XCAF labels of parts and their sub-shapes.
// With the tessellation, each part's product also gets a "TessellatedRepresentation" of
// OpenCASCADE's mesh (PartTessellation.cpp).
#include <string>
#include <vector>

#include "QORExchangeDesign.h"
#include "ShapeSource.h"

struct DesignOptions {
  // Also OpenCASCADE's triangulation of every part, as the product's "TessellatedRepresentation";
  // its nodes and the exact elements they stand for share modeller identifiers.
  bool tessellate = false;
};

struct DesignSummary {
  int products = 0, instances = 0, solids = 0, faces = 0, edges = 0, vertices = 0;
  std::vector<std::string> warnings;  // what reading and converting left out, and why
};

// Null, with the reason in `error`, when the model holds no geometry at all. The summary's
// warnings begin with the source's.
QORDXDesign BuildDesign(const ShapeSource& source, const DesignOptions& options, DesignSummary& summary,
                        std::string& error);

// Writes the design file of `design` at `path` when the platform's loader takes it back: it is
// written beside `path` first and read back, so that no file the loader refuses is left at
// `path` (an older file there stays). False, with the loader's or the file system's reason.
bool SaveLoadableDesign(const QORDXDesign& design, const std::string& path, std::string& error);

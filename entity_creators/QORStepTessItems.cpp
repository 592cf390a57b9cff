/*
 * Builds STEP tessellation entities in a model and fills their index lists from flat point,
 * triangle, strip and fan arrays. Face input first passes through FaceRuns, which settles the
 * counts, and is then written as nested aggregates by a small index function. Two numbering
 * schemes are in use: a separate face numbers its own points and reaches the shared coordinates
 * list through PNINDEX, while a surface set numbers the list directly, so its entries are shifted
 * by the points already there. Sets are therefore created empty first and extended afterwards, and
 * the coordinates list is the state that successive items share.
 */
#include "QORStepTessItems.h"

#include "QORDXTrace.h"
#include "QORMath3x3Matrix.h"
#include "QORSdaiCreatorHelper.h"
#include "STEPGeometryOperation.h"

namespace {

void Trace(std::string_view line) { GetStepTrace().Put(10, line); }

double LengthFactor() { return QORSdaiCreatorHelper::LengthFactor(); }

// A count as far as the array it describes can back it.
int Checked(int count, const void* array) { return array && count > 0 ? count : 0; }

// Offset form: the position of a point's x value in a flat array of three values per point.
int OffsetToIndex(int offset) { return offset / 3 + 1; }

// Looks the aggregate up without making one, so a reader such as CreateSdaiConnectingEdgeMesh can
// tell that a face has no PNINDEX without changing the face.
DXSdaiAggrInstance* Existing(DXSdaiAppInstance* instance, DXSdaiName attr) {
  return QORDXSdaiHelper::Instance::GetAggregate(instance, attr);
}
// Reuses the aggregate that is already there, so a second face or line added to a set continues
// the lists the first one filled; one is made when the lookup finds none.
DXSdaiAggrInstance* GetOrCreate(DXSdaiAppInstance* instance, DXSdaiName attr) {
  if (DXSdaiAggrInstance* aggr = Existing(instance, attr)) return aggr;
  return instance->CreateAggrInstance(attr);
}

// Appends one inner list of n entries, each turned into a written index.
template <class ToIndex>
void AppendRun(DXSdaiAggrInstance* outer, const int* entries, int n, ToIndex toIndex) {
  // A null outer list or a refused inner list drops this run quietly. With OffsetToIndex the
  // entries 0, 3, 6 are written as 1, 2, 3.
  DXSdaiAggrInstance* inner = outer ? outer->CreateAggrInstance() : nullptr;
  if (!inner) return;
  for (int i = 0; i < n; ++i) inner->AddMember(toIndex(entries[i]));
}

// The triangles, strips and fans of one face, each count checked against its arrays.
struct FaceRuns {
  // The pointers are borrowed from the caller and not copied, so the arrays must outlive this
  // object. After construction no count is negative, and a count above zero means that the arrays
  // it needs are not null; the loops below rely on this and do not test the pointers again.
  int nbTriangles = 0;
  const int* triangles = nullptr;
  int nbStrips = 0;
  const int* stripIndices = nullptr;
  const int* stripLengths = nullptr;
  int nbFans = 0;
  const int* fanIndices = nullptr;
  const int* fanLengths = nullptr;

  // Strips and fans need two arrays each, so a missing entry array or a missing length array
  // brings the count to 0. The lengths themselves are not examined here; PutRuns deals with them
  // one by one.
  FaceRuns(int nt, const int* t, int ns, const int* si, const int* sl, int nf, const int* fi, const int* fl)
      : nbTriangles(Checked(nt, t)),
        triangles(t),
        nbStrips(si ? Checked(ns, sl) : 0),
        stripIndices(si),
        stripLengths(sl),
        nbFans(fi ? Checked(nf, fl) : 0),
        fanIndices(fi),
        fanLengths(fl) {}
  // Looks at the counts alone: a face whose strips all have length 0 still counts as not empty.
  bool IsEmpty() const { return nbTriangles == 0 && nbStrips == 0 && nbFans == 0; }

  // Single triangles first, then the strips, each strip starting where the one before ended.
  template <class ToIndex>
  void PutStrips(DXSdaiAggrInstance* strips, ToIndex toIndex) const {
    if (!strips) return;
    // A lone triangle is written as a strip of three entries, which is why it shares the strip
    // aggregate.
    for (int t = 0; t < nbTriangles; ++t) AppendRun(strips, triangles + 3 * t, 3, toIndex);
    PutRuns(strips, nbStrips, stripIndices, stripLengths, toIndex);
  }
  template <class ToIndex>
  void PutFans(DXSdaiAggrInstance* fans, ToIndex toIndex) const {
    if (fans) PutRuns(fans, nbFans, fanIndices, fanLengths, toIndex);
  }

 private:
  // A run of no entries has no triangle and is left out.
  template <class ToIndex>
  static void PutRuns(DXSdaiAggrInstance* outer, int count, const int* entries, const int* lengths, ToIndex toIndex) {
    for (int r = 0; r < count; ++r) {
      // A length below 1 is passed over without moving `entries`, so it takes up no input. With
      // lengths 4, 0, 3 the runs written start at entries 0 and 4.
      if (lengths[r] < 1) continue;
      AppendRun(outer, entries, lengths[r], toIndex);
      // The runs lie end to end with no stored start positions, so each start depends on the
      // lengths before it. Leaving out this step would make later runs repeat the entries of the
      // first.
      entries += lengths[r];
    }
  }
};

// How many runs of `lengths` the entries can hold: the runs before the first that would read
// past them.
int RunsBackedBy(const std::vector<int>& lengths, std::size_t entries) {
  // Counts entries used so far. For lengths 4, 5, 3 and 8 entries, the first run fits (4), the
  // second would need 9, and the result is 1.
  std::size_t used = 0;
  int count = 0;
  for (int length : lengths) {
    // A zero or negative length uses no entries but is still counted below, so the result remains
    // a valid count of leading items in `lengths`, in step with how PutRuns walks them.
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
    // Stops for good instead of trying the next run: a later run begins where this one would have
    // ended, so it has no valid start even if it is short enough.
    if (used + n > entries) break;
    used += n;
    ++count;
  }
  return count;
}

// Appends a face's points and normals to a surface set and its runs, renumbered into the set's
// list by `toIndex(entry, pointsBefore)`.
template <class Real, class ToIndex>
void AddFace(DXSdaiAppInstance* set, int nbPoints, const Real* points, int nbNormals, const Real* normals,
             const FaceRuns& runs, ToIndex toIndex) {
  const double factor = LengthFactor();
  if (!set) return;
  DXSdaiAppInstance* list = set->GetAttr("COORDINATES").GetInstance();
  if (!list) return;
  // m serves as the number of points in the list before this face, the shift for its indices. The
  // append must come before the count on the next line, which then includes the new points. With 4
  // points present and 3 added, m is 4 and pnmax is 7.
  const int m = QORStepTess::AppendToList(list, nbPoints, points, factor);
  const int pnmax = QORStepTess::PointCount(list);
  // A normal count of 0 with normals given: one normal per point.
  const int normalCount = nbNormals > 0 ? nbNormals : nbPoints;
  // Checked turns a null normal array into 0, whatever count was chosen above, so the pointer is
  // not read in that case.
  if (DXSdaiAggrInstance* setNormals = GetOrCreate(set, "NORMALS"))
    QORStepTess::AppendNormals(setNormals, Checked(normalCount, normals), normals);
  // Replaces the value left by the face before: PNMAX is the total of the list, not the size of
  // this face.
  set->PutAttr("PNMAX", sdaiINTEGER, DXSdaiPrimitiveH(pnmax));
  // The index function receives just the entry; the shift by m is added here. With m = 4, offset 6
  // becomes 3 and is written as 7, and in the sequence form point number 3 becomes 7 as well.
  const auto index = [m, &toIndex](int entry) { return toIndex(entry) + m; };
  runs.PutStrips(GetOrCreate(set, "TRIANGLE_STRIPS"), index);
  runs.PutFans(GetOrCreate(set, "TRIANGLE_FANS"), index);
}

// Shared by the float and double forms of AddLineToCurveSet. Each call adds one new inner list to
// LINE_STRIPS, so separate lines are not joined.
template <class Real>
void AddLine(DXSdaiAppInstance* set, int nbPoints, const Real* points) {
  const double factor = LengthFactor();
  if (!set) return;
  DXSdaiAppInstance* list = set->GetAttr("COORDINATES").GetInstance();
  const int m = QORStepTess::AppendToList(list, nbPoints, points, factor);
  // The number of new points is measured from the list instead of taken from nbPoints, so the
  // strip refers only to points that really were added. With 5 points before and 8 after, the
  // strip is 6, 7, 8.
  const int added = QORStepTess::PointCount(list) - m;
  DXSdaiAggrInstance* strips = GetOrCreate(set, "LINE_STRIPS");
  DXSdaiAggrInstance* strip = strips ? strips->CreateAggrInstance() : nullptr;
  if (!strip) return;
  for (int i = 1; i <= added; ++i) strip->AddMember(m + i);
}

// Common path of the solid, shell and wire containers, which differ here only in entity name. The
// new aggregate comes back through `out`, and the caller fills it after the instance has been
// returned.
DXSdaiAppInstance* Container(DXSdaiModel* model, DXSdaiName entity, const QORUnicodeString& name,
                             DXSdaiName aggregate, DXSdaiAggrInstance*& out) {
  return QORSdaiCreatorHelper(model, entity).String("NAME", name).Aggregate(aggregate, out).Instance();
}

// Writes offsets as 1-based positions without any PNINDEX lookup. Whether they address the shared
// list or a face's own points depends on the attribute the caller names. A count of 0 or less
// leaves the aggregate empty.
void PutOffsets(QORSdaiCreatorHelper& item, DXSdaiName attr, int n, const int* offsets) {
  DXSdaiAggrInstance* aggr = nullptr;
  item.Aggregate(attr, aggr);
  if (!aggr) return;
  for (int i = 0; i < n; ++i) aggr->AddMember(OffsetToIndex(offsets[i]));
}

}  // namespace

DXSdaiAppInstance* CreateSdaiTessellatedShapeRepresentation(DXSdaiModel*& model, const QORUnicodeString& name,
                                                            DXSdaiAggrInstance*& items,
                                                            DXSdaiAppInstance* const& context) {
  return QORSdaiCreatorHelper(model, "TESSELLATED_SHAPE_REPRESENTATION")
      .String("NAME", name)
      .Aggregate("ITEMS", items)
      .Entity("CONTEXT_OF_ITEMS", context)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiTesselatedNode(DXSdaiModel*& model, const QORUnicodeString& name,
                                            DXSdaiAppInstance* location, DXSdaiAggrInstance*& children) {
  Trace("Start QORStepWriteTessellation::CreateSdaiTesselatedNode\n");
  // The five names joined by plus signs ask for one complex instance that is all of these types at
  // once, so NAME, LOCATION and CHILDREN can be set on the same instance although they come from
  // different types.
  QORSdaiCreatorHelper node(model,
                            "GEOMETRIC_REPRESENTATION_ITEM+REPOSITIONED_TESSELLATED_ITEM+REPRESENTATION_ITEM+"
                            "TESSELLATED_GEOMETRIC_SET+TESSELLATED_ITEM");
  node.String("NAME", name);
  if (location) node.Entity("LOCATION", location);
  return node.Aggregate("CHILDREN", children).Instance();
}

DXSdaiAppInstance* CreateSdaiSolidMesh(DXSdaiModel*& model, const QORUnicodeString& name, DXSdaiAggrInstance*& items) {
  Trace("Start QORStepWriteTessellation::CreateSdaiSolidMesh\n");
  return Container(model, "TESSELLATED_SOLID", name, "ITEMS", items);
}

DXSdaiAppInstance* CreateSdaiSurfacicMesh(DXSdaiModel*& model, const QORUnicodeString& name,
                                          DXSdaiAggrInstance*& items) {
  Trace("Start QORStepWriteTessellation::CreateSdaiSurfacicMesh\n");
  return Container(model, "TESSELLATED_SHELL", name, "ITEMS", items);
}

DXSdaiAppInstance* CreateSdaiWireMesh(DXSdaiModel*& model, const QORUnicodeString& name, DXSdaiAggrInstance*& items) {
  Trace("Start QORStepWriteTessellation::CreateSdaiWireMesh\n");
  return Container(model, "TESSELLATED_WIRE", name, "ITEMS", items);
}

DXSdaiAppInstance* CreateSdaiSurfaceSet(DXSdaiModel*& model, const QORUnicodeString& name) {
  Trace("Start QORStepWriteTessellation::CreateSdaiSurfaceSet\n");
  QORSdaiCreatorHelper set(model, "COMPLEX_TRIANGULATED_SURFACE_SET");
  // Checked before the chain below, whose arguments create a coordinates list; a schema without
  // this entity thus gets no list that nothing refers to.
  if (!set) return nullptr;
  // One variable receives every aggregate handle in turn because none is needed here: AddFace
  // later fetches the ones it fills by attribute name.
  DXSdaiAggrInstance* unused = nullptr;
  return set.String("NAME", name)
      .Entity("COORDINATES", CreateEmptySdaiCoordinatesList(model))
      .Integer("PNMAX", 0)
      .Aggregate("PNINDEX", unused)
      .Aggregate("NORMALS", unused)
      .Aggregate("TRIANGLE_STRIPS", unused)
      .Aggregate("TRIANGLE_FANS", unused)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiTessCurveSet(DXSdaiModel*& model, const QORUnicodeString& name) {
  Trace("Start QORStepWriteTessellation::CreateSdaiTessCurveSet\n");
  QORSdaiCreatorHelper set(model, "TESSELLATED_CURVE_SET");
  // As for the surface set, the test comes before the coordinates list is made. AddLine later
  // finds that list through COORDINATES and adds to LINE_STRIPS.
  if (!set) return nullptr;
  DXSdaiAggrInstance* unused = nullptr;
  return set.String("NAME", name)
      .Entity("COORDINATES", CreateEmptySdaiCoordinatesList(model))
      .Aggregate("LINE_STRIPS", unused)
      .Instance();
}

DXSdaiAppInstance* CreateSdaiFaceMesh(DXSdaiModel*& model, const QORUnicodeString& name, int nbPoints, float*,
                                      int nbNormals, float* normals, int nbTriangles, int* triangles, int nbStrips,
                                      int* stripIndices, int* stripLengths, int nbFans, int* fanIndices,
                                      int* fanLengths, int* pointOffsets, DXSdaiAppInstance*& coordinates) {
  Trace("Start QORStepWriteTessellation::CreateSdaiFaceMesh\n");
  const FaceRuns runs(nbTriangles, triangles, nbStrips, stripIndices, stripLengths, nbFans, fanIndices, fanLengths);
  // Refuses before anything is created, so a rejected face leaves both the model and the caller's
  // coordinates reference untouched.
  if (nbPoints < 1 || runs.IsEmpty()) return nullptr;
  QORSdaiCreatorHelper face(model, "COMPLEX_TRIANGULATED_FACE");
  if (!face) return nullptr;
  // Made only once the face instance exists, and stored in the caller's reference, so the next
  // item given that reference uses the same list.
  if (!coordinates) coordinates = CreateEmptySdaiCoordinatesList(model);
  face.String("NAME", name).Entity("COORDINATES", coordinates).Integer("PNMAX", nbPoints);

  DXSdaiAggrInstance* pnindex = nullptr;
  DXSdaiAggrInstance* faceNormals = nullptr;
  DXSdaiAggrInstance* strips = nullptr;
  DXSdaiAggrInstance* fans = nullptr;
  face.Aggregate("PNINDEX", pnindex)
      .Aggregate("NORMALS", faceNormals)
      .Aggregate("TRIANGLE_STRIPS", strips)
      .Aggregate("TRIANGLE_FANS", fans);
  // Indices take two steps here: a strip entry is a position in PNINDEX, and the member there is
  // the point in the shared list. With pointOffsets 12, 15, 18 PNINDEX is 5, 6, 7, and a triangle
  // 0, 3, 6 is written as 1, 2, 3, meaning points 5, 6, 7. Without pointOffsets PNINDEX stays
  // empty, which CreateSdaiConnectingEdgeMesh takes as direct numbering of the list.
  if (pnindex && pointOffsets)
    for (int i = 0; i < nbPoints; ++i) pnindex->AddMember(OffsetToIndex(pointOffsets[i]));
  QORStepTess::AppendNormals(faceNormals, Checked(nbNormals, normals), normals);
  // No shift is added, unlike in AddFace, because these numbers refer to the face's own points and
  // PNINDEX does the mapping.
  runs.PutStrips(strips, OffsetToIndex);
  runs.PutFans(fans, OffsetToIndex);
  return face.Instance();
}

void AddFaceToSurfSet(DXSdaiAppInstance*& surfaceSet, int nbPoints, float* points, int nbNormals, float* normals,
                      int nbTriangles, int* triangles, int nbStrips, int* stripIndices, int* stripLengths, int nbFans,
                      int* fanIndices, int* fanLengths, int*, DXSdaiAppInstance*&) {
  // The FaceRuns object points into the caller's arrays, which is enough because AddFace writes
  // everything before this call returns.
  const FaceRuns runs(nbTriangles, triangles, nbStrips, stripIndices, stripLengths, nbFans, fanIndices, fanLengths);
  AddFace<float>(surfaceSet, nbPoints, points, nbNormals, normals, runs, OffsetToIndex);
}

void AddFaceToSurfSet(DXSdaiAppInstance*& surfaceSet, int nbPoints, const double* points, int nbNormals,
                      const double* normals, int nbTriangles, const int* triangles, int nbStrips,
                      const int* stripIndices, const int* stripLengths, int nbFans, const int* fanIndices,
                      const int* fanLengths, const int*, DXSdaiAppInstance* const&) {
  const FaceRuns runs(nbTriangles, triangles, nbStrips, stripIndices, stripLengths, nbFans, fanIndices, fanLengths);
  AddFace<double>(surfaceSet, nbPoints, points, nbNormals, normals, runs, OffsetToIndex);
}

// The vectors are held by value for the whole call, so the raw pointers taken from them below stay
// valid until AddFace has finished.
void AddFaceToSurfSet(DXSdaiAppInstance*& surfaceSet, std::vector<double> points,
                      std::vector<std::array<double, 3>> normals, std::vector<int> triangles,
                      std::vector<int> stripLengths, std::vector<int> stripIndices, std::vector<int> fanLengths,
                      std::vector<int> fanIndices, const int*, DXSdaiAppInstance* const&) {
  // Whole triangles only: 7 corner entries give 2 triangles and the last entry is ignored.
  // RunsBackedBy limits the strips and fans, since the raw pointers no longer carry the sizes of
  // the entry vectors.
  const FaceRuns runs(static_cast<int>(triangles.size() / 3), triangles.data(),
                      RunsBackedBy(stripLengths, stripIndices.size()), stripIndices.data(), stripLengths.data(),
                      RunsBackedBy(fanLengths, fanIndices.size()), fanIndices.data(), fanLengths.data());
  // An empty normals vector has no front element, so null is passed instead. That null also keeps
  // the rule of one normal per point from applying, because Checked turns the count into 0. The
  // index function returns its argument as it is: the entries are point numbers already.
  AddFace<double>(surfaceSet, static_cast<int>(points.size() / 3), points.data(), static_cast<int>(normals.size()),
                  normals.empty() ? nullptr : normals.front().data(), runs, [](int number) { return number; });
}

void AddLineToCurveSet(DXSdaiAppInstance*& curveSet, int nbPoints, float* points) {
  AddLine<float>(curveSet, nbPoints, points);
}
void AddLineToCurveSet(DXSdaiAppInstance*& curveSet, int nbPoints, double* points) {
  AddLine<double>(curveSet, nbPoints, points);
}

QORListPtrDXSdaiAppInstance CreateSdaiEdgeMesh(DXSdaiModel*& model, const QORUnicodeString& name, int nbPoints,
                                               float* points, int mode) {
  Trace("Start QORStepWriteTessellation::CreateSdaiEdgeMesh\n");
  QORListPtrDXSdaiAppInstance edges;
  // The schema is asked for the entity before the list is built, so an unsupported schema yields
  // an empty result and no stray coordinates list.
  if (nbPoints < 1 || !points || !model || !model->GetEntityDefinition("TESSELLATED_EDGE")) return edges;
  DXSdaiAppInstance* list = CreateSdaiCoordinatesList(model, nbPoints, points);
  // `span` is the number of points per edge and `last` the 1-based number of an edge's final
  // point. Mode 0 with 5 points gives last = 2 and 4, so edges 1-2 and 3-4, and point 5 is left
  // out. In other modes span equals nbPoints, so the loop runs once.
  const int span = mode != 0 ? nbPoints : 2;
  for (int last = span; last <= nbPoints; last += 2) {
    QORSdaiCreatorHelper edge(model, "TESSELLATED_EDGE");
    DXSdaiAggrInstance* strip = nullptr;
    edge.String("NAME", name).Entity("COORDINATES", list).Aggregate("LINE_STRIP", strip);
    if (strip) {
      for (int i = last - span + 1; i <= last; ++i) strip->AddMember(i);
      // Closing repeats the first point's number and adds no point to the list: 4 points give 1,
      // 2, 3, 4, 1.
      if (mode == 2) strip->AddMember(last - span + 1);
    }
    if (edge) edges.Append(edge.Instance());
  }
  return edges;
}

DXSdaiAppInstance* CreateSdaiEdgeMesh(DXSdaiModel*& model, const QORUnicodeString& name, int nbIndices, int* offsets,
                                      DXSdaiAppInstance*& coordinates) {
  Trace("Start QORStepWriteTessellation::CreateSdaiEdgeMesh\n");
  // The list must already exist, as the offsets would have nothing to refer to otherwise; this
  // form does not create one.
  if (nbIndices < 1 || !coordinates || !offsets) return nullptr;
  QORSdaiCreatorHelper edge(model, "TESSELLATED_EDGE");
  edge.String("NAME", name).Entity("COORDINATES", coordinates);
  PutOffsets(edge, "LINE_STRIP", nbIndices, offsets);
  return edge.Instance();
}

DXSdaiAppInstance* CreateSdaiConnectingEdgeMesh(DXSdaiModel*& model, const QORUnicodeString& name,
                                                DXSdaiAppInstance*& face1, DXSdaiAppInstance*& coordinates,
                                                int nbIndices1, int* offsets1, DXSdaiAppInstance*& face2,
                                                DXSdaiAppInstance*&, int nbIndices2, int* offsets2) {
  Trace("Start QORStepWriteTessellation::CreateSdaiEdgeMesh\n");
  if (!face1 || !coordinates || nbIndices1 < 1 || !offsets1) return nullptr;
  // A face with an empty PNINDEX numbers its own list directly.
  const DXSdaiAggrInstance* pnindex = Existing(face1, "PNINDEX");
  // c is both the size of PNINDEX and the switch between the two numberings: 0, whether the
  // aggregate is missing or empty, means that the offsets address the list directly.
  const int c = pnindex ? pnindex->GetMemberCount() : 0;
  if (c > 0 && c < nbIndices1) return nullptr;
  // Decided by the second face and its offset array alone; nbIndices2 plays no part, and a count
  // of 0 gives a connecting edge with an empty LINE_STRIP_FACE2.
  const bool connecting = face2 && offsets2;
  QORSdaiCreatorHelper edge(model, connecting ? "TESSELLATED_CONNECTING_EDGE" : "TESSELLATED_EDGE");
  if (!edge) return nullptr;
  DXSdaiAggrInstance* strip = nullptr;
  edge.String("NAME", name).Entity("COORDINATES", coordinates).Aggregate("LINE_STRIP", strip);
  if (strip)
    for (int i = 0; i < nbIndices1; ++i) {
      // A position among face1's points, counted from 1 like the PNINDEX members. With PNINDEX 5,
      // 6, 7 the offsets 3 and 6 give positions 2 and 3, written as list points 6 and 7. The range
      // test keeps GetMember within the aggregate.
      const int position = OffsetToIndex(offsets1[i]);
      if (c == 0) strip->AddMember(position);
      else if (position >= 1 && position <= c) strip->AddMember(pnindex->GetMember(position).GetInteger());
    }
  if (connecting) {
    edge.Logical("SMOOTH", THEsdaiUNKNOWN).Entity("FACE1", face1).Entity("FACE2", face2);
    // The strips per face keep the positions within each face, without going through PNINDEX; only
    // LINE_STRIP holds numbers of the shared list.
    PutOffsets(edge, "LINE_STRIP_FACE1", nbIndices1, offsets1);
    PutOffsets(edge, "LINE_STRIP_FACE2", nbIndices2, offsets2);
  }
  return edge.Instance();
}

DXSdaiAppInstance* CreateSdaiPointSet(DXSdaiModel*& model, const QORUnicodeString& name, int nbPoints, float* points,
                                      DXSdaiAppInstance*& coordinates) {
  Trace("Start QORStepWriteTessellation::CreateSdaiPointSet\n");
  if (nbPoints < 0) return nullptr;
  // A null array gives k = 0, which is not refused: the set is still created, with an empty
  // POINT_LIST.
  const int k = Checked(nbPoints, points);
  QORSdaiCreatorHelper set(model, "TESSELLATED_POINT_SET");
  if (!set) return nullptr;
  set.String("NAME", name);
  int base = 0;
  if (!coordinates) {
    coordinates = CreateSdaiCoordinatesList(model, k, points);
  } else if (k > 0) {
    // Has to be read before the append, which changes the count. With 4 points in the list and 2
    // added, base is 4 and POINT_LIST is 5, 6. For a new list base stays 0.
    base = coordinates->GetAttr("NPOINTS").GetInteger();
    QORStepTess::AppendToList(coordinates, k, points, LengthFactor());
  }
  DXSdaiAggrInstance* list = nullptr;
  set.Entity("COORDINATES", coordinates).Aggregate("POINT_LIST", list);
  if (list)
    for (int i = 1; i <= k; ++i) list->AddMember(base + i);
  return set.Instance();
}

DXSdaiAppInstance* CreateSdaiVertexMesh(DXSdaiModel*& model, const QORUnicodeString& name, int nbPoints,
                                        float* points, DXSdaiAppInstance*& coordinates) {
  Trace("Start QORStepWriteTessellation::CreateSdaiVertexMesh\n");
  const double factor = LengthFactor();
  if (nbPoints < 1 || !points) return nullptr;
  QORSdaiCreatorHelper vertex(model, "TESSELLATED_VERTEX");
  if (!vertex) return nullptr;
  vertex.String("NAME", name);
  int m = 0;
  // m remains 0 for a new list, so POINT_INDEX below is nbPoints there; for an existing list of 10
  // points and one added it is 10 + 1 = 11.
  if (coordinates) m = QORStepTess::AppendToList(coordinates, nbPoints, points, factor);
  else coordinates = CreateSdaiCoordinatesList(model, nbPoints, points);
  return vertex.Entity("COORDINATES", coordinates).Integer("POINT_INDEX", m + nbPoints).Instance();
}

DXSdaiAppInstance* CreateSdaiAxis2Placement3D(DXSdaiModel* model, const float* matrix, const float* origin) {
  if (!model || !matrix || !origin) return nullptr;
  // Reads triple i from elements 3i to 3i + 2, widening the floats to double before the matrix is
  // built.
  const auto triple = [matrix](int i) {
    return QORMathVector(double(matrix[3 * i]), double(matrix[3 * i + 1]), double(matrix[3 * i + 2]));
  };
  const QORMath3x3Matrix rotation(triple(0), triple(1), triple(2));
  const QORMathVector ref = rotation.GetFirstColumn();
  const QORMathVector axis = rotation.GetThirdColumn();
  // A zero or non-finite column has no direction: refused, as the geometry creators refuse it.
  const double refRatios[3] = {ref.GetX(), ref.GetY(), ref.GetZ()};
  const double axisRatios[3] = {axis.GetX(), axis.GetY(), axis.GetZ()};
  // Both columns and, below, all three entity definitions are checked before the first instance is
  // made, so a refusal leaves no partial placement in the model.
  if (!IsUsableDirection(refRatios) || !IsUsableDirection(axisRatios)) return nullptr;
  if (!model->GetEntityDefinition("AXIS2_PLACEMENT_3D") || !model->GetEntityDefinition("DIRECTION") ||
      !model->GetEntityDefinition("CARTESIAN_POINT"))
    return nullptr;

  QORSdaiCreatorHelper placement(model, "AXIS2_PLACEMENT_3D");
  // Takes a reference to an array of exactly three doubles, so the length travels with the type.
  // No factor is passed: direction ratios have no unit, whereas the origin below is scaled.
  const auto direction = [model](const double (&ratios)[3]) {
    return QORSdaiCreatorHelper(model, "DIRECTION").String("NAME", "").Reals("DIRECTION_RATIOS", ratios).Instance();
  };
  DXSdaiAppInstance* refDirection = direction(refRatios);
  DXSdaiAppInstance* axisDirection = direction(axisRatios);
  // The origin is a length like any other; it is not rounded, as placements of exact geometry
  // are not.
  const double location[3] = {double(origin[0]), double(origin[1]), double(origin[2])};
  DXSdaiAppInstance* point = QORSdaiCreatorHelper(model, "CARTESIAN_POINT")
                                 .String("NAME", "")
                                 .Reals("COORDINATES", location, LengthFactor())
                                 .Instance();
  // The second column is not written, since this entity derives its second axis from the other
  // two. For the identity matrix AXIS is (0, 0, 1) and REF_DIRECTION is (1, 0, 0).
  return placement.Entity("AXIS", axisDirection)
      .Entity("REF_DIRECTION", refDirection)
      .String("NAME", " ")
      .Entity("LOCATION", point)
      .Instance();
}

void QORStepTess::LinkCanonicalSurface(DXSdaiModel* model, DXSdaiAppInstance* face, DXSdaiAppInstance* surface) {
  if (!model || !face || !surface) return;
  const DXSdaiEntityDefinition* faceDef = model->GetEntityDefinition("COMPLEX_TRIANGULATED_FACE");
  // The attribute definition is needed to build the select value below, so it is looked up first;
  // a schema that lacks the entity or the attribute leaves the face as it was.
  const DXSdaiAttrDefinition* link = faceDef ? faceDef->AttrDefinition("GEOMETRIC_LINK") : nullptr;
  if (!link) return;
  face->PutAttr("GEOMETRIC_LINK", sdaiSELECT, DXSdaiPrimitiveH(DXSdaiSelectH(link, DXSdaiPrimitiveH(surface))));
}

void AddCanonicalInfo(DXSdaiModel*& model, DXSdaiAppInstance*& face,
                      const QORIExchangeTessellatedRepresentation_var& representation, const void* faceKey) {
  if (!face || !representation) return;
  // `axis` starts at (0, 0, 1) because the sphere is created with it even when no earlier query
  // has set it. The cylinder writes to an array of its own, so its direction does not reach the
  // cone or the sphere.
  double point[3] = {0, 0, 0}, axis[3] = {0, 0, 1}, cylinderAxis[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
  double radius = 0.0, angle = 0.0;
  DXSdaiAppInstance* surface = nullptr;
  // Ignores a null result, so a surface that could not be made does not displace one found by an
  // earlier query.
  const auto keep = [&surface](DXSdaiAppInstance* made) {
    if (made) surface = made;
  };
  if (SUCCEEDED(representation->GetFacePlane(faceKey, point, axis)))
    keep(CreateSdaiPlane(model, "", point, axis, nullptr));
  if (SUCCEEDED(representation->GetFaceCylinder(faceKey, point, cylinderAxis, radius)))
    keep(CreateSdaiCylinder(model, "", radius, point, cylinderAxis, nullptr));
  if (SUCCEEDED(representation->GetFaceCone(faceKey, point, axis, angle)))
    keep(CreateSdaiCone(model, "", 0.0, angle, point, axis, nullptr));
  // Only centre and radius are asked for; `axis` is whatever the plane and cone queries left. If
  // the plane query set (0, 1, 0) and the cone query did not change it, the sphere gets (0, 1, 0).
  if (SUCCEEDED(representation->GetFaceSphere(faceKey, centre, radius)))
    keep(CreateSdaiSphere(model, "", radius, centre, axis, nullptr));
  // Linked once, after all four queries, so the face receives just the surface that was kept last.
  if (surface) QORStepTess::LinkCanonicalSurface(model, face, surface);
}

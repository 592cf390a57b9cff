/*
 * Looks through a parsed STEP model for conditions under which it should not be transferred, or
 * not with sub-shape names, and puts the first one found into words. The checks share no state:
 * each walks the model's entities by their numbers, which run from 1 to NbEntities, and returns an
 * empty string when it finds nothing. EntityLabel gives messages the number an entity has in the
 * file, which is not its rank in the model. The cycle search also needs the reference graph, and
 * the size check first works out the file's length unit.
 */
#include "StepModelChecks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <sstream>
#include <unordered_map>
#include <vector>

#include <Interface_Check.hxx>
#include <STEPConstruct_UnitContext.hxx>
#include <StepGeom_CartesianPoint.hxx>
#include <StepGeom_Circle.hxx>
#include <StepGeom_ConicalSurface.hxx>
#include <StepGeom_CylindricalSurface.hxx>
#include <StepGeom_Ellipse.hxx>
#include <StepGeom_GeomRepContextAndGlobUnitAssCtxAndGlobUncertaintyAssCtx.hxx>
#include <StepGeom_GeometricRepresentationContextAndGlobalUnitAssignedContext.hxx>
#include <StepGeom_Hyperbola.hxx>
#include <StepGeom_OffsetCurve3d.hxx>
#include <StepGeom_OffsetSurface.hxx>
#include <StepGeom_Parabola.hxx>
#include <StepGeom_SphericalSurface.hxx>
#include <StepGeom_ToroidalSurface.hxx>
#include <StepGeom_Vector.hxx>
#include <StepRepr_GlobalUnitAssignedContext.hxx>
#include <StepRepr_HArray1OfRepresentationItem.hxx>
#include <StepRepr_Representation.hxx>
#include <StepRepr_RepresentationRelationship.hxx>
#include <StepRepr_RepresentationRelationshipWithTransformation.hxx>
#include <StepShape_ShapeRepresentation.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColStd_HSequenceOfTransient.hxx>

#include "QORExchangeBodyBuilder.h"

std::string EntityLabel(const Handle(StepData_StepModel)& model, const Handle(Standard_Transient)& entity) {
  return "#" + std::to_string(model->IdentLabel(entity)) + " " + model->TypeName(entity, false);
}

std::string BrokenReferences(const Handle(StepData_StepModel)& model) {
  const Handle(Interface_Check)& check = model->GlobalCheck(true);
  if (check.IsNull() || check->NbFails() == 0) return {};
  std::string reason = check->CFail(1);
  // Only the first fail is spelled out: three fails give its text and "(and 2 more)".
  if (check->NbFails() > 1) reason += " (and " + std::to_string(check->NbFails() - 1) + " more)";
  return reason;
}

// The search keeps its own stack in `path` instead of calling itself, so deep nesting in a file
// does not use up the call stack.
std::string RepresentationCycle(const Handle(StepData_StepModel)& model, const Interface_Graph& graph) {
  const int n = model->NbEntities();
  // Representations placed into others, as the transfer follows them: from the parent to the
  // child (with a transformation, the first representation is placed into the second).
  std::unordered_map<int, std::vector<int>> children;
  for (int i = 1; i <= n; ++i) {
    const auto relation = Handle(StepRepr_RepresentationRelationship)::DownCast(model->Value(i));
    if (relation.IsNull() || relation->Rep1().IsNull() || relation->Rep2().IsNull()) continue;
    // With Rep1 numbered 5 and Rep2 numbered 8, a plain relationship files 8 under 5; one with a
    // transformation files 5 under 8.
    int parent = model->Number(relation->Rep1()), child = model->Number(relation->Rep2());
    if (relation->IsKind(STANDARD_TYPE(StepRepr_RepresentationRelationshipWithTransformation))) std::swap(parent, child);
    if (parent > 0 && child > 0) children[parent].push_back(child);
  }
  auto isRepresentation = [&](int i) { return model->Value(i)->IsKind(STANDARD_TYPE(StepRepr_Representation)); };

  // Depth first from each representation, over the references and the relationships; an
  // entity met again while on the path closes a cycle.
  enum : char { kNew, kOnPath, kDone };
  // Indexed by entity number, which starts at 1; slot 0 stays unused.
  std::vector<char> state(static_cast<std::size_t>(n) + 1, kNew);
  // One entity on the path with two cursors: its references come first, counted from 1 as
  // OpenCASCADE's sequences are, then its related representations, counted from 0.
  struct Frame {
    int entity;
    Handle(TColStd_HSequenceOfTransient) references;
    int nextReference = 1;
    const std::vector<int>* related = nullptr;
    std::size_t nextRelated = 0;
  };
  std::vector<Frame> path;
  auto enter = [&](int i) {
    state[static_cast<std::size_t>(i)] = kOnPath;
    const auto found = children.find(i);
    // The pointer into `children` stays good because the map is complete before the search starts
    // and is not changed afterwards.
    path.push_back({i, graph.GetShareds(model->Value(i)), 1, found == children.end() ? nullptr : &found->second, 0});
  };
  for (int root = 1; root <= n; ++root) {
    if (state[static_cast<std::size_t>(root)] != kNew || !isRepresentation(root)) continue;
    enter(root);
    while (!path.empty()) {
      // `enter` appends to `path` and can move its frames, so `top` must not be used after it; the
      // loop continues right after entering.
      Frame& top = path.back();
      int next = 0;
      if (!top.references.IsNull() && top.nextReference <= top.references->Length())
        next = model->Number(top.references->Value(top.nextReference++));
      else if (top.related && top.nextRelated < top.related->size())
        next = (*top.related)[top.nextRelated++];
      else {
        // Both lists are used up. A finished entity is not entered again, which bounds the work on
        // entities shared by many others.
        state[static_cast<std::size_t>(top.entity)] = kDone;
        path.pop_back();
        continue;
      }
      if (next <= 0 || state[static_cast<std::size_t>(next)] == kDone) continue;
      if (state[static_cast<std::size_t>(next)] == kNew) {
        enter(next);
        continue;
      }
      // A cycle: from `next` up the path and back to it. Only one through a representation
      // makes the transfer recurse.
      const auto start = std::find_if(path.begin(), path.end(), [next](const Frame& f) { return f.entity == next; });
      // The cursor has already moved past this reference, so the search goes on behind a cycle
      // that holds no representation.
      if (std::none_of(start, path.end(), [&](const Frame& f) { return isRepresentation(f.entity); })) continue;
      std::string cycle;
      constexpr std::ptrdiff_t kShown = 6;
      for (auto f = start; f != path.end(); ++f) {
        // Up to seven entities are written in full. With eight, the first six are followed by the
        // ellipsis and the eighth, the one that closes the cycle.
        if (f - start == kShown && path.end() - f > 1) {
          cycle += "… → ";
          f = path.end() - 1;
        }
        cycle += EntityLabel(model, model->Value(f->entity)) + " → ";
      }
      return cycle + "#" + std::to_string(model->IdentLabel(model->Value(next)));
    }
  }
  return {};
}

namespace {

// The file's length unit in millimetres: the smallest of its contexts', so that no length is
// taken for larger than it may be.
double LengthUnitMm(const Handle(StepData_StepModel)& model) {
  // 0 means that no unit has been found yet. Contexts of 1 mm and 1000 mm give 1; a file without a
  // usable context is taken to be in millimetres.
  double unit = 0;
  for (int i = 1; i <= model->NbEntities(); ++i) {
    const Handle(Standard_Transient)& entity = model->Value(i);
    Handle(StepRepr_GlobalUnitAssignedContext) units = Handle(StepRepr_GlobalUnitAssignedContext)::DownCast(entity);
    // The units stand either in an entity of their own or inside one of two combined contexts,
    // which have to be asked for them.
    if (const auto c = Handle(StepGeom_GeomRepContextAndGlobUnitAssCtxAndGlobUncertaintyAssCtx)::DownCast(entity))
      units = c->GlobalUnitAssignedContext();
    else if (const auto c = Handle(StepGeom_GeometricRepresentationContextAndGlobalUnitAssignedContext)::DownCast(entity))
      units = c->GlobalUnitAssignedContext();
    if (units.IsNull()) continue;
    STEPConstruct_UnitContext context;
    if (context.ComputeFactors(units) != 0 || !context.LengthDone()) continue;
    const double factor = context.LengthFactor();
    if (factor > 0 && std::isfinite(factor) && (unit == 0 || factor < unit)) unit = factor;
  }
  return unit > 0 ? unit : 1.0;
}

// The lengths an entity gives, in the file's unit.
void LengthsOf(const Handle(Standard_Transient)& entity, std::vector<double>& lengths) {
  // The caller hands in the same vector for each entity, so the lengths of the previous one are
  // dropped first. An entity of a kind not listed leaves it empty and passes the size check.
  lengths.clear();
  if (const auto point = Handle(StepGeom_CartesianPoint)::DownCast(entity)) {
    for (int k = 1; k <= point->NbCoordinates(); ++k) lengths.push_back(point->CoordinatesValue(k));
  } else if (const auto circle = Handle(StepGeom_Circle)::DownCast(entity)) {
    lengths.push_back(circle->Radius());
  } else if (const auto ellipse = Handle(StepGeom_Ellipse)::DownCast(entity)) {
    lengths.insert(lengths.end(), {ellipse->SemiAxis1(), ellipse->SemiAxis2()});
  } else if (const auto hyperbola = Handle(StepGeom_Hyperbola)::DownCast(entity)) {
    lengths.insert(lengths.end(), {hyperbola->SemiAxis(), hyperbola->SemiImagAxis()});
  } else if (const auto parabola = Handle(StepGeom_Parabola)::DownCast(entity)) {
    lengths.push_back(parabola->FocalDist());
  } else if (const auto cylinder = Handle(StepGeom_CylindricalSurface)::DownCast(entity)) {
    lengths.push_back(cylinder->Radius());
  } else if (const auto cone = Handle(StepGeom_ConicalSurface)::DownCast(entity)) {
    lengths.push_back(cone->Radius());
  } else if (const auto sphere = Handle(StepGeom_SphericalSurface)::DownCast(entity)) {
    lengths.push_back(sphere->Radius());
  } else if (const auto torus = Handle(StepGeom_ToroidalSurface)::DownCast(entity)) {
    lengths.insert(lengths.end(), {torus->MajorRadius(), torus->MinorRadius()});
  } else if (const auto vector = Handle(StepGeom_Vector)::DownCast(entity)) {
    lengths.push_back(vector->Magnitude());
  } else if (const auto curve = Handle(StepGeom_OffsetCurve3d)::DownCast(entity)) {
    lengths.push_back(curve->Distance());
  } else if (const auto surface = Handle(StepGeom_OffsetSurface)::DownCast(entity)) {
    lengths.push_back(surface->Distance());
  }
}

}  // namespace

std::string BeyondSizeBox(const Handle(StepData_StepModel)& model) {
  const double unit = LengthUnitMm(model);
  std::vector<double> lengths;
  for (int i = 1; i <= model->NbEntities(); ++i) {
    LengthsOf(model->Value(i), lengths);
    for (const double length : lengths) {
      const double mm = length * unit;
      // A coordinate of 1e8 passes in a millimetre file, but in a metre file it becomes 1e11 mm
      // and is refused against a box of 1e9. The limit itself passes and the sign does not matter;
      // an overflow to infinity or a NaN fails the finite test.
      if (std::isfinite(mm) && std::abs(mm) <= QORExchangeBodyBuilder::kSizeBox) continue;
      std::ostringstream reason;
      reason << EntityLabel(model, model->Value(i)) << ": " << mm << " mm lies beyond the modeller's size box ("
             << QORExchangeBodyBuilder::kSizeBox << " mm)";
      return reason.str();
    }
  }
  return {};
}

std::string UnreadableItem(const Handle(StepData_StepModel)& model) {
  for (int i = 1; i <= model->NbEntities(); ++i) {
    const auto representation = Handle(StepShape_ShapeRepresentation)::DownCast(model->Value(i));
    if (representation.IsNull() || representation->Items().IsNull()) continue;
    const StepRepr_HArray1OfRepresentationItem& items = *representation->Items();
    // An item the parser could not read is a null entry of the array. Its place is reported from
    // 1, whatever the array's lower bound: for items (#11, #903) with #903 unreadable, the message
    // says item 2.
    for (int k = items.Lower(); k <= items.Upper(); ++k)
      if (items.Value(k).IsNull())
        return EntityLabel(model, representation) + " holds an item that OpenCASCADE cannot read (item " +
               std::to_string(k - items.Lower() + 1) + ")";
  }
  return {};
}

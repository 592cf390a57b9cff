#pragma once
// Checks of a STEP model as OpenCASCADE's parser read it, before it is transferred into shapes.
// OpenCASCADE's transfer dereferences what the parser could not resolve, recurses through
// representations without end when they hold themselves, and runs for hours on magnitudes no
// modeller makes: such files are refused here, naming the entity and the cause. Each check
// returns the reason, empty when the model passes. Internal to shape2design.
#include <string>

#include <Interface_Graph.hxx>
#include <StepData_StepModel.hxx>

// "#12 CARTESIAN_POINT": an entity as the file numbers and names it.
std::string EntityLabel(const Handle(StepData_StepModel)& model, const Handle(Standard_Transient)& entity);

// References the parser could not resolve: to an instance the file does not hold (also one
// numbered beyond what the parser counts), or to a number given to two instances.
std::string BrokenReferences(const Handle(StepData_StepModel)& model);

// A cycle through a representation: a representation mapped into itself, or related to itself
// through representation relationships (parent to child).
std::string RepresentationCycle(const Handle(StepData_StepModel)& model, const Interface_Graph& graph);

// A point coordinate, radius, magnitude or offset beyond the modeller's size box
// (QORExchangeBodyBuilder::kSizeBox, in millimetres), or not finite, in the file's length unit.
std::string BeyondSizeBox(const Handle(StepData_StepModel)& model);

// A representation holding an item the parser could not read (an entity it does not know, such
// as a tessellated solid): OpenCASCADE's naming of sub-shapes dereferences it.
std::string UnreadableItem(const Handle(StepData_StepModel)& model);

#pragma once
// Reading a model with OpenCASCADE. Every model ends up in an XCAF document, so that STEP files
// (assembly, names, colours) and plain BRep shapes are walked the same way afterwards.
#include <optional>
#include <string>
#include <vector>

#include <TDF_LabelMap.hxx>
#include <TDocStd_Document.hxx>

struct ShapeSource {
  ShapeSource() = default;
  ShapeSource(const ShapeSource&) = delete;
  ShapeSource& operator=(const ShapeSource&) = delete;
  // Closes the document: its application would keep it to the end otherwise.
  ~ShapeSource();

  Handle(TDocStd_Document) document;  // shapes, assembly structure, names and colours
  std::string name;                   // the model's file name without folder and extension
  // For a STEP file, the shape labels that stand for its products. The reader also labels shapes
  // of no product of their own (the representations a part is made of, each solid of a part):
  // those belong to the product that holds them. Unset when every shape label is a product (BRep
  // files, documents made in memory).
  std::optional<TDF_LabelMap> products;
  std::vector<std::string> warnings;  // what reading the model left out, and why
};

// Reads `path`: ".stp" and ".step" (any case) through OpenCASCADE's XCAF STEP reader, ".brep"
// as an OpenCASCADE BRep file (one part named after the file). False, with the reason in `error`,
// for an unknown extension, a missing or unreadable file, or a file that gives no shape.
//
// A STEP file is read with OpenCASCADE's signal handling on and checked before its transfer
// (StepModelChecks.h): broken references, representations that hold themselves and lengths
// beyond the modeller's size box are refused. A file whose transfer fails on an entity, or
// breaks off, is refused with what OpenCASCADE reported. Names of sub-shapes are read unless a
// representation holds an item OpenCASCADE cannot read (a warning says so).
bool ReadShapeSource(const std::string& path, ShapeSource& source, std::string& error);

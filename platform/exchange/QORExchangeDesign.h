#pragma once
// Making a design in a few lines, and the designs the example host knows by name.
//
//   QORExchangeDesignBuilder b("hinge");
//   auto& pin = b.AddProduct("pin");
//   pin.AddRepresentation("BoundaryRepresentation", "pin");
//   auto& hinge = b.AddProduct("hinge");
//   hinge.AddInstance(pin, "pin.1", "Pin left");
//   hinge.AddInstance(pin, "pin.2", "Pin right", QORMathTransformation(QORMathVector(20, 0, 5)));
//   QORIExchangeInputDocument_var input = b.Build();
//
// The objects the builder hands out stay usable until the last handle to the built document goes.
#include <string_view>
#include <vector>

#include "QORExchangeMemory.h"

// A design as the example host handles it: the main input document of an export.
using QORDXDesign = QORIExchangeInputDocument_var;

class QOR_EXPORT QORExchangeDesignBuilder {
 public:
  explicit QORExchangeDesignBuilder(QORUnicodeString name = {});

  QORExchangeDesignBuilder& SetName(QORUnicodeString name);
  QORExchangeDesignBuilder& SetPath(QORUnicodeString path);
  // Header data of the input document itself.
  QORExchangeHeaderData& Header() { return _Document->Header(); }
  // A representation of the input document itself (geometry without a product structure).
  QORExchangeMemRepresentation& AddRepresentation(const QORUnicodeString& type, const QORUnicodeString& name);

  // A new product; its numeric identifier is its position among the products and materials made
  // so far, from 1, until SetNumber changes it.
  QORExchangeMemProduct& AddProduct(QORUnicodeString identifier, QORUnicodeString version = {},
                                    QORUnicodeString name = {}, QORUnicodeString description = {});
  QORExchangeMemMaterial& AddMaterial(QORUnicodeString identifier);
  // Makes `product` a root, after those added before. Without any, the roots are the products
  // that no instance places, in creation order.
  QORExchangeDesignBuilder& AddRoot(QORExchangeMemProduct& product);

  // The input document, with its "ProductStructureRepresentation" made from the roots. The
  // builder may go on after a Build; a later Build brings the structure up to date.
  QORIExchangeInputDocument_var Build();
  QORExchangeMemInputDocument& Document() { return *_Document; }

 private:
  QORExchangeMemInputDocument_var _Document;
  int _Count = 0;
};

// The names of the built-in designs ("demo").
QOR_EXPORT std::vector<std::string_view> QORExchangeBuiltInDesignNames();
// The built-in design of that name; null for an unknown name. "demo" is a two-level assembly
// with user properties, a material, PDM data and coloured solids (the same as examples/designs/demo.json).
QOR_EXPORT QORDXDesign BuildBuiltInDesign(std::string_view name);

#pragma once
// How a compiled dictionary announces itself: each generated dictionary source holds one
// SchemaRegistration, constructed when the library loads.
#include "SdaiDictionary.h"

namespace sdai::dict {

// `order` is the dictionary's position in the build list; AllSchemas keeps that order
// whatever order the loader runs the registrations in.
void RegisterSchema(const SchemaDef* schema, int order);

struct SchemaRegistration {
  SchemaRegistration(const SchemaDef* schema, int order) { RegisterSchema(schema, order); }
};

}  // namespace sdai::dict

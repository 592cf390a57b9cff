#pragma once
// Fixture of the validation-property tests: models per protocol with the geometry writer service
// (the points of the properties go through it), a millimetre context and a product with its
// definition shape; and the property sets of a written file read back as the receiving
// system sees them.
#include <string>
#include <vector>

#include "DXSdai.h"
#include "QORDXGvp.h"
#include "QORStepShapeCreators.h"
#include "module/geometry/GeometryTestSupport.h"
#include "module/properties/PropertyTestSupport.h"

namespace validationtest {

using creatortest::Render;

// One PROPERTY_DEFINITION_REPRESENTATION of a file: the property, the representation and its
// items, each rendered.
struct PropertySet {
  std::string name, description;  // of the PROPERTY_DEFINITION
  std::uint64_t definition = 0;   // the id its DEFINITION refers to
  std::string representation;     // NAME of the representation
  std::uint64_t representationId = 0;
  std::vector<std::string> itemNames;
  std::vector<std::string> items;
};

inline std::string Text(const stepcheck::Value& v) { return v.Is<std::string>() ? v.As<std::string>() : Render(v); }

inline std::uint64_t RefId(const stepcheck::Value& v) {
  if (v.Is<stepcheck::Ref>()) return v.As<stepcheck::Ref>().id;
  if (v.Is<stepcheck::Typed>()) return RefId(v.As<stepcheck::Typed>().Inner());
  return 0;
}

inline std::vector<PropertySet> PropertySets(const stepcheck::File& file) {
  std::vector<PropertySet> sets;
  for (const stepcheck::Instance* pdr : file.ByEntity("PROPERTY_DEFINITION_REPRESENTATION")) {
    const stepcheck::Instance& pd = file.Get(RefId(pdr->Param(0)));
    const stepcheck::Instance& rep = file.Get(RefId(pdr->Param(1)));
    PropertySet set{Text(pd.Param(0)), Text(pd.Param(1)), RefId(pd.Param(2)), Text(rep.Param(0)), rep.id, {}, {}};
    for (const stepcheck::Value& item : rep.Param(1).As<stepcheck::List>().items) {
      const stepcheck::Instance& written = file.Get(RefId(item));
      set.itemNames.push_back(Text(written.Params().at(0)));
      set.items.push_back(Render(written));
    }
    sets.push_back(std::move(set));
  }
  return sets;
}

// The sets whose property is named `name`.
inline std::vector<PropertySet> SetsNamed(const std::vector<PropertySet>& sets, const std::string& name) {
  std::vector<PropertySet> out;
  for (const PropertySet& s : sets)
    if (s.name == name) out.push_back(s);
  return out;
}

class ValidationTest : public geometrytest::GeometryTest {
 protected:
  void TearDown() override {
    QORDXGvp::GVPforIndependentSurfaceUsed = false;
    GeometryTest::TearDown();
  }

  // A model of `protocol` with a millimetre context and a product "P1" with its shape.
  void OpenWithProduct(const char* protocol) {
    Open(protocol);
    context_ = propertytest::MillimetreContext(model_);
    product_ = creatortest::MakeProduct(model_, "P1");
    shape_ = CreateSdaiProductDefinitionShape(model_, "", "", product_.definition);
  }

  DXSdaiAppInstance* context_ = nullptr;
  DXSdaiAppInstance* shape_ = nullptr;
  creatortest::ProductStructure product_;
};

// Validation data: volume, area, shell area, length, the box and the three centroids.
inline QORDXGvp MakeGvp(double volume, double area, double shellArea, double length) {
  QORDXGvp gvp;
  gvp.SetVolume(volume);
  gvp.SetArea(area);
  gvp.SetShellArea(shellArea);
  gvp.SetLength(length);
  const double solid[3] = {1, 2, 3}, shell[3] = {4, 5, 6}, wire[3] = {7, 8, 9};
  gvp.SetCentroid(solid);
  gvp.SetShellCentroid(shell);
  gvp.SetWireCentroid(wire);
  const double box[6] = {-1, -2, -3, 10, 20, 30};
  gvp.SetBoundingBox(box);
  return gvp;
}

}  // namespace validationtest

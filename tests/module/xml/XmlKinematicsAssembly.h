#pragma once
// The assembly the kinematics tests write into one writer's document: a root holding a
// sub-assembly "sub.1", a middle level "mid.1" in it and a part "pin.1" in that, and a part
// "plate.1" beside "sub.1"; each instance's "InternalMapping" key is its identifier.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "QORDXAssemblyDataMapping.h"
#include "QORExchangeDesign.h"
#include "QORStepXMLWriterPS.h"

namespace xmltest {

struct KinematicsAssembly {
  QORDXDesign design;
  std::map<std::string, QORStepXMLNode> views;   // by product identifier
  std::map<std::string, QORStepXMLNode> usages;  // by instance key

  // Writes the parts and usages with `writer`; `recorded` is told each usage with its instance,
  // in the order the walk would meet them.
  void Write(QORStepXMLWriterPS& writer,
             const std::function<void(const QORIExchangeProductInstance_var&, const QORStepXMLNode&)>& recorded) {
    QORExchangeDesignBuilder b("k");
    auto& pin = b.AddProduct("pin", "A", "Pin");
    auto& plate = b.AddProduct("plate", "A", "Plate");
    auto& mid = b.AddProduct("mid", "A", "Mid");
    auto& sub = b.AddProduct("sub", "A", "Sub");
    auto& root = b.AddProduct("root", "A", "Root");
    struct Placed {
      QORExchangeMemProduct *parent, *child;
      QORExchangeMemProductInstance* instance;
    };
    std::vector<Placed> placed;
    auto place = [&](QORExchangeMemProduct& parent, QORExchangeMemProduct& child, const char* key) {
      QORExchangeMemProductInstance* instance = parent.AddInstance(child, key, key);
      instance->AddLifeCycleIdentifier(key, "InternalMapping");
      placed.push_back({&parent, &child, instance});
    };
    place(mid, pin, "pin.1");
    place(sub, mid, "mid.1");
    place(root, sub, "sub.1");
    place(root, plate, "plate.1");
    design = b.Build();
    for (auto* p : {&root, &sub, &mid, &pin, &plate}) {
      QORStepXMLNode view;
      writer.WritePart(QORIExchangeProduct_var(p), p->Name(), view);
      views[p->Identifier().ToUTF8()] = view;
    }
    for (const Placed& p : placed) {
      QORStepXMLNode usage;
      QORIExchangeProductInstance_var handle(p.instance);
      writer.WriteOccurrence(views.at(p.parent->Identifier().ToUTF8()), views.at(p.child->Identifier().ToUTF8()),
                             handle, usage);
      usages[QORDXAssemblyDataMapping::InternalMappingKey(handle).ToUTF8()] = usage;
      recorded(handle, usage);
    }
  }
};

}  // namespace xmltest

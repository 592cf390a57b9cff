#include "XmlKinematics.h"

#include <sstream>
#include <stdexcept>

namespace xmlcheck {

namespace {

void Walk(const Element& e, const Element* parent, const auto& visit) {
  visit(e, parent);
  for (const Element& c : e.children) Walk(c, &e, visit);
}

std::vector<double> Numbers(const Element* e) {
  std::vector<double> values;
  if (!e) return values;
  std::istringstream in(e->text);
  for (double v; in >> v;) values.push_back(v);
  if (!in.eof()) throw std::runtime_error("line " + std::to_string(e->line) + ": " + e->name + " is not numbers");
  return values;
}

double Number(const Element& e) {
  const std::vector<double> v = Numbers(&e);
  if (v.size() != 1) throw std::runtime_error("line " + std::to_string(e.line) + ": " + e.name + " is not a number");
  return v[0];
}

std::string Ref(const Element* e) { return e ? e->AttrOr("uidRef") : std::string(); }

std::string NameText(const Element& e) {
  const Element* name = e.Child("Name");
  const Element* s = name ? name->Child("CharacterString") : nullptr;
  return s ? s->text : std::string();
}

std::string ClassText(const Element* e) {
  const Element* s = e ? e->Child("ClassString") : nullptr;
  return s ? s->text : std::string();
}

bool IsPair(const std::string& type) {
  return type == "n0:LowOrderKinematicPair" || type == "n0:LowOrderKinematicPairWithMotionCoupling" ||
         type == "bom:LowOrderKinematicPairWithMotionCoupling" || type == "n0:HighOrderKinematicPair";
}

KinematicPair ReadPair(const Element& e) {
  KinematicPair p;
  p.uid = e.AttrOr("uid");
  p.type = e.AttrOr("xsi:type");
  p.name = NameText(e);
  for (const Element& c : e.children) {
    if (c.name == "Name") continue;
    if (c.name == "Kind") p.kind = c.text;
    else if (c.name == "Link1") p.link1 = Ref(&c);
    else if (c.name == "Link2") p.link2 = Ref(&c);
    else if (c.name == "PairFrame1") p.frame1 = Ref(&c);
    else if (c.name == "PairFrame2") p.frame2 = Ref(&c);
    else if (c.name == "Actuation") {
      p.actuationUid = c.AttrOr("uid");
      p.actuationType = c.AttrOr("xsi:type");
      for (const Element& d : c.children) {
        if (d.name == "Name") p.actuationName = d.Child("CharacterString") ? d.Child("CharacterString")->text : "";
        else if (d.name == "ActuatedDirection") {
          const Element* axis = d.Child("ActuationAlongOrAroundAxis");
          const Element* direction = d.Child("Direction");
          const std::string dof = axis ? axis->text : std::string();
          p.actuated[dof] = direction ? direction->text : std::string();
          p.commands[dof] = NameText(d);
        } else {
          p.actuated[d.name] = d.text;
        }
      }
    } else if (c.children.empty() && !c.text.empty()) {
      p.values[c.name] = Number(c);
    }
  }
  return p;
}

}  // namespace

const Mechanism* Kinematics::MechanismNamed(const std::string& name) const {
  for (const Mechanism& m : mechanisms)
    if (m.name == name) return &m;
  return nullptr;
}
const KinematicPair* Kinematics::PairNamed(const std::string& name) const {
  for (const KinematicPair& p : pairs)
    if (p.name == name) return &p;
  return nullptr;
}
const KinematicPair* Kinematics::PairByUid(const std::string& uid) const {
  for (const KinematicPair& p : pairs)
    if (p.uid == uid) return &p;
  return nullptr;
}
const KinematicLink* Kinematics::LinkByUid(const std::string& uid) const {
  for (const KinematicLink& l : links)
    if (l.uid == uid) return &l;
  return nullptr;
}
const KinematicFrame* Kinematics::FrameByUid(const std::string& uid) const {
  for (const KinematicFrame& f : frames)
    if (f.uid == uid) return &f;
  return nullptr;
}

Kinematics ReadKinematics(const Document& document) {
  Kinematics k;
  std::map<std::string, const Element*> byUid;
  Walk(document.root, nullptr, [&](const Element& e, const Element*) {
    if (const std::string* uid = e.Attr("uid")) byUid.emplace(*uid, &e);
  });
  auto unitText = [&](const std::string& uid) {
    const auto it = byUid.find(uid);
    if (it == byUid.end()) return std::string("?");
    const std::string prefix = ClassText(it->second->Child("Prefix"));
    return (prefix.empty() ? "" : prefix + " ") + ClassText(it->second->Child("Name"));
  };
  Walk(document.root, nullptr, [&](const Element& e, const Element* parent) {
    const std::string type = e.AttrOr("xsi:type");
    if (type == "n0:GeometricCoordinateSpace" || e.name == "GeometricCoordinateSpace") {
      KinematicSpace space;
      space.uid = e.AttrOr("uid");
      space.type = type;
      if (const Element* units = e.Child("Units"))
        for (const Element* u : units->ChildrenNamed("Unit")) space.units.push_back(unitText(Ref(u)));
      if (const Element* r = e.Child("Representations"))
        for (const Element& c : r->children) space.representations.push_back(c.AttrOr("uid"));
      if (const Element* i = e.Child("Items"))
        for (const Element& c : i->children) space.items.push_back(c.AttrOr("uid"));
      if (!space.representations.empty() || !space.items.empty()) k.spaces.push_back(std::move(space));
    } else if (e.name == "RepresentationItem" && IsPair(type)) {
      k.pairs.push_back(ReadPair(e));
    } else if (e.name == "RepresentationItem" && type == "n0:AxisPlacement") {
      k.frames.push_back({e.AttrOr("uid"), Numbers(e.Child("Position")), Numbers(e.Child("Axis")),
                          Numbers(e.Child("RefDirection"))});
    } else if (e.name == "Representation" && type == "n0:Mechanism") {
      Mechanism m;
      m.uid = e.AttrOr("uid");
      m.id = e.Child("Id") ? e.Child("Id")->AttrOr("id") : std::string();
      m.name = NameText(e);
      for (const Element* items : e.ChildrenNamed("Items"))
        for (const Element* item : items->ChildrenNamed("RepresentationItem")) m.pairs.push_back(Ref(item));
      for (const Element* r : e.ChildrenNamed("RepresentationRelationship"))
        if (ClassText(r->Child("RelationType")) == "import") m.imports.push_back(Ref(r->Child("Related")));
      k.mechanisms.push_back(std::move(m));
    } else if (e.name == "Representation" && type == "n0:KinematicLink") {
      KinematicLink l;
      l.uid = e.AttrOr("uid");
      l.name = NameText(e);
      if (const Element* items = e.Child("Items"))
        for (const Element* item : items->ChildrenNamed("RepresentationItem")) l.frames.push_back(Ref(item));
      k.links.push_back(std::move(l));
    } else if (e.name == "PropertyValueAssignment" && parent) {
      if (const Element* values = e.Child("AssignedPropertyValues"))
        for (const Element* v : values->ChildrenNamed("PropertyValue")) {
          const Element* component = v->Child("ValueComponent");
          k.properties[parent->AttrOr("uid")][NameText(*v)] = component ? component->text : std::string();
        }
    }
  });
  // Associations, once every mechanism and link is known.
  Walk(document.root, nullptr, [&](const Element& e, const Element* parent) {
    if (!parent) return;
    if (e.name == "KinematicMechanismAssociation") {
      for (Mechanism& m : k.mechanisms)
        if (m.uid == Ref(e.Child("AssociatedMechanism"))) {
          m.holder = parent->AttrOr("uid");
          m.holderType = parent->AttrOr("xsi:type");
          m.baseLink = Ref(e.Child("BaseLink"));
        }
    } else if (e.name == "KinematicLinkToOccurrenceAssociation") {
      for (KinematicLink& l : k.links)
        if (l.uid == Ref(e.Child("AssociatedLink"))) {
          l.holder = parent->AttrOr("uid");
          l.holderName = parent->name;
          l.holderType = parent->AttrOr("xsi:type");
          if (const Element* id = parent->Child("Id")) l.holderId = id->AttrOr("id");
        }
    }
  });
  return k;
}

}  // namespace xmlcheck

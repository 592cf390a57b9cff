// The "KinematicsRepresentation" of a design file: its joints and mechanisms, read and written.
#include <set>
#include <string>

#include "QORExchangeDesignJson.h"
#include "QORExchangeMemKinematics.h"

namespace qor_design {

QORListValQORUnicodeString TextList(const JsonReader& r, const Value& object, const Path& path, std::string_view key,
                                    const char* what) {
  QORListValQORUnicodeString texts;
  const Value* array = r.Array(object, path, key);
  for (std::size_t i = 0; array && i < array->size(); ++i) {
    if (!(*array)[i].is_string()) r.Fail(Index(path, key, i), std::string("expected ") + what);
    texts.Append(QORUnicodeString((*array)[i].String()));
  }
  return texts;
}

namespace {

void ReadBlock(const JsonReader& r, const Value& joint, const Path& at, std::string_view key,
               KinematicsJoint::AXIS_BLOCK& block) {
  const Value* object = r.Object(joint, at, key);
  if (!object) return;
  const Path path = Member(at, key);
  r.Keys(*object, path,
         {"rotation_lower", "rotation_upper", "translation_lower", "translation_upper", "rotation_actuation",
          "translation_actuation", "rotation_command", "translation_command"});
  auto limit = [&](std::string_view name, bool& present, double& value) {
    present = object->contains(name);
    if (present) value = r.Real(*object, path, name, 0);
  };
  limit("rotation_lower", block.hasLowerRotation, block.lowerRotation);
  limit("rotation_upper", block.hasUpperRotation, block.upperRotation);
  limit("translation_lower", block.hasLowerTranslation, block.lowerTranslation);
  limit("translation_upper", block.hasUpperTranslation, block.upperTranslation);
  block.rotationActuation = r.Integer(*object, path, "rotation_actuation", 0);
  block.translationActuation = r.Integer(*object, path, "translation_actuation", 0);
  block.rotationCommand = r.Text(*object, path, "rotation_command");
  block.translationCommand = r.Text(*object, path, "translation_command");
}

void ReadEnd(const JsonReader& r, const Value& end, const Path& at, KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& out) {
  r.Keys(end, at, {"instances", "origin", "axis", "ref_direction"});
  out.instancePath = TextList(r, end, at, "instances", "an instance key");
  if (out.instancePath.IsEmpty()) r.Fail(Member(at, "instances"), "an end lies on an instance path of one key at least");
  r.Numbers(end, at, "origin", out.origin, 3);
  r.Numbers(end, at, "axis", out.axis, 3);
  r.Numbers(end, at, "ref_direction", out.refDirection, 3);
}

}  // namespace

QORExchangeMemKinematicsRepresentation_var ReadKinematics(const JsonReader& r, const Value& entry, const Path& path,
                                                          const QORUnicodeString& name) {
  auto representation = QORMake<QORExchangeMemKinematicsRepresentation>(name);
  r.EachObject(entry, path, "joints", [&](const Value& joint, const Path& at) {
    r.Keys(joint, at,
           {"key", "name", "type", "ends", "actuated_pair", "x", "y", "z", "gear_ratio", "pitch", "radius1", "radius2"});
    const QORUnicodeString key = r.Text(joint, at, "key", true);
    if (representation->FindJoint(key)) r.Fail(Member(at, "key"), "a joint keyed '" + key.ToUTF8() + "' is already given");
    if (!joint.contains("type")) r.Fail(Member(at, "type"), "missing (required)");
    QORExchangeMemJoint& j = representation->AddJoint(key, r.Text(joint, at, "name"), r.Integer(joint, at, "type", -1));
    const Value* ends = r.Array(joint, at, "ends");
    if (!ends || ends->size() != 2) r.Fail(Member(at, "ends"), "expected an array of 2 ends");
    for (std::size_t k = 0; k < 2; ++k) {
      const Path endPath = Index(at, "ends", k);
      if (!(*ends)[k].is_object()) r.Fail(endPath, "expected an object");
      ReadEnd(r, (*ends)[k], endPath, j.ends[k]);
    }
    j.record.name = r.Text(joint, at, "actuated_pair");
    ReadBlock(r, joint, at, "x", j.record.x);
    ReadBlock(r, joint, at, "y", j.record.y);
    ReadBlock(r, joint, at, "z", j.record.z);
    if (joint.contains("gear_ratio")) j.gearRatio = r.Real(joint, at, "gear_ratio", 0);
    if (joint.contains("pitch")) j.pitch = r.Real(joint, at, "pitch", 0);
    if (joint.contains("radius1")) j.radius1 = r.Real(joint, at, "radius1", 0);
    if (joint.contains("radius2")) j.radius2 = r.Real(joint, at, "radius2", 0);
  });
  std::set<std::string> keys;
  std::vector<std::pair<QORExchangeMemMechanism*, Path>> importing;
  r.EachObject(entry, path, "mechanisms", [&](const Value& mechanism, const Path& at) {
    r.Keys(mechanism, at, {"key", "name", "instance", "fixed_part", "joints", "imports"});
    const QORUnicodeString key = r.Text(mechanism, at, "key", true);
    if (!keys.insert(key.ToUTF8()).second)
      r.Fail(Member(at, "key"), "a mechanism keyed '" + key.ToUTF8() + "' is already given");
    QORExchangeMemMechanism& m = representation->AddMechanism(key, r.Text(mechanism, at, "name"));
    m.instanceKey = r.Text(mechanism, at, "instance");
    m.fixedPart = TextList(r, mechanism, at, "fixed_part", "an instance key");
    const QORListValQORUnicodeString joints = TextList(r, mechanism, at, "joints", "a joint key");
    for (int i = 1; i <= joints.Size(); ++i) {
      QORExchangeMemJoint* joint = representation->FindJoint(joints[i]);
      if (!joint)
        r.Fail(Index(at, "joints", static_cast<std::size_t>(i - 1)), "no joint is keyed '" + joints[i].ToUTF8() + "'");
      m.joints.emplace_back(joint);
    }
    m.imports = TextList(r, mechanism, at, "imports", "a mechanism key");
    importing.emplace_back(&m, at);
  });
  // A mechanism may import one given after it.
  for (const auto& [mechanism, at] : importing)
    for (int i = 1; i <= mechanism->imports.Size(); ++i)
      if (!keys.contains(mechanism->imports[i].ToUTF8()))
        r.Fail(Index(at, "imports", static_cast<std::size_t>(i - 1)),
               "no mechanism is keyed '" + mechanism->imports[i].ToUTF8() + "'");
  return representation;
}

namespace {

ojson TextArray(const QORListValQORUnicodeString& texts) {
  ojson a = ojson::array();
  for (const QORUnicodeString& t : texts) a.push_back(t.ToUTF8());
  return a;
}

ojson Triple(const double* v) { return ojson::array({v[0], v[1], v[2]}); }

ojson Block(const KinematicsJoint::AXIS_BLOCK& b) {
  ojson o = ojson::object();
  if (b.hasLowerRotation) o["rotation_lower"] = b.lowerRotation;
  if (b.hasUpperRotation) o["rotation_upper"] = b.upperRotation;
  if (b.hasLowerTranslation) o["translation_lower"] = b.lowerTranslation;
  if (b.hasUpperTranslation) o["translation_upper"] = b.upperTranslation;
  if (b.rotationActuation) o["rotation_actuation"] = b.rotationActuation;
  if (b.translationActuation) o["translation_actuation"] = b.translationActuation;
  if (!b.rotationCommand.IsEmpty()) o["rotation_command"] = b.rotationCommand.ToUTF8();
  if (!b.translationCommand.IsEmpty()) o["translation_command"] = b.translationCommand.ToUTF8();
  return o;
}

}  // namespace

void WriteKinematics(std::ostream& out, const QORExchangeMemKinematicsRepresentation& representation, int indent) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  if (!representation.Joints().empty()) {
    out << ",\n" << pad << "\"joints\": [";
    bool first = true;
    for (const QORExchangeMemJoint_var& j : representation.Joints()) {
      ojson joint = {{"key", j->Key().ToUTF8()}, {"type", j->TypeCode()}};
      if (!j->Name().IsEmpty()) joint["name"] = j->Name().ToUTF8();
      ojson ends = ojson::array();
      // The frame's defaults (the origin, z and x) are left out.
      static const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS kDefault;
      auto same = [](const double* a, const double* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; };
      for (const KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS& e : j->ends) {
        ojson end = {{"instances", TextArray(e.instancePath)}};
        if (!same(e.origin, kDefault.origin)) end["origin"] = Triple(e.origin);
        if (!same(e.axis, kDefault.axis)) end["axis"] = Triple(e.axis);
        if (!same(e.refDirection, kDefault.refDirection)) end["ref_direction"] = Triple(e.refDirection);
        ends.push_back(end);
      }
      joint["ends"] = ends;
      if (!j->record.name.IsEmpty()) joint["actuated_pair"] = j->record.name.ToUTF8();
      for (const auto& [key, block] : {std::pair{"x", &j->record.x}, {"y", &j->record.y}, {"z", &j->record.z}})
        if (ojson b = Block(*block); !b.empty()) joint[key] = b;
      if (j->gearRatio) joint["gear_ratio"] = *j->gearRatio;
      if (j->pitch) joint["pitch"] = *j->pitch;
      if (j->radius1) joint["radius1"] = *j->radius1;
      if (j->radius2) joint["radius2"] = *j->radius2;
      out << (first ? "\n" : ",\n") << pad << "  " << joint.dump();
      first = false;
    }
    out << "\n" << pad << "]";
  }
  if (!representation.Mechanisms().empty()) {
    out << ",\n" << pad << "\"mechanisms\": [";
    bool first = true;
    for (const QORExchangeMemMechanism_var& m : representation.Mechanisms()) {
      ojson mechanism = {{"key", m->Key().ToUTF8()}};
      if (!m->Name().IsEmpty()) mechanism["name"] = m->Name().ToUTF8();
      if (!m->instanceKey.IsEmpty()) mechanism["instance"] = m->instanceKey.ToUTF8();
      if (!m->fixedPart.IsEmpty()) mechanism["fixed_part"] = TextArray(m->fixedPart);
      QORListValQORUnicodeString joints;
      for (const QORExchangeMemJoint_var& j : m->joints) joints.Append(j->Key());
      if (!joints.IsEmpty()) mechanism["joints"] = TextArray(joints);
      if (!m->imports.IsEmpty()) mechanism["imports"] = TextArray(m->imports);
      out << (first ? "\n" : ",\n") << pad << "  " << mechanism.dump();
      first = false;
    }
    out << "\n" << pad << "]";
  }
}

}  // namespace qor_design

// The "mechanisms" of a design's product: read into QORExchangeMemProductMechanisms and written
// back through QORIExchangeProductTmp.
#include <set>
#include <string>

#include "QORExchangeDesignJson.h"
#include "QORExchangeMemMechanisms.h"

namespace qor_design {

namespace {

using Joint = QORIExchangeProductJoint;

// The limits and actuations of an axis block ("y" or "z"), as the joint's queries give them.
struct BlockField {
  const char* axis;
  const char* lower;
  const char* upper;
  Joint::Limit limit;
};
// A gear's or screw's rotation limits and a rack's displacement limits are its "z" limits too.
constexpr BlockField kLimits[] = {
    {"z", "rotation_lower", "rotation_upper", Joint::RotationZ},
    {"z", "translation_lower", "translation_upper", Joint::TranslationZ},
    {"y", "translation_lower", "translation_upper", Joint::TranslationY},
    {"z", "rotation_lower", "rotation_upper", Joint::Rotation},
    {"z", "translation_lower", "translation_upper", Joint::RackDisplacement},
};
struct ActuationField {
  const char* axis;
  const char* key;
  Joint::Freedom freedom;
};
constexpr ActuationField kActuations[] = {
    {"z", "rotation_actuation", Joint::Rz}, {"z", "translation_actuation", Joint::Tz}, {"y", "translation_actuation", Joint::Ty}};

void ReadBlocks(const JsonReader& r, const Value& joint, const Path& at, QORExchangeMemProductJoint& j) {
  for (const char* axis : {"y", "z"}) {
    const Value* block = r.Object(joint, at, axis);
    if (!block) continue;
    const Path path = Member(at, axis);
    r.Keys(*block, path, {"rotation_lower", "rotation_upper", "translation_lower", "translation_upper",
                          "rotation_actuation", "translation_actuation"});
    for (const BlockField& f : kLimits) {
      if (std::string_view(f.axis) != axis || !(block->contains(f.lower) || block->contains(f.upper))) continue;
      if (!block->contains(f.lower) || !block->contains(f.upper))
        r.Fail(Member(path, block->contains(f.lower) ? f.upper : f.lower), "a limit comes with its other end");
      j.limits[f.limit] = QORExchangeMemProductJoint::Range{r.Real(*block, path, f.lower, 0), r.Real(*block, path, f.upper, 0)};
    }
    for (const ActuationField& f : kActuations)
      if (std::string_view(f.axis) == axis) j.actuations[f.freedom] = r.Integer(*block, path, f.key, 0);
  }
}

void ReadEnd(const JsonReader& r, const Value& end, const Path& at, QORExchangeMemProductJoint::End& out) {
  r.Keys(end, at, {"instances", "origin", "axis", "ref_direction", "contact"});
  out.instances = TextList(r, end, at, "instances", "an instance key");
  if (out.instances.IsEmpty()) r.Fail(Member(at, "instances"), "an end lies on one instance at least");
  r.Numbers(end, at, "origin", out.position, 3);
  r.Numbers(end, at, "axis", out.axis, 3);
  r.Numbers(end, at, "ref_direction", out.refDirection, 3);
  const Value* contact = r.Object(end, at, "contact");
  if (!contact) return;
  const Path path = Member(at, "contact");
  r.Keys(*contact, path, {"curve", "surface"});
  if (contact->contains("curve") == contact->contains("surface"))
    r.Fail(path, "a contact lies on a curve or on a surface");
  out.hasContact = true;
  out.curve = contact->contains("curve");
  const char* key = out.curve ? "curve" : "surface";
  const Value* identifiers = r.Array(*contact, path, key);
  for (std::size_t i = 0; identifiers && i < identifiers->size(); ++i) {
    if (!(*identifiers)[i].is_number_integer()) r.Fail(Index(path, key, i), "expected a modeller identifier");
    out.geometry.Append(static_cast<int>((*identifiers)[i].Integer()));
  }
  if (out.geometry.IsEmpty()) r.Fail(Member(path, key), "a contact names one modeller identifier at least");
}

}  // namespace

void ReadProductMechanisms(const JsonReader& r, const Value& product, const Path& path, QORExchangeMemProduct& p) {
  if (!product.contains("mechanisms")) return;
  auto list = QORMake<QORExchangeMemProductMechanisms>();
  std::set<std::string> keys;
  r.EachObject(product, path, "mechanisms", [&](const Value& mechanism, const Path& at) {
    r.Keys(mechanism, at, {"key", "name", "fixed_part", "joints", "references"});
    const QORUnicodeString key = r.Text(mechanism, at, "key", true);
    if (!keys.insert(key.ToUTF8()).second)
      r.Fail(Member(at, "key"), "a mechanism keyed '" + key.ToUTF8() + "' is already given");
    auto m = QORMake<QORExchangeMemProductMechanism>(key, r.Text(mechanism, at, "name"));
    m->fixedPart = TextList(r, mechanism, at, "fixed_part", "an instance key");
    std::set<std::string> jointKeys;
    r.EachObject(mechanism, at, "joints", [&](const Value& joint, const Path& j) {
      r.Keys(joint, j, {"key", "name", "type", "ends", "y", "z", "gear_ratio", "radius1", "pitch"});
      const QORUnicodeString jointKey = r.Text(joint, j, "key", true);
      if (!jointKeys.insert(jointKey.ToUTF8()).second)
        r.Fail(Member(j, "key"), "a joint keyed '" + jointKey.ToUTF8() + "' is already given");
      auto made = QORMake<QORExchangeMemProductJoint>(jointKey, r.Text(joint, j, "name"));
      if (joint.contains("type")) made->typeCode = r.Integer(joint, j, "type", 0);
      const Value* ends = r.Array(joint, j, "ends");
      if (!ends || ends->size() != 2) r.Fail(Member(j, "ends"), "expected an array of 2 ends");
      for (std::size_t k = 0; k < 2; ++k) {
        const Path endPath = Index(j, "ends", k);
        if (!(*ends)[k].is_object()) r.Fail(endPath, "expected an object");
        ReadEnd(r, (*ends)[k], endPath, made->ends[k]);
      }
      ReadBlocks(r, joint, j, *made);
      if (joint.contains("gear_ratio")) made->gearRatio = r.Real(joint, j, "gear_ratio", 0);
      if (joint.contains("radius1")) made->radius = r.Real(joint, j, "radius1", 0);
      if (joint.contains("pitch")) made->pitch = r.Real(joint, j, "pitch", 0);
      m->joints.push_back(made);
    });
    const Value* references = r.Array(mechanism, at, "references");
    for (std::size_t i = 0; references && i < references->size(); ++i) {
      const Path refPath = Index(at, "references", i);
      const Value& reference = (*references)[i];
      if (!reference.is_array() || reference.empty())
        r.Fail(refPath, "expected a mechanism key followed by the instances down to it");
      QORListValQORUnicodeString names;
      for (std::size_t k = 0; k < reference.size(); ++k) {
        if (!reference[k].is_string()) r.Fail(refPath, "expected texts");
        names.Append(QORUnicodeString(reference[k].String()));
      }
      m->references.push_back(names);
    }
    list->mechanisms.push_back(m);
  });
  p.SetMechanisms(QORBaseUnknown_var(list.Get()));
}

namespace {

ojson TextArray(const QORListValQORUnicodeString& texts) {
  ojson a = ojson::array();
  for (const QORUnicodeString& t : texts) a.push_back(t.ToUTF8());
  return a;
}

ojson JointOf(QORIExchangeProductJoint& joint) {
  QORUnicodeString key, name;
  joint.GetKey(key);
  joint.GetName(name);
  ojson out = {{"key", key.ToUTF8()}};
  if (!name.IsEmpty()) out["name"] = name.ToUTF8();
  if (int code = 0; joint.GetTypeCode(code) == S_OK) out["type"] = code;
  ojson ends = ojson::array();
  for (int k = 1; k <= 2; ++k) {
    double position[3], axis[3], ref[3];
    QORListValQORUnicodeString instances;
    joint.GetFrame(k, position, axis, ref);
    joint.GetInstances(k, instances);
    ojson end = {{"instances", TextArray(instances)}};
    // The frame's defaults (the origin, z and x) are left out.
    static const QORExchangeMemProductJoint::End kDefault;
    auto put = [&](const char* key, const double* v, const double* fallback) {
      if (v[0] != fallback[0] || v[1] != fallback[1] || v[2] != fallback[2]) end[key] = ojson::array({v[0], v[1], v[2]});
    };
    put("origin", position, kDefault.position);
    put("axis", axis, kDefault.axis);
    put("ref_direction", ref, kDefault.refDirection);
    bool curve = false;
    if (QORListVal<int> ids; joint.GetContactGeometry(k, curve, ids) == S_OK) {
      ojson list = ojson::array();
      for (int id : ids) list.push_back(id);
      end["contact"] = {{curve ? "curve" : "surface", list}};
    }
    ends.push_back(end);
  }
  out["ends"] = ends;
  for (const BlockField& f : kLimits) {
    if (f.limit == Joint::Rotation || f.limit == Joint::RackDisplacement) continue;  // the same fields
    if (double lower = 0, upper = 0; joint.GetLimits(f.limit, lower, upper) == S_OK) {
      out[f.axis][f.lower] = lower;
      out[f.axis][f.upper] = upper;
    }
  }
  for (const ActuationField& f : kActuations)
    if (int kind = 0; joint.GetActuation(f.freedom, kind) == S_OK && kind) out[f.axis][f.key] = kind;
  if (double v = 0; joint.GetGearRatio(v) == S_OK) out["gear_ratio"] = v;
  if (double v = 0; joint.GetRadius(v) == S_OK) out["radius1"] = v;
  if (double v = 0; joint.GetPitch(v) == S_OK) out["pitch"] = v;
  return out;
}

}  // namespace

void PutProductMechanisms(ojson& out, QORBaseUnknown* product) {
  const QORIExchangeProductTmp_var holder(product);
  QORListValQORIExchangeRepresentation_var list;
  if (!holder || FAILED(holder->GetMechanisms(list)) || list.IsEmpty()) return;
  ojson mechanisms = ojson::array();
  for (const QORIExchangeRepresentation_var& representation : list) {
    const QORIExchangeProductMechanism_var m(representation);
    if (!m) continue;
    QORUnicodeString key, name;
    m->GetKey(key);
    m->GetName(name);
    ojson entry = {{"key", key.ToUTF8()}};
    if (!name.IsEmpty()) entry["name"] = name.ToUTF8();
    if (QORListValQORUnicodeString fixed; SUCCEEDED(m->GetFixedPart(fixed)) && !fixed.IsEmpty())
      entry["fixed_part"] = TextArray(fixed);
    QORListValQORIExchangeProductJoint_var joints;
    m->GetJoints(joints);
    ojson jointList = ojson::array();
    for (const QORIExchangeProductJoint_var& joint : joints)
      if (joint) jointList.push_back(JointOf(*joint));
    if (!jointList.empty()) entry["joints"] = jointList;
    int count = 0;
    m->GetReferencedMechanismCount(count);
    ojson references = ojson::array();
    for (int k = 1; k <= count; ++k)
      if (QORListValQORUnicodeString names; SUCCEEDED(m->GetReferencedMechanism(k, names)))
        references.push_back(TextArray(names));
    if (!references.empty()) entry["references"] = references;
    mechanisms.push_back(entry);
  }
  out["mechanisms"] = mechanisms;
}

}  // namespace qor_design

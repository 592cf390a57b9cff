// The kinematic motion of a design's document ("Vorn_KINEMATIC_REPRESENTATION"): its animations,
// paths and nodes, read and written.
#include <algorithm>
#include <string>

#include "QORExchangeDesignJson.h"
#include "QORExchangeMemMotion.h"

namespace qor_design {

namespace {

// An array that is not there comes back as null and gives an empty list, not an error, so a caller
// that needs a key must check for itself, as ReadPath does. An empty text is refused like a value
// that is no text, and the failure names the element by its index.
QORListValQORUnicodeString Keys(const JsonReader& r, const Value& object, const Path& path, std::string_view key) {
  QORListValQORUnicodeString keys;
  const Value* array = r.Array(object, path, key);
  for (std::size_t i = 0; array && i < array->size(); ++i) {
    if (!(*array)[i].is_string() || (*array)[i].Text().empty()) r.Fail(Index(path, key, i), "expected an instance key");
    keys.Append(QORUnicodeString((*array)[i].Text()));
  }
  return keys;
}

// Fills a path the animation already holds. Both minimums are checked here: one instance key and
// two nodes.
void ReadPath(const JsonReader& r, const Value& object, const Path& at, QORExchangeMemAnimationPath& path) {
  r.Keys(object, at, {"instances", "nodes"});
  path.instances = Keys(r, object, at, "instances");
  if (path.instances.IsEmpty()) r.Fail(Member(at, "instances"), "a path moves an instance: one key at least");
  r.EachObject(object, at, "nodes", [&](const Value& node, const Path& nodeAt) {
    r.Keys(node, nodeAt, {"time", "rotation", "translation"});
    // The reference points into the vector and holds until the next emplace_back, so it must not
    // be kept beyond this callback.
    QORExchangeMemAnimationPath::Node& n = path.nodes.emplace_back();
    n.time = r.Real(node, nodeAt, "time", 0, true);
    // WriteMotion leaves out a rotation or translation equal to the default, so a missing key has
    // to leave the node's initial numbers in place.
    r.Numbers(node, nodeAt, "rotation", n.rotation, 9);
    r.Numbers(node, nodeAt, "translation", n.translation, 3);
  });
  // A path is its start and the segments to the nodes after it.
  if (path.nodes.size() < 2) r.Fail(Member(at, "nodes"), "a path runs through two nodes at least");
}

}  // namespace

QORExchangeMemKinematicMotion_var ReadMotion(const JsonReader& r, const Value& entry, const Path& path,
                                             const QORUnicodeString& name) {
  auto motion = QORMake<QORExchangeMemKinematicMotion>(name);
  r.EachObject(entry, path, "animations", [&](const Value& animation, const Path& at) {
    r.Keys(animation, at, {"name", "keys", "paths"});
    // The animation is created inside the motion first and then filled through the reference, as
    // are its paths by AddPath.
    QORExchangeMemAnimation& a = motion->AddAnimation(r.Text(animation, at, "name"));
    a.keys = Keys(r, animation, at, "keys");
    r.EachObject(animation, at, "paths", [&](const Value& p, const Path& pathAt) { ReadPath(r, p, pathAt, a.AddPath()); });
  });
  return motion;
}

// Continues a JSON object the caller has begun: the output starts with a comma, so a member must
// stand before it. Without animations nothing is written, not even the comma.
void WriteMotion(std::ostream& out, const QORExchangeMemKinematicMotion& motion, int indent) {
  if (motion.Animations().empty()) return;
  // The indent must not be negative, as the cast would turn it into a huge length.
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  auto texts = [](const QORListValQORUnicodeString& list) {
    ojson a = ojson::array();
    for (const QORUnicodeString& t : list) a.push_back(t.ToUTF8());
    return a;
  };
  out << ",\n" << pad << "\"animations\": [";
  bool first = true;
  for (const QORExchangeMemAnimation_var& a : motion.Animations()) {
    ojson animation = ojson::object();
    if (!a->Name().IsEmpty()) animation["name"] = a->Name().ToUTF8();
    if (!a->keys.IsEmpty()) animation["keys"] = texts(a->keys);
    ojson paths = ojson::array();
    for (const QORExchangeMemAnimationPath_var& p : a->paths) {
      ojson nodes = ojson::array();
      // The node's defaults (no rotation, no translation) are left out.
      static const QORExchangeMemAnimationPath::Node kDefault;
      for (const QORExchangeMemAnimationPath::Node& n : p->nodes) {
        ojson node = {{"time", n.time}};
        // The numbers are compared exactly, so a rotation that differs from the default by a
        // rounding error is still written.
        if (!std::equal(n.rotation, n.rotation + 9, kDefault.rotation))
          node["rotation"] = std::vector<double>(n.rotation, n.rotation + 9);
        if (!std::equal(n.translation, n.translation + 3, kDefault.translation))
          node["translation"] = std::vector<double>(n.translation, n.translation + 3);
        nodes.push_back(node);
      }
      paths.push_back({{"instances", texts(p->instances)}, {"nodes", nodes}});
    }
    if (!paths.empty()) animation["paths"] = paths;
    // The separator comes before the entry, so no comma follows the last one.
    out << (first ? "\n" : ",\n") << pad << "  " << animation.dump();
    first = false;
  }
  out << "\n" << pad << "]";
}

}  // namespace qor_design

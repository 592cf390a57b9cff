#pragma once
// The kinematics of an AP242 XML file as written, read over the tests' own XML reader: the
// kinematic coordinate spaces with their units, the mechanisms with their pairs, imports and
// associations, the pairs with their kinds, frames, links, values and actuations (in either
// form: the six directions of a business-object-model actuated pair, or actuated directions),
// the links with their frames and the element each is associated with, and the numerical
// property values of every element that holds some.
//
//   const xmlcheck::Kinematics k = xmlcheck::ReadKinematics(xmlcheck::ReadFile(path));
#include <map>
#include <string>
#include <vector>

#include "XmlRead.h"

namespace xmlcheck {

struct KinematicFrame {
  std::string uid;
  std::vector<double> position, axis, refDirection;
};

struct KinematicPair {
  std::string uid, type, name, kind;
  std::string link1, link2, frame1, frame2;  // uidRefs
  std::map<std::string, double> values;      // limits and parameters, by element name
  // The actuated degrees of freedom ("Rz") with their direction texts, and the command names of
  // actuated directions (empty in the business-object-model form).
  std::map<std::string, std::string> actuated, commands;
  std::string actuationUid, actuationType, actuationName;
};

struct KinematicLink {
  std::string uid, name;
  std::vector<std::string> frames;  // its items
  // The element holding its association: uid, tag, "xsi:type" and the "id" of its "Id".
  std::string holder, holderName, holderType, holderId;
};

struct Mechanism {
  std::string uid, id, name;
  std::vector<std::string> pairs;    // its items, uidRefs
  std::vector<std::string> imports;  // "Related" of its "import" relationships
  std::string holder, holderType;    // the element holding its association (uid, xsi:type)
  std::string baseLink;
};

struct KinematicSpace {
  std::string uid, type;
  std::vector<std::string> units;  // "prefix name" of each unit ("milli metre", "degree")
  std::vector<std::string> representations, items;  // uids, in order
};

struct Kinematics {
  std::vector<KinematicSpace> spaces;  // those holding kinematic items or representations
  std::vector<Mechanism> mechanisms;
  std::vector<KinematicPair> pairs;
  std::vector<KinematicLink> links;
  std::vector<KinematicFrame> frames;
  // Numerical property values ("Name" to "ValueComponent") by the uid of the element holding
  // their assignment.
  std::map<std::string, std::map<std::string, std::string>> properties;

  const Mechanism* MechanismNamed(const std::string& name) const;
  const KinematicPair* PairNamed(const std::string& name) const;
  const KinematicPair* PairByUid(const std::string& uid) const;
  const KinematicLink* LinkByUid(const std::string& uid) const;
  const KinematicFrame* FrameByUid(const std::string& uid) const;
};

// Throws std::runtime_error for a coordinate or value that does not read as numbers.
Kinematics ReadKinematics(const Document& document);

}  // namespace xmlcheck

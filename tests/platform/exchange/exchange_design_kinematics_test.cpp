// The kinematics of design files: the shipped linkage reads back as written and answers through
// the kinematics interfaces, and bad data is refused with the line and the field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "QORExchangeDesignFile.h"
#include "QORExchangeMemKinematics.h"
#include "QORTie.h"

namespace {

namespace fs = std::filesystem;
const fs::path kDesigns = fs::path(__FILE__).parent_path() / "../../../examples/designs";

TEST(DesignKinematics, TheLinkageReadsBackAsWrittenAndAnswersItsQueries) {
  std::string error;
  const QORDXDesign design = LoadDesignFile((kDesigns / "linkage.json").string(), error);
  ASSERT_TRUE(design) << error;
  const std::string written = WriteDesignText(design);
  const QORDXDesign again = ReadDesignText(written, error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(WriteDesignText(again), written);
  // Every kinematic field of the file is in the text written.
  std::ifstream in(kDesigns / "linkage.json");
  const nlohmann::json file = nlohmann::json::parse(in);
  const nlohmann::json out = nlohmann::json::parse(written);
  EXPECT_EQ(out["representations"][0], file["representations"][0]);

  QORIExchangeRepresentation_var representation;
  ASSERT_EQ(design->GetRepresentation("KinematicsRepresentation", representation), S_OK);
  const QORIExchangeKinematicsRepresentation_var kinematics(representation);
  ASSERT_TRUE(kinematics);
  QORListValQORIExchangeMechanism_var mechanisms;
  ASSERT_EQ(kinematics->GetMechanisms(mechanisms), S_OK);
  ASSERT_EQ(mechanisms.Size(), 2);
  QORUnicodeString text;
  QORListValQORUnicodeString keys;
  mechanisms[2]->GetReferencedMechanisms(keys);
  EXPECT_EQ(keys.Size(), 1);
  EXPECT_EQ(keys[1], "m1");
  mechanisms[2]->GetFixedPart(keys);
  EXPECT_EQ(keys[1], "base.1");
  QORListValQORIExchangeJoint_var joints;
  mechanisms[2]->GetJoints(joints);
  ASSERT_EQ(joints.Size(), 4);
  // The pivot is one joint of both mechanisms.
  QORListValQORIExchangeJoint_var first;
  mechanisms[1]->GetJoints(first);
  EXPECT_EQ(joints[4].Get(), first[1].Get());
  int code = -1;
  joints[2]->GetTypeCode(code);
  EXPECT_EQ(code, 13);
  double value = 0;
  EXPECT_EQ(joints[2]->GetPitch(value), S_OK);
  EXPECT_EQ(value, 1.5);
  EXPECT_EQ(joints[2]->GetGearRatio(value), S_FALSE);
  EXPECT_EQ(joints[2]->GetRadius(3, value), E_INVALIDARG);
  KinematicsJoint::JOINT_OCCURRENCE_AND_AXIS end;
  EXPECT_EQ(joints[2]->GetEnd(3, end), E_INVALIDARG);
  ASSERT_EQ(joints[2]->GetEnd(2, end), S_OK);
  EXPECT_EQ(end.instancePath[1], "base.1");
  EXPECT_EQ(end.origin[0], 30);
  KinematicsJoint::JOINT_RECORD record;
  first[1]->GetJointRecord(record);
  EXPECT_EQ(record.name, "crank drive");
  EXPECT_EQ(record.z.rotationActuation, KinematicsJoint::kActuated);
  EXPECT_EQ(record.z.rotationCommand, "turn crank");
  EXPECT_TRUE(record.z.hasLowerRotation && record.z.hasUpperRotation);
  EXPECT_FALSE(record.z.hasLowerTranslation || record.x.hasLowerRotation);
}

TEST(DesignKinematics, BadDataNamesTheLineAndTheField) {
  struct Case {
    const char* fields;
    const char* message;
  };
  const Case cases[] = {
      {"\"joints\": [{\"key\": \"j\"}]", "line 2: representations[0].joints[0].type: missing (required)"},
      {"\"joints\": [{\"key\": \"j\", \"type\": 5, \"ends\": [{\"instances\": [\"a.1\"]}]}]",
       "line 2: representations[0].joints[0].ends: expected an array of 2 ends"},
      {"\"joints\": [{\"key\": \"j\", \"type\": 5, \"ends\": [{\"instances\": []}, {\"instances\": [\"a.1\"]}]}]",
       "line 2: representations[0].joints[0].ends[0].instances: an end lies on an instance path of one key at least"},
      {"\"joints\": [{\"key\": \"j\", \"type\": 5, \"ends\": [{\"instances\": [\"a.1\"]}, {\"instances\": [\"a.1\"]}],\n"
       " \"z\": {\"rotation_lower\": \"0\"}}]",
       "line 3: representations[0].joints[0].z.rotation_lower: expected a number"},
      {"\"mechanisms\": [{\"key\": \"m\", \"joints\": [\"nothing\"]}]",
       "line 2: representations[0].mechanisms[0].joints[0]: no joint is keyed 'nothing'"},
      {"\"mechanisms\": [{\"key\": \"m\"},\n {\"key\": \"m\"}]",
       "line 3: representations[0].mechanisms[1].key: a mechanism keyed 'm' is already given"},
      {"\"mechanisms\": [{\"key\": \"m\", \"imports\": [\"n\"]}]",
       "line 2: representations[0].mechanisms[0].imports[0]: no mechanism is keyed 'n'"},
      {"\"mechanisms\": [{\"key\": \"m\", \"speed\": 1}]", "line 2: representations[0].mechanisms[0].speed: unknown field"},
  };
  for (const Case& c : cases) {
    const std::string text =
        std::string("{ \"representations\": [ {\"type\": \"KinematicsRepresentation\",\n") + c.fields + " } ] }";
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ReadDesignText(text, error));
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace

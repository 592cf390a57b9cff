#pragma once
// What the tests of a save's output folder check alike: the files it holds, each read back by the
// schema check, and the files their references name.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "checks/StepCheck.h"

namespace readback {

// The text parameter `param` of every `entity` instance of a file, sorted.
inline std::vector<std::string> Texts(const stepcheck::File& file, const char* entity, std::size_t param) {
  std::vector<std::string> texts;
  for (const stepcheck::Instance* i : file.ByEntity(entity)) texts.push_back(i->Params(entity).at(param).As<std::string>());
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The files of a save into `output` (OutputFiles of its folder): expects their names to be
// `expected`, the schema check to find no fault in any Part 21 file of them and each DOCUMENT_FILE
// reference to name one of them (inside an archive, a member beside it); then hands each file to
// `each(name, text, file)` for the test's own checks.
template <class Each>
void ExpectOutputFiles(const std::map<std::string, std::string>& files, std::string_view output,
                       const std::vector<std::string>& expected, Each&& each) {
  std::vector<std::string> names;
  for (const auto& [name, text] : files) names.push_back(name);
  EXPECT_EQ(names, expected);
  const std::string archive = output.ends_with(".stpa") ? std::string(output) + "/" : "";
  for (const auto& [name, text] : files) {
    if (name.ends_with("stpa.ini")) continue;
    SCOPED_TRACE(name);
    const stepcheck::File file = stepcheck::ReadText(text);
    const std::vector<std::string> faults = stepcheck::Check(file);
    EXPECT_TRUE(faults.empty()) << faults.front();
    for (const std::string& target : Texts(file, "DOCUMENT_FILE", 0))
      EXPECT_TRUE(files.contains(archive + target)) << target;
    each(name, text, file);
  }
}

}  // namespace readback

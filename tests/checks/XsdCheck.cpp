#include "XsdCheck.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string_view>

#include "RunProgram.h"

namespace xmlcheck {

namespace {

constexpr std::string_view kBomEdition1 = "http://standards.iso.org/iso/ts/10303/-3001/-ed-1/tech/xml-schema/bo_model";
constexpr std::string_view kBomEdition2 = "http://standards.iso.org/iso/ts/10303/-3001/-ed-2/tech/xml-schema/bo_model";
constexpr std::string_view kCommonEdition1 = "http://standards.iso.org/iso/ts/10303/-3000/-ed-1/tech/xml-schema/common";
constexpr std::string_view kCommonEdition2 = "http://standards.iso.org/iso/ts/10303/-3000/-ed-2/tech/xml-schema/common";
constexpr std::string_view kDomainEdition3 =
    "http://standards.iso.org/iso/ts/10303/-4442/ed-3/tech/xml-schema/domain_model";
constexpr std::string_view kDomainEdition5 =
    "https://standards.iso.org/iso/ts/10303/-4442/ed-5/tech/xml-schema/domain_model";

void ReplaceAll(std::string& text, std::string_view what, std::string_view by) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
    text.replace(at, what.size(), by);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Validation RunXmllint(const std::string& schema, const std::string& file) {
  const std::string command = "XML_CATALOG_FILES=" + stepcheck::ShellQuote(XMLCHECK_DATA_DIR "/catalog.xml") +
                              " xmllint --nonet --noout --schema " + stepcheck::ShellQuote(schema) + " " +
                              stepcheck::ShellQuote(file) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run xmllint");
  Validation v;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) v.output.append(buffer, n);
  const int status = pclose(pipe);
  v.valid = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return v;
}

}  // namespace

Validation ValidateAgainstSchema(const std::string& path, int level) {
  const std::string bom = XMLCHECK_SCHEMA_DIR "/bom_3001_ed2.xsd";
  const std::string domain = XMLCHECK_SCHEMA_DIR "/DomainModel_4442_ed5.xsd";
  if (level == 3) return RunXmllint(domain, path);
  if (level != 0 && level != 2) return RunXmllint(bom, path);
  std::string text = ReadBytes(path);
  if (level == 0) {
    ReplaceAll(text, kBomEdition1, kBomEdition2);
    ReplaceAll(text, kCommonEdition1, kCommonEdition2);
  } else {
    ReplaceAll(text, kDomainEdition3, kDomainEdition5);
    // The edition-3 actuations are the business object model's actuated pairs, which edition 5
    // replaced by actuated directions: they are left out of the copy (readers check them).
    text = std::regex_replace(text, std::regex("<Actuation[ >][\\s\\S]*?</Actuation>"), "");
  }
  const std::filesystem::path copy = std::filesystem::temp_directory_path() /
                                     ("xsdcheck_" + std::to_string(::getpid()) + "_" +
                                      std::filesystem::path(path).filename().string());
  std::ofstream(copy, std::ios::binary) << text;
  Validation v = RunXmllint(level == 0 ? bom : domain, copy.string());
  std::filesystem::remove(copy);
  return v;
}

}  // namespace xmlcheck

// express2dict <schema.exp> <out.cpp> [--order N] [--oid "{ ... }"]...
// Compiles an EXPRESS long form into the C++ source of its SDAI dictionary.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "DictionaryWriter.h"
#include "ExpressModel.h"

namespace {

// Exit status 2 marks a wrong command line; the failures of reading, compiling and writing in main
// return 1, so a build script can tell them apart.
int Usage() {
  std::cerr << "usage: express2dict <schema.exp> <out.cpp> [--order N] [--oid \"{ ... }\"]...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  express::WriterOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option counts here when a value follows it. A trailing "--oid" falls through to the next
    // branch, which starts with "--" as well, and gets the usage text. Repeated --oid values add
    // up in order, while a later --order replaces an earlier one.
    if ((arg == "--oid" || arg == "--order") && i + 1 < argc) {
      if (arg == "--oid")
        options.objectIds.push_back(argv[++i]);
      else
        options.order = std::stoi(argv[++i]);
    } else if (arg.starts_with("--")) {
      return Usage();
    } else if (input.empty()) {
      input = arg;
    } else if (output.empty()) {
      output = arg;
    } else {
      return Usage();
    }
  }
  if (input.empty() || output.empty()) return Usage();

  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::cerr << input << ": cannot open\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  options.sourceName = std::filesystem::path(input).filename().string();

  std::string code;
  // Parsing, resolving and writing finish in memory before any output is opened, so a schema error
  // leaves an existing output as it was.
  try {
    const express::Schema schema = express::ParseSchema(text.str());
    code = express::WriteDictionary(express::Resolve(schema), options);
  } catch (const std::exception& e) {
    std::cerr << input << ":" << e.what() << "\n";
    return 1;
  }

  // Written through a temporary so that an interrupted run leaves no half file behind.
  const std::string temporary = output + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << code;
    // Buffered text may fail to reach the disk as late as here, so the stream is flushed and
    // tested before the rename can replace the target.
    if (!out.flush()) {
      std::cerr << temporary << ": cannot write\n";
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, output, ec);
  if (ec) {
    std::cerr << output << ": " << ec.message() << "\n";
    return 1;
  }
  return 0;
}

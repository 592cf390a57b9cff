#pragma once
// Fixture of the IFC export tests: designs exported through the export task to ".ifc" or
// ".ifcZIP", the written file read back by the schema check (the member of an archive) and by
// web-ifc, and the SDAI run-time's error events of the export, which must be none.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "DXSdai.h"
#include "module/FileReadBack.h"
#include "IfcCheck.h"
#include "module/part42/Part42TestSupport.h"

namespace ifctest {

class IfcExport : public part42test::Part42Export {
 protected:
  // Exports the design into `name`; expects the task to succeed without an SDAI error event.
  void ExportIfc(QORExchangeDesignBuilder& design, const std::string& name) { ExportIfc(design.Build(), name); }
  void ExportIfc(const QORIExchangeInputDocument_var& input, const std::string& name) {
    DXSdaiSession* session = DXSdaiSession::CurrentSession();
    session->ClearEventLog();
    ASSERT_EQ(Export(input, name), S_OK) << Messages();
    for (const DXSdaiEvent& event : session->GetEventLog())
      ADD_FAILURE() << name << ": SDAI error " << event.errorId << ": " << event.text;
  }
  // The IFC text of a written file: the one member of an .ifcZIP archive.
  std::string IfcText(const std::string& name) const {
    if (!name.ends_with(".ifcZIP")) return readback::ReadAll(Path(name));
    const auto members = readback::Unzip(Path(name));
    EXPECT_EQ(members.size(), 1u) << name;
    return members.empty() ? std::string() : members.begin()->second;
  }
  // The written file read back; every schema-check fault fails the test.
  stepcheck::File ReadIfc(const std::string& name) const {
    stepcheck::File file = stepcheck::ReadText(IfcText(name));
    for (const std::string& fault : stepcheck::Check(file)) ADD_FAILURE() << name << ": " << fault;
    return file;
  }
  // web-ifc's reading of the file (circles in `circleSegments` segments, web-ifc's default for
  // 0); any message of web-ifc fails the test.
  stepcheck::IfcReport WebIfc(const std::string& name, int circleSegments = 0) const {
    stepcheck::IfcReport report = stepcheck::RunIfcCheck(Path(name).string(), circleSegments);
    EXPECT_TRUE(report.ok) << name << ":\n" << report.MessageText();
    return report;
  }
};

// The distinct points the polyloops of a written IFC2X3 shell refer to.
inline std::size_t LoopPoints(const stepcheck::Navigator& nav) {
  std::set<std::uint64_t> ids;
  for (const stepcheck::Instance* loop : nav.OfType("IFCPOLYLOOP"))
    for (const stepcheck::Instance* point : nav.Refs(*loop, "POLYGON")) ids.insert(point->id);
  return ids.size();
}

// By the entity each IFCSTYLEDITEM styles, the colours styling it: red, green and blue as
// integers ("100" for red), with "/" and the transparency in hundredths when `transparency`.
inline std::map<std::string, std::multiset<std::string>> StyleColours(const stepcheck::Navigator& nav,
                                                                      bool transparency = false) {
  std::map<std::string, std::multiset<std::string>> colours;
  for (const stepcheck::Instance* s : nav.OfType("IFCSTYLEDITEM")) {
    const stepcheck::Instance* assignment = nav.Refs(*s, "STYLES").at(0);
    const stepcheck::Instance* surface = nav.Refs(*assignment, "STYLES").at(0);
    const stepcheck::Instance* rendering = nav.Refs(*surface, "STYLES").at(0);
    const stepcheck::Instance* colour = nav.Ref(*rendering, "SURFACECOLOUR");
    std::string text;
    for (const char* c : {"RED", "GREEN", "BLUE"}) text += std::to_string(int(stepcheck::Number(nav.Attr(*colour, c))));
    if (transparency)
      text += "/" + std::to_string(int(stepcheck::Number(nav.Attr(*rendering, "TRANSPARENCY")) * 100 + 0.5));
    colours[std::string(nav.Ref(*s, "ITEM")->Name())].insert(text);
  }
  return colours;
}

// The schemas the IFC tests run under; a table entry names one.
inline constexpr const char* kIfcSchemas[] = {"IFC2X3", "IFC4", "IFC4X1", "IFC4X2", "IFC4X3_ADD2"};
// Those web-ifc reads in their own layouts (it reads IFC4X1 and IFC4X2 as IFC4X3 and says so).
inline bool WebIfcReads(std::string_view schema) {
  return schema == "IFC2X3" || schema == "IFC4" || schema == "IFC4X3_ADD2";
}

// Test names of a (schema, extension) parameter: "IFC4_ifcZIP".
struct SchemaAndExtensionName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return std::string(std::get<0>(info.param)) + "_" + std::string(std::get<1>(info.param)).substr(1);
  }
};

}  // namespace ifctest

/*
 * Checks the message catalog against a table of the keys and parameter counts the export uses, in
 * both directions, so that a key added on one side only makes a test fail. A message travels as
 * catalog, key and parameters; its text is looked up and the places /p1, /p2 and so on are filled
 * when it is built. The exchange error sink stores messages in that raw form and renders them on
 * request. The sink is one shared object that exists only between CreateInstance and
 * DeleteInstance, so its accessors can give null.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "QORExchangeErr.h"
#include "QORMsgCatalog.h"

namespace {
// One expected catalog entry. A new message needs a row here as well as its entry in the catalog,
// or the comparison at the end of the first test fails.
struct KeyRow {
  const char* catalog;
  const char* key;
  int parameters;  // as many as the writers pass
};

// Every message the export module puts.
constexpr KeyRow kKeys[] = {
    {"QORStepMsg", "QORStepMsg.Exp.WrongUnitForStpx", 0},
    {"QORStepMsg", "QORStepMsg.Exp.InvalidPositionOfComponent", 3},
    {"QORStepMsg", "QORStepMsg.Exp.UnreadablePositionOfComponent", 3},
    {"QORStepMsg", "QORStepMsg.Exp.InvalidPositionOfComponentTess", 1},
    {"QORStepMsg", "QORStepMsg.Exp.APWithoutMosk", 1},
    {"QORStepMsg", "QORStepMsg.Exp.CreationOfRep", 1},
    {"QORStepMsg", "QORStepMsg.Exp.CreationOfRep.Succeeded", 1},
    {"QORStepMsg", "QORStepMsg.Exp.CreationOfRep.Failed.None", 1},
    {"QORStepMsg", "QORStepMsg.Exp.CreationOfRep.Failed.Invalid", 1},
    {"QORStepMsg", "QORStepMsg.Exp.NoIfcReferenceViewGeometry", 1},
    {"QORStepMsg", "QORStepMsg.ExactExp.Failed.GeometryAsTess", 0},
    {"QORStepMsg", "QORStepMsg.Exp.WrongWire", 1},
    {"QORStepMsg", "QORStepMsg.Exp.WireLostSegment", 3},
    {"QORStepMsg", "QORStepMsg.Exp.ShellLostFaces", 3},
    {"QORStepMsg", "QORStepMsg.Exp.ShellListedTwice", 1},
    {"QORStepMsg", "QORStepMsg.Exp.ElementError", 2},
    {"QORStepMsg", "QORStepMsg.Exp.WireNotInProtocol", 2},
    {"QORStepMsg", "QORStepMsg.Exp.Duplication", 2},
    {"QORStepMsg", "QORStepMsg.Exp.TVPofPart", 0},
    {"QORStepMsg", "QORStepMsg.Exp.Nux_EmptyView", 1},
    {"QORStepMsg", "QORStepMsg.Exp.Nux_NoVisu", 1},
    {"QORStepMsg", "QORStepMsg.Exp.DateTime.NotISO", 1},
    {"QORStepMsg", "QORStepMsg.Exp.DegeneratedAlternateContextProduct", 0},
    {"QORStepMsg", "QORStepMsg.Exp.FileNotWritten", 2},
    {"QORStepMsg", "QORStepMsg.Exp.XMLPartSharesIdentifier", 3},
    {"QORStepMsg", "QORStepMsg.Exp.ReferencedFileMissing", 1},
    {"QORStepMsg", "QORStepMsg.Exp.SaveCancelled", 0},
    {"QORStepMsg", "QORStepMsg.Exp.NoFileReferences", 3},
    {"QORStepMsg", "QORStepMsg.Exp.SemanticPMINotWritten", 1},
    {"QORStepMsg", "QORStepMsg.Exp.ElementsNotWritten", 3},
    {"QORStepMsg", "QORStepMsg.Exp.TessellatedNotInProtocol", 1},
    {"QORStepMsg", "QORStepMsg.Exp.KinematicJointWithoutPairKind", 2},
    {"QORStepMsg", "QORStepMsg.Exp.KinematicJointEndNotFound", 3},
    {"QORStepMsg", "QORStepMsg.Exp.KinematicMechanismWithoutPairs", 1},
    {"QORStepMsg", "QORStepMsg.Exp.KinematicPathNotAssociated", 2},
    {"QORStepMsg", "QORStepMsg.Exp.PMINotWritten", 2},
    {"QORStepMsg", "QORStepMsg.Exp.PMIShapeAspectCycle", 1},
    {"QORStepMsg", "QORStepMsg.Exp.SerialEffectivityWithoutStart", 1},
    {"QORStepMsg", "QORStepMsg.Exp.ConfigurationWithoutModelVersion", 1},
    {"QORStepMsg", "QORStepMsg.Exp.IdentifierWithoutRole", 2},
    {"QORStepMsg", "QORStepMsg.Exp.PMIUnknownUnit", 1},
    {"QORStepMsg", "QORStepMsg.Exp.PMICycle", 2},
    {"Report", "QORReport.Msg.MemoryLow", 0},
    {"StepPDM", "StepPDM.ErrorEff", 1},
};
}  // namespace

// Three steps for each row: the raw text is searched for its places, a message is built with
// marked parameters, and the key is noted for the comparison with the catalog's own entries.
TEST(MsgCatalog, EveryKeyHasAnEnglishTextUsingItsParameters) {
  std::set<std::string> listed;
  for (const auto& row : kKeys) {
    SCOPED_TRACE(row.key);
    const std::string_view text = QORMsgCatalog::GetText(row.catalog, row.key);
    // The checks below make no sense without a text, so an empty one ends the test.
    ASSERT_FALSE(text.empty());
    EXPECT_FALSE(QORMsgCatalog::HasKey("QORStepMsg-other", row.key));  // a key belongs to its catalog
    // Each parameter a writer passes has its place; no place waits for a parameter never passed
    // (the one parameter of APWithoutMosk is always empty, so its place is optional).
    for (int p = 1; p <= row.parameters; ++p) {
      // Only the search for the parameter's place is skipped for this key; the checks after the
      // loop still apply to it.
      if (std::string_view(row.key) == "QORStepMsg.Exp.APWithoutMosk") continue;
      EXPECT_NE(text.find("/p" + std::to_string(p)), std::string_view::npos) << "no /p" << p;
    }
    // Looks one place past the last parameter. A row with 3 parameters must not contain /p4, and a
    // row with none must not contain /p1.
    EXPECT_EQ(text.find("/p" + std::to_string(row.parameters + 1)), std::string_view::npos);
    std::vector<QORUnicodeString> params;
    // The marked values contain no "/p" themselves, so any "/p" left in the built message comes
    // from the catalog's text.
    for (int p = 1; p <= row.parameters; ++p) params.emplace_back("«param" + std::to_string(p) + "»");
    const std::string built = QORMsgCatalog::BuildMessage(row.catalog, row.key, params).ToUTF8();
    EXPECT_EQ(built.find("/p"), std::string::npos) << built;
    listed.insert(row.key);
  }
  // The catalogs hold nothing the writers do not use.
  EXPECT_EQ(QORMsgCatalog::Entries().size(), std::size(kKeys));
  // With the sizes equal and the table's keys distinct, finding every entry in the set makes the
  // two lists the same. The set needs strings of its own because the entries' keys are converted
  // for the look-up.
  for (const auto& e : QORMsgCatalog::Entries()) EXPECT_TRUE(listed.count(std::string(e.key))) << e.key;
}

TEST(MsgCatalog, BuildMessage) {
  // The text puts the word "Wire" before the parameter, so the caller passes just the element's
  // name.
  EXPECT_EQ(QORMsgCatalog::BuildMessage("QORStepMsg", "QORStepMsg.Exp.WrongWire", {"Wire.3"}),
            "Wire Wire.3 has no segment: it is not exported.");
  EXPECT_EQ(QORMsgCatalog::BuildMessage("QORStepMsg", "QORStepMsg.Exp.InvalidPositionOfComponent",
                                        {"Bolt.1", "Assembly", "Mirroring"}),
            "Component Bolt.1 of product Assembly has an invalid position (Mirroring): STEP cannot place a component "
            "with mirroring or scaling.");
  // An unknown key keeps what the caller said.
  EXPECT_EQ(QORMsgCatalog::BuildMessage("QORStepMsg", "QORStepMsg.Exp.NoSuchKey", {"a", "b"}),
            "QORStepMsg.Exp.NoSuchKey a b");

  // The values are multiples of 11: the first is 11, the second 22 and the tenth 110.
  std::vector<QORUnicodeString> ten;
  for (int i = 1; i <= 10; ++i) ten.emplace_back(std::to_string(i * 11));
  EXPECT_EQ(QORMsgCatalog::Substitute("/p10,/p1,/p2", ten), "110,11,22");
  // Only /p with a number from 1 upwards is a place. /p0, a lone /p and /px stay as they are,
  // while /p3 without a third parameter becomes empty and leaves the blank before it.
  EXPECT_EQ(QORMsgCatalog::Substitute("a/p0 /p /px /p3", {}), "a/p0 /p /px ");
  // File paths can contain "/p" followed by a letter and must come through unchanged.
  EXPECT_EQ(QORMsgCatalog::Substitute("path a/pb", {}), "path a/pb");
}

TEST(ExchangeErr, ExistsOnlyWhenCreatedAndRecordsEveryMessage) {
  // Drops a sink that an earlier test may have left, so the null checks do not depend on the order
  // of the tests.
  QORExchangeErr::DeleteInstance();
  EXPECT_EQ(GetExchangeErr(), nullptr);
  EXPECT_EQ(GetInstanceExchangeErr(), nullptr);
  QORExchangeErr* sink = QORExchangeErr::CreateInstance();
  ASSERT_NE(sink, nullptr);
  // A second creation gives the existing sink and does not replace it, so pointers held by others
  // stay valid.
  EXPECT_EQ(QORExchangeErr::CreateInstance(), sink);
  EXPECT_EQ(GetExchangeErr(), sink);
  EXPECT_EQ(GetInstanceExchangeErr(), sink);

  sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.Duplication", {"solid", "#12"});
  sink->PutMsgPars("QORStepMsg", "QORStepMsg.Exp.WrongUnitForStpx");
  // This form takes finished text without catalog or key, followed by the severity and the kind.
  sink->PutUnicodeMessage("Impossible to save: out.stpx", 0, 0);
  sink->PutUnicodeMessage("Length of TESSELLATED_EDGE: 12.5", 4, 2);
  // A reference into the sink: it must not be used once DeleteInstance has run.
  const auto& m = sink->GetMessages();
  // Must stop the test on failure, since the lines below index up to m[3].
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].catalog, "QORStepMsg");
  EXPECT_EQ(m[0].key, "QORStepMsg.Exp.Duplication");
  // The parameters are kept apart from the text, in the order given; Render puts "solid" in the
  // first place and "#12" in the second.
  EXPECT_EQ(m[0].parameters, (std::vector<QORUnicodeString>{"solid", "#12"}));
  EXPECT_EQ(m[0].Render(), "A solid item (#12) occurs twice at the same level: the second occurrence is not exported.");
  EXPECT_TRUE(m[1].parameters.empty());
  // Free text has no catalog entry to look up and is rendered as it was put.
  EXPECT_EQ(m[2].Render(), "Impossible to save: out.stpx");
  EXPECT_EQ(m[3].severity, 4);
  EXPECT_EQ(m[3].kind, 2);
  // The sink is shared, so it is removed here and later tests find none.
  QORExchangeErr::DeleteInstance();
  EXPECT_EQ(GetExchangeErr(), nullptr);
}

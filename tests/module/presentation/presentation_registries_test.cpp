// The layer table, the group registry, the visibility manager and the curve-style registry:
// what each writes, and that none keeps an entry of a model it was told to forget.
#include "PresentationTestSupport.h"

namespace presentationtest {
namespace {

using Registries = PresentationTest;

DXSdaiAppInstance* Point(DXSdaiModel* m) {
  const double origin[3] = {0, 0, 0};
  return QORSdaiCreatorHelper(m, "CARTESIAN_POINT").String("NAME", "").Reals("COORDINATES", origin).Instance();
}

// Something that can be made invisible: a grey styled point.
DXSdaiAppInstance* StyledPoint(DXSdaiModel* m) {
  DXSdaiAppInstance* style = Create_Colour(nullptr, 0.5, 0.5, 0.5, 0.0, m, SolidContext(m), nullptr);
  return CreateSdaiStyledItem(m, "", {style}, 1, Point(m));
}

TEST_F(Registries, LayersByNumberAndMode) {
  DXSdaiModel*& m = Open("AP214");
  DXSdaiAppInstance* items[3] = {Point(m), Point(m), Point(m)};
  DXSdaiAppInstance* none = nullptr;
  struct Case {
    int layer, mode;
  };
  for (const Case& k : {Case{1000, 0}, {-5, 0}, {0, 3}, {4, -1}}) QORStepLayer::ExportLayer(m, items[0], k.layer, k.mode);
  for (int mode : {0, 1, 2}) QORStepLayer::ExportLayer(m, items[mode], 7, mode);
  QORStepLayer::ExportLayer(m, none, 8, 0);
  EXPECT_EQ(QORStepLayer::GetLayerMSSR(), -1);
  EXPECT_EQ(QORStepLayer::GetLayerAssignment(8), nullptr) << "a null item makes no layer";
  EXPECT_EQ(QORStepLayer::GetLayerAssignment(1000), nullptr);
  DXSdaiAppInstance* seven = QORStepLayer::GetLayerAssignment(7);
  ASSERT_NE(seven, nullptr);
  const stepcheck::File file = Write("layers");
  EXPECT_EQ(AllOf(file, "PRESENTATION_LAYER_ASSIGNMENT"),
            std::vector<std::string>{"PRESENTATION_LAYER_ASSIGNMENT('7',' ',(" + Ref(items[0]) + "," + Ref(items[1]) +
                                     "," + Ref(items[2]) + "))"});

  // Another model gets its own assignment of layer 7; forgetting it leaves the layer unused.
  DXSdaiModel*& other = Open("AP214");
  DXSdaiAppInstance* otherItem = Point(other);
  QORStepLayer::ExportLayer(other, otherItem, 7, 0);
  ASSERT_NE(QORStepLayer::GetLayerAssignment(7), seven);
  EXPECT_EQ(QORStepLayer::GetLayerAssignment(7)->GetModel(), other);
  QORStepPresentationForgetModel(other);
  EXPECT_EQ(QORStepLayer::GetLayerAssignment(7), nullptr);
  QORStepLayer::InitExport();
  EXPECT_EQ(QORStepLayer::GetLayerAssignment(0), nullptr);
}

TEST_F(Registries, GroupsRegisterOnceAndGrow) {
  DXSdaiModel*& m = Open("AP242E2");
  EXPECT_EQ(QORStepGroups::GetCapacity(), 2);
  QORUnicodeString a = "A", b = "B", c = "C";
  EXPECT_EQ(QORStepGroups::RangeOfGroup(m, a), 1);
  EXPECT_EQ(QORStepGroups::RangeOfGroup(m, b), 2);
  EXPECT_EQ(QORStepGroups::GetCapacity(), 2);
  EXPECT_EQ(QORStepGroups::RangeOfGroup(m, c), 3);
  EXPECT_EQ(QORStepGroups::GetCapacity(), 4);
  EXPECT_EQ(QORStepGroups::RangeOfGroup(m, b), 2);
  EXPECT_EQ(QORStepGroups::GetGroupCount(), 3);

  DXSdaiAppInstance* item = Point(m);
  DXSdaiAppInstance* second = Point(m);
  DXSdaiAppInstance* none = nullptr;
  QORListValQORUnicodeString twice;
  twice.Append("A");
  twice.Append("A");
  QORListValQORUnicodeString* names = &twice;
  QORStepGroups::ExportGroups(m, item, names);
  QORStepGroups::ExportGroups(second, 3);
  DXSdaiAppInstance* third = Point(m);
  QORStepGroups::ExportGroups(third, 2);
  for (int range : {0, 4, -1}) QORStepGroups::ExportGroups(second, range);
  QORStepGroups::ExportGroups(none, 2);
  QORListValQORUnicodeString* noNames = nullptr;
  QORStepGroups::ExportGroups(m, item, noNames);
  const stepcheck::File file = Write("groups");
  EXPECT_EQ(AllOf(file, "GROUP").size(), 3u);
  std::vector<std::string> itemsOf;
  for (const stepcheck::Instance* g : file.ByEntity("APPLIED_GROUP_ASSIGNMENT"))
    itemsOf.push_back(creatortest::Render(g->records.front().params[1]));
  EXPECT_EQ(itemsOf, (std::vector<std::string>{"(" + Ref(item) + ")", "(" + Ref(third) + ")", "(" + Ref(second) + ")"}))
      << "a set keeps an item given twice once";

  QORStepGroups::CloseExport();
  EXPECT_EQ(QORStepGroups::RangeOfGroup(m, a), 0);
  EXPECT_EQ(QORStepGroups::GetGroupCount(), 0);
  QORStepGroups::InitExport();
}

TEST_F(Registries, GroupsOfAForgottenModelGo) {
  DXSdaiModel* first = Open("AP214");
  DXSdaiModel* second = Open("AP214");
  QORUnicodeString a = "A", b = "B";
  EXPECT_EQ(QORStepGroups::RangeOfGroup(first, a), 1);
  EXPECT_EQ(QORStepGroups::RangeOfGroup(second, a), 2) << "one group per name and model";
  EXPECT_EQ(QORStepGroups::RangeOfGroup(first, b), 3);
  QORStepPresentationForgetModel(first);
  EXPECT_EQ(QORStepGroups::GetGroupCount(), 1);
  EXPECT_EQ(QORStepGroups::RangeOfGroup(second, a), 1);
}

TEST_F(Registries, InvisibilityPerModel) {
  DXSdaiModel* models[3] = {Open("AP214"), Open("AP214"), Open("AP214")};
  DXSdaiAppInstance* hidden[3][2];
  for (int i = 0; i < 3; ++i)
    for (DXSdaiAppInstance*& h : hidden[i]) h = StyledPoint(models[i]);
  QORStepVisibilityMngr* manager = QORStepVisibilityMngr::GetInstance();
  ASSERT_NE(manager, nullptr);

  DXSdaiAppInstance* invisible = nullptr;
  QORStepVisibilityMngr::AddInvisibleElement(models[0], hidden[0][0], invisible);
  EXPECT_EQ(invisible, hidden[0][0]) << "the caller's variable becomes the element";
  DXSdaiAppInstance* none = nullptr;
  QORStepVisibilityMngr::AddInvisibleElement(models[0], none, hidden[0][1]);
  QORStepVisibilityMngr::AddInvisibleElement(models[1], hidden[1][0], invisible = nullptr);
  QORStepVisibilityMngr::AddInvisibleElement(models[2], hidden[2][0], invisible = nullptr);
  EXPECT_EQ(manager->GetModelCount(), 3);

  QORStepVisibilityMngr::CloseSdaiModel(models[0]);
  EXPECT_EQ(manager->GetModelCount(), 2);
  EXPECT_EQ(manager->Find(models[1]), 0);
  EXPECT_EQ(manager->Find(models[2]), 1);
  DXSdaiModel*& late = Open("AP214");
  DXSdaiAppInstance* lateItem = StyledPoint(late);
  QORStepVisibilityMngr::AddInvisibleElement(late, lateItem, invisible = nullptr);
  EXPECT_EQ(manager->Find(late), 2);
  QORStepVisibilityMngr::AddInvisibleElement(models[1], hidden[1][1], invisible = nullptr);

  model_ = models[0];
  EXPECT_EQ(AllOf(Write("first"), "INVISIBILITY"),
            std::vector<std::string>{"INVISIBILITY((" + Ref(hidden[0][0]) + "," + Ref(hidden[0][1]) + "))"});
  model_ = models[1];
  EXPECT_EQ(AllOf(Write("second"), "INVISIBILITY"),
            std::vector<std::string>{"INVISIBILITY((" + Ref(hidden[1][0]) + "," + Ref(hidden[1][1]) + "))"});
  model_ = models[2];
  EXPECT_EQ(AllOf(Write("third"), "INVISIBILITY").size(), 1u);

  QORStepVisibilityMngr::DeleteStepVisibilityMngr();
  QORStepVisibilityMngr::AddInvisibleElement(late, lateItem, invisible);  // without a manager: nothing
  QORStepVisibilityMngr::CloseSdaiModel(late);
  QORStepVisibilityMngr::CreateStepVisibilityMngr();
  EXPECT_EQ(QORStepVisibilityMngr::GetInstance()->GetModelCount(), 0);
}

// What the schema cannot make invisible (an unstyled point) is not hidden: no INVISIBILITY of it,
// and the file stays valid.
TEST_F(Registries, OnlyInvisibleItemsAreHidden) {
  DXSdaiModel*& m = Open("AP214");
  DXSdaiAppInstance* point = Point(m);
  DXSdaiAppInstance* invisible = nullptr;
  QORStepVisibilityMngr::AddInvisibleElement(m, point, invisible);
  EXPECT_EQ(invisible, nullptr);
  EXPECT_EQ(QORStepVisibilityMngr::GetInstance()->Find(m), -1);
  EXPECT_TRUE(AllOf(Write("unstyled"), "INVISIBILITY").empty());
}

TEST_F(Registries, AHundredModelsAtMost) {
  std::vector<DXSdaiModel*> models;
  for (int i = 0; i <= QORStepVisibilityMngr::kCapacity; ++i) {
    models.push_back(Open("AP214"));
    DXSdaiAppInstance* item = StyledPoint(models.back());
    DXSdaiAppInstance* invisible = nullptr;
    QORStepVisibilityMngr::AddInvisibleElement(models.back(), item, invisible);
  }
  QORStepVisibilityMngr* manager = QORStepVisibilityMngr::GetInstance();
  EXPECT_EQ(manager->GetModelCount(), 100);
  EXPECT_EQ(manager->Find(models.back()), -1);
  EXPECT_EQ(models.back()->GetEntityExtent("INVISIBILITY")->GetMemberCount(), 0) << "the 101st is not hidden";
  QORStepPresentationForgetModel(models.front());
  DXSdaiAppInstance* item = StyledPoint(models.back());
  DXSdaiAppInstance* invisible = nullptr;
  QORStepVisibilityMngr::AddInvisibleElement(models.back(), item, invisible);
  EXPECT_EQ(manager->Find(models.back()), 99);
}

TEST_F(Registries, CurveFontsAndLineTypes) {
  DXSdaiModel*& m = Open("AP242E1");
  DXSdaiAppInstance* dotted = QORStepAttrCurveStyleExp::GetSdaiCurveFont(m, "dotted", 2);
  ASSERT_NE(dotted, nullptr);
  EXPECT_EQ(QORStepAttrCurveStyleExp::GetSdaiCurveFont(m, "other name", 6), dotted);
  EXPECT_EQ(QORStepAttrCurveStyleExp::GetSdaiCurveFont(m, "chain", 8), nullptr);
  EXPECT_EQ(QORStepAttrCurveStyleExp::GetSdaiCurveFont(m, "chain", 0), nullptr);
  DXSdaiAppInstance* dashed = QORStepAttrCurveStyleExp::GetSdaiCurveFont(m, "dashed", 3);
  QORStepAttrCurveStyleExp::InitTabCurveStyleExport();
  EXPECT_NE(QORStepAttrCurveStyleExp::GetSdaiCurveFont(m, "dashed", 3), dashed);
  DXSdaiModel*& other = Open("AP242E1");
  EXPECT_EQ(QORStepAttrCurveStyleExp::GetSdaiCurveFont(other, "dashed", 3)->GetModel(), other);

  struct Name {
    const char* name;
    int code;
    std::uint16_t pattern;
  };
  for (const Name& n : {Name{"continuous", 1, 0xFFFF}, {"dotted", 2, 0x3333}, {"dashed", 3, 0x7777}, {"chain", 4, 0x0C3F},
                        {"chain double dash", 5, 0x5757}, {"solid", 1, 0xFFFF}, {"Dotted", 1, 0xFFFF}}) {
    EXPECT_EQ(QORStepAttrCurveStyleExp::LineTypeToInt(n.name), n.code) << n.name;
    EXPECT_EQ(QORStepAttrCurveStyleExp::MappingStrPattern(n.name), n.pattern) << n.name;
  }

  int type = 0;
  double width = 0;
  QORStepAttrCurveStyleExp::GetLineTypeAndWidth(1, type, width);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(width, 0.13);
  QORStepAttrCurveStyleExp::SetLineTypeAndWidth("chain", 0.5, 0);
  QORStepAttrCurveStyleExp::SetLineTypeAndWidth("dotted", 0.25, 1);
  QORStepAttrCurveStyleExp::GetLineTypeAndWidth(1, type, width);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(width, 0.5);
  QORStepAttrCurveStyleExp::GetLineTypeAndWidth(2, type, width);
  EXPECT_EQ(type, 0x3333);
  EXPECT_EQ(width, 0.25);
  QORStepAttrCurveStyleExp::GetLineTypeAndWidth(3, type, width);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(width, 0.13);

  // Both entries written: the pattern counts as the line type it stands for.
  DXSdaiAppInstance* colour = CreateSdaiDraughtingPDC(other, "green");
  DXSdaiAppInstance* chain = QORStepAttrCurveStyleExp::CreateCurveStyleOf(other, 1, colour);
  DXSdaiAppInstance* dots = QORStepAttrCurveStyleExp::CreateCurveStyleOf(other, 2, colour);
  model_ = other;
  const stepcheck::File file = Write("curve_styles");
  const DXSdaiAppInstance* chainFont = QORStepAttrCurveStyleExp::GetSdaiCurveFont(other, "", 4);
  const DXSdaiAppInstance* dotFont = QORStepAttrCurveStyleExp::GetSdaiCurveFont(other, "", 2);
  EXPECT_EQ(Written(file, chain), "CURVE_STYLE(' '," + Ref(chainFont) + ",POSITIVE_LENGTH_MEASURE(0.5)," + Ref(colour) + ")");
  EXPECT_EQ(Written(file, dots), "CURVE_STYLE(' '," + Ref(dotFont) + ",POSITIVE_LENGTH_MEASURE(0.25)," + Ref(colour) + ")");
  EXPECT_EQ(Written(file, dotFont), "DRAUGHTING_PRE_DEFINED_CURVE_FONT('dotted')");

  QORStepAttrCurveStyleExp::InitTabCurveStyleExport();
  EXPECT_EQ(QORStepAttrCurveStyleExp::GetLineTypeCount(), 0);
}

}  // namespace
}  // namespace presentationtest

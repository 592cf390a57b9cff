/*
 * Keeps the line types and widths of an export in two parallel static lists and turns an entry,
 * picked by its 1-based index, into a curve style. A stored type is either a small code or a
 * 16-bit pattern; ServedCode brings both to one row of the line-type table, and that row selects
 * the name and the cached font slot. The lists and slots are shared by all callers and hold raw
 * pointers, so ForgetModel has to drop a model's fonts when that model goes.
 */
#include "QORStepAttrCurveStyleExp.h"

#include "QORStepPresentationCreators.h"

namespace {

struct LineType {
  const char* name;
  std::uint16_t pattern;
};
constexpr LineType kLineTypes[5] = {
    {"continuous", 0xFFFF}, {"dotted", 0x3333}, {"dashed", 0x7777}, {"chain", 0x0C3F}, {"chain double dash", 0x5757}};

// 1 to 5 for a code (6 and 7 are served as 2 and 4) or a pattern of the table; 0 otherwise.
int ServedCode(int value) {
  // Codes and patterns share one int without clashing, as the smallest pattern, 0x0C3F, is far
  // above 7. A stored 0x7777 matches the third row and gives 3, dashed.
  if (value >= 1 && value <= 5) return value;
  if (value == 6) return 2;
  if (value == 7) return 4;
  for (int i = 0; i < 5; ++i)
    if (value == kLineTypes[i].pattern) return i + 1;
  return 0;
}

}  // namespace

QORStepAttrCurveStyleExp::Font QORStepAttrCurveStyleExp::fonts_[5];
std::vector<int> QORStepAttrCurveStyleExp::types_;
std::vector<double> QORStepAttrCurveStyleExp::widths_;

void QORStepAttrCurveStyleExp::InitTabCurveStyleExport() {
  for (Font& f : fonts_) f = {};
  types_.clear();
  widths_.clear();
}

DXSdaiAppInstance* QORStepAttrCurveStyleExp::GetSdaiCurveFont(DXSdaiModel* model, QORUnicodeString name, int code) {
  if (code < 1 || code > 7 || !model) return nullptr;
  // The range check above guarantees a non-zero served code, so the slot index stays within 0 to
  // 4. Code 7 becomes 4 and uses slot 3.
  Font& f = fonts_[ServedCode(code) - 1];
  // A slot remembers one model at a time, so a request for another model replaces it. A font that
  // could not be made stays null and is tried again on the next request.
  if (f.model != model || !f.font) f = {model, CreateSdaiDraughtingPCF(model, name)};
  return f.font;
}

int QORStepAttrCurveStyleExp::LineTypeToInt(QORUnicodeString name) {
  for (int i = 0; i < 5; ++i)
    if (name == kLineTypes[i].name) return i + 1;
  return 1;
}

const char* QORStepAttrCurveStyleExp::LineTypeName(int type) {
  return type >= 1 && type <= 7 ? kLineTypes[ServedCode(type) - 1].name : kLineTypes[0].name;
}

std::uint16_t QORStepAttrCurveStyleExp::MappingStrPattern(QORUnicodeString name) {
  for (const LineType& t : kLineTypes)
    if (name == t.name) return t.pattern;
  return 0xFFFF;
}

void QORStepAttrCurveStyleExp::SetLineTypeAndWidth(QORUnicodeString name, double width, short asPattern) {
  types_.push_back(asPattern ? int(MappingStrPattern(name)) : LineTypeToInt(name));
  widths_.push_back(width);
}

void QORStepAttrCurveStyleExp::GetLineTypeAndWidth(int index, int& type, double& width) {
  if (index >= 1 && index <= GetLineTypeCount()) {
    type = types_[std::size_t(index - 1)];
    width = widths_[std::size_t(index - 1)];
  } else {
    type = 1;
    width = kDefaultWidth;
  }
}

int QORStepAttrCurveStyleExp::GetLineTypeCount() { return int(types_.size()); }

DXSdaiAppInstance* QORStepAttrCurveStyleExp::CreateCurveStyleOf(DXSdaiModel* model, int index,
                                                                 DXSdaiAppInstance* colour) {
  int type = 1;
  double width = kDefaultWidth;
  GetLineTypeAndWidth(index, type, width);
  // A stored value that is neither a code nor a known pattern falls back to continuous.
  const int code = ServedCode(type) ? ServedCode(type) : 1;
  DXSdaiAppInstance* font = GetSdaiCurveFont(model, kLineTypes[code - 1].name, code);
  return CreateCurveStyle(model, " ", font, width, colour);
}

void QORStepAttrCurveStyleExp::ForgetModel(DXSdaiModel* model) {
  for (Font& f : fonts_)
    if (f.model == model) f = {};
}

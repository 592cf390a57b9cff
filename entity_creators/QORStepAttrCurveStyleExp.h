#pragma once
// The curve-style registry of an export: line-type names, codes and 16-bit patterns, one
// DRAUGHTING_PRE_DEFINED_CURVE_FONT per line type and model, and the line types and widths the
// element writers give, numbered from 1, which CreateCurveStyleOf writes as CURVE_STYLE.
//
// Line types: 1 "continuous" 0xFFFF, 2 "dotted" 0x3333, 3 "dashed" 0x7777, 4 "chain" 0x0C3F,
// 5 "chain double dash" 0x5757.
#include <cstdint>
#include <vector>

#include "DXSdai.h"
#include "QORUnicodeString.h"

class QOR_EXPORT QORStepAttrCurveStyleExp {
 public:
  static constexpr double kDefaultWidth = 0.13;

  // Forgets the fonts and the stored line types and widths.
  static void InitTabCurveStyleExport();
  // The font of the code, made with `name` on first use in the model. Code 6 is served as 2 and
  // 7 as 4; other codes outside 1 to 5 give null.
  static DXSdaiAppInstance* GetSdaiCurveFont(DXSdaiModel* model, QORUnicodeString name, int code);
  // The code of the name; 1 for any other name.
  static int LineTypeToInt(QORUnicodeString name);
  // The name of a host line type: 1 to 5 as above, 6 "dotted", 7 "chain", any other
  // "continuous".
  static const char* LineTypeName(int type);
  // The pattern of the name; 0xFFFF for any other name.
  static std::uint16_t MappingStrPattern(QORUnicodeString name);
  // Stores the name's pattern (non-zero `asPattern`) or code, with the width.
  static void SetLineTypeAndWidth(QORUnicodeString name, double width, short asPattern);
  // Entry `index` (1 to the number stored); else type 1 and width 0.13.
  static void GetLineTypeAndWidth(int index, int& type, double& width);
  static int GetLineTypeCount();
  // A CURVE_STYLE named " " of entry `index`: the font of its line type (a stored pattern
  // counts as the type it stands for) and its width, in the colour given. Null when the style
  // cannot be made.
  static DXSdaiAppInstance* CreateCurveStyleOf(DXSdaiModel* model, int index, DXSdaiAppInstance* colour);
  // Fonts made in that model are forgotten.
  static void ForgetModel(DXSdaiModel* model);

 private:
  struct Font {
    DXSdaiModel* model = nullptr;
    DXSdaiAppInstance* font = nullptr;
  };
  static Font fonts_[5];
  static std::vector<int> types_;
  static std::vector<double> widths_;
};

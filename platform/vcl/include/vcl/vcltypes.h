// Enumerations and sets of the control layer, under the names the stored descriptions use.
//
// They live in namespace Vcl so that Qt's meta-object system knows their identifiers (Q_ENUM_NS);
// the namespace is opened at the end, so code writes poScreenCenter, not Vcl::poScreenCenter.
// In Q_PROPERTY declarations spell them with the namespace: Q_PROPERTY(Vcl::TAlign Align ...).
#pragma once

#include <QFlags>
#include <QObject>

#include "rtl/events.h"

namespace Vcl {
Q_NAMESPACE

enum TAlign : int { alNone, alTop, alBottom, alLeft, alRight, alClient };
Q_ENUM_NS(TAlign)

enum TBorderIcon : int { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
Q_FLAG_NS(TBorderIcons)

enum TFormBorderStyle : int { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
Q_ENUM_NS(TFormBorderStyle)

enum TPosition : int {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
Q_ENUM_NS(TPosition)

enum TCloseAction : int { caNone, caHide, caFree, caMinimize };
Q_ENUM_NS(TCloseAction)

// Colours: RGB values as 0x00BBGGRR, or a system colour (0xFF0000nn) that follows the palette.
enum TColor : int {
  clBlack = 0x000000,
  clMaroon = 0x000080,
  clGreen = 0x008000,
  clOlive = 0x008080,
  clNavy = 0x800000,
  clPurple = 0x800080,
  clTeal = 0x808000,
  clGray = 0x808080,
  clSilver = 0xC0C0C0,
  clRed = 0x0000FF,
  clLime = 0x00FF00,
  clYellow = 0x00FFFF,
  clBlue = 0xFF0000,
  clFuchsia = 0xFF00FF,
  clAqua = 0xFFFF00,
  clWhite = 0xFFFFFF,
  clScrollBar = static_cast<int>(0xFF000000),
  clBackground = static_cast<int>(0xFF000001),
  clActiveCaption = static_cast<int>(0xFF000002),
  clInactiveCaption = static_cast<int>(0xFF000003),
  clMenu = static_cast<int>(0xFF000004),
  clWindow = static_cast<int>(0xFF000005),
  clWindowFrame = static_cast<int>(0xFF000006),
  clMenuText = static_cast<int>(0xFF000007),
  clWindowText = static_cast<int>(0xFF000008),
  clCaptionText = static_cast<int>(0xFF000009),
  clActiveBorder = static_cast<int>(0xFF00000A),
  clInactiveBorder = static_cast<int>(0xFF00000B),
  clAppWorkSpace = static_cast<int>(0xFF00000C),
  clHighlight = static_cast<int>(0xFF00000D),
  clHighlightText = static_cast<int>(0xFF00000E),
  clBtnFace = static_cast<int>(0xFF00000F),
  clBtnShadow = static_cast<int>(0xFF000010),
  clGrayText = static_cast<int>(0xFF000011),
  clBtnText = static_cast<int>(0xFF000012),
  clInactiveCaptionText = static_cast<int>(0xFF000013),
  clBtnHighlight = static_cast<int>(0xFF000014),
  cl3DDkShadow = static_cast<int>(0xFF000015),
  cl3DLight = static_cast<int>(0xFF000016),
  clInfoText = static_cast<int>(0xFF000017),
  clInfoBk = static_cast<int>(0xFF000018),
  clNone = 0x1FFFFFFF,
  clDefault = 0x20000000
};
Q_ENUM_NS(TColor)

enum TFontCharset : int {
  ANSI_CHARSET = 0,
  DEFAULT_CHARSET = 1,
  SYMBOL_CHARSET = 2,
  MAC_CHARSET = 77,
  SHIFTJIS_CHARSET = 128,
  HANGEUL_CHARSET = 129,
  GB2312_CHARSET = 134,
  CHINESEBIG5_CHARSET = 136,
  GREEK_CHARSET = 161,
  TURKISH_CHARSET = 162,
  HEBREW_CHARSET = 177,
  ARABIC_CHARSET = 178,
  BALTIC_CHARSET = 186,
  RUSSIAN_CHARSET = 204,
  THAI_CHARSET = 222,
  EASTEUROPE_CHARSET = 238,
  OEM_CHARSET = 255
};
Q_ENUM_NS(TFontCharset)

enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)

enum TBiDiMode : int { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
Q_ENUM_NS(TBiDiMode)

enum TEditCharCase : int { ecNormal, ecUpperCase, ecLowerCase };
Q_ENUM_NS(TEditCharCase)

enum TButtonLayout : int { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
Q_ENUM_NS(TButtonLayout)

enum TDateTimeKind : int { dtkDate, dtkTime };
Q_ENUM_NS(TDateTimeKind)

enum TBevelShape : int { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
Q_ENUM_NS(TBevelShape)

enum TBevelStyle : int { bsLowered, bsRaised };
Q_ENUM_NS(TBevelStyle)

enum TAlignment : int { taLeftJustify, taRightJustify, taCenter };
Q_ENUM_NS(TAlignment)

enum TStaticBorderStyle : int { sbsNone, sbsSingle, sbsSunken };
Q_ENUM_NS(TStaticBorderStyle)

enum TScrollStyle : int { ssNone, ssHorizontal, ssVertical, ssBoth };
Q_ENUM_NS(TScrollStyle)

}  // namespace Vcl

Q_DECLARE_OPERATORS_FOR_FLAGS(Vcl::TBorderIcons)
Q_DECLARE_OPERATORS_FOR_FLAGS(Vcl::TFontStyles)

using namespace Vcl;  // NOLINT: the programs name these values unqualified

// The result a modal form takes when a button is pressed.
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrClose = 8;

// OnClose of a form: `Action` comes in with the default action and may be changed.
using TCloseEvent = TEvent<TObject*, TCloseAction&>;
Q_DECLARE_METATYPE(TCloseEvent)

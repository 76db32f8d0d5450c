#pragma once
// Colours as the library knows them: a 32-bit TColor with red in the lowest byte
// (0x00BBGGRR), two sentinels (clNone, clDefault), and the system colours, which are
// resolved through ONE fixed table of classic desktop values (never through the Qt style),
// so that every machine draws the same.
#include <QColor>
#include <QString>

#include <cstdint>
#include <span>

#include "platform/IdentMap.h"

namespace plo {

using TColor = int32_t;

constexpr TColor RGB(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// The channels of the raw value; resolve system colours with ColorToRGB first.
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

// ---- Named colours ---------------------------------------------------------------------
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

// "Paint nothing" (a point of this colour is a null point).
constexpr TColor clNone = 0x1FFFFFFF;
// "The owner chooses" (series colour, palette colour, panel colour).
constexpr TColor clDefault = 0x20000000;

// ---- System colours: 0xFF000000 | index ------------------------------------------------
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor SystemColor(int index) { return static_cast<TColor>(0xFF000000u | static_cast<uint32_t>(index)); }
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

// True for 0xFF0000xx values (the system colours).
constexpr bool IsSystemColor(TColor c) { return (static_cast<uint32_t>(c) & 0xFF000000u) == 0xFF000000u; }

// The fixed system colour table (RGB as 0x00BBGGRR), the classic desktop defaults:
//   ScrollBar #C8C8C8, Background #000000, ActiveCaption #99B4D1, InactiveCaption #BFCDDB,
//   Menu #F0F0F0, Window #FFFFFF, WindowFrame #646464, MenuText #000000,
//   WindowText #000000, CaptionText #000000, ActiveBorder #B4B4B4,
//   InactiveBorder #F4F7FC, AppWorkSpace #ABABAB, Highlight #0078D7,
//   HighlightText #FFFFFF, BtnFace #F0F0F0, BtnShadow #A0A0A0, GrayText #6D6D6D,
//   BtnText #000000, InactiveCaptionText #000000, BtnHighlight #FFFFFF,
//   3DDkShadow #696969, 3DLight #E3E3E3, InfoText #000000, InfoBk #FFFFE1,
//   (index 25, unused) #000000, HotLight #0066CC, GradientActiveCaption #B9D1EA,
//   GradientInactiveCaption #D7E4F2, MenuHighlight #3399FF, MenuBar #F0F0F0.
// An index beyond the table gives black.
TColor GetSysColor(int index);

// The RGB value of a colour: a system colour through the table above; clNone and clDefault
// are returned unchanged (they are sentinels: the caller decides what they paint, as the
// library's own code does); any other value is masked to its 24 RGB bits.
TColor ColorToRGB(TColor color);

// To a QColor: clNone is fully transparent (Qt::transparent), clDefault is an invalid
// QColor (resolve it to the owner's colour before painting); everything else through
// ColorToRGB, opaque.
QColor ColorToQColor(TColor color);
// From a QColor: invalid → clDefault, alpha 0 → clNone, otherwise RGB (alpha dropped).
TColor QColorToColor(const QColor& color);

// Colour identifiers as streams write them ("clWhite", "clBtnFace", "clNone",
// "clDefault"). Names are compared ignoring case. Every colour with a name maps to its
// canonical identifier (0xC0C0C0 is "clSilver", 0x808080 "clGray"); IdentToColor also
// accepts the aliases "clLtGray" and "clDkGray".
bool ColorToIdent(int color, QString& ident);
bool IdentToColor(const QString& ident, int& color);
// The canonical identifier table, in the form the property system uses.
std::span<const TIdentMapEntry> ColorIdentTable();

// An identifier when there is one, otherwise "$" and 8 upper-case hexadecimal digits of
// the value ("$00BBGGRR": clRed that had no name would be "$000000FF").
QString ColorToString(TColor color);
// Accepts an identifier, "$hex", "0xhex" or a decimal integer; anything else raises
// EConvertError.
TColor StringToColor(const QString& text);

}  // namespace plo

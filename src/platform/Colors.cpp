/*
 * Resolves the library's colour values: system colours through a fixed table indexed by their low
 * byte, the sentinels clNone and clDefault kept apart from real RGB values, and conversions to and
 * from QColor. Names go through two identifier tables: the canonical one, used for reading and
 * writing, and an alias table used only when reading, so a colour read by an alias is written back
 * under its canonical name.
 */
#include "platform/Colors.h"

#include <iterator>

#include "platform/SysUtils.h"

namespace plo {

namespace {

// RGB values written as #RRGGBB in the comments; the table holds TColor (0x00BBGGRR).
constexpr TColor Hex(uint32_t rrggbb) {
  // Swaps the byte order: Hex(0x123456) is RGB(0x12, 0x34, 0x56), which is 0x563412 as a TColor.
  return RGB((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}

// Indexed by the low byte of a system colour, so each entry's position must match the
// SystemColor(index) constants.
constexpr TColor kSystemColors[] = {
    Hex(0xC8C8C8),  // 0  ScrollBar
    Hex(0x000000),  // 1  Background (desktop)
    Hex(0x99B4D1),  // 2  ActiveCaption
    Hex(0xBFCDDB),  // 3  InactiveCaption
    Hex(0xF0F0F0),  // 4  Menu
    Hex(0xFFFFFF),  // 5  Window
    Hex(0x646464),  // 6  WindowFrame
    Hex(0x000000),  // 7  MenuText
    Hex(0x000000),  // 8  WindowText
    Hex(0x000000),  // 9  CaptionText
    Hex(0xB4B4B4),  // 10 ActiveBorder
    Hex(0xF4F7FC),  // 11 InactiveBorder
    Hex(0xABABAB),  // 12 AppWorkSpace
    Hex(0x0078D7),  // 13 Highlight
    Hex(0xFFFFFF),  // 14 HighlightText
    Hex(0xF0F0F0),  // 15 BtnFace
    Hex(0xA0A0A0),  // 16 BtnShadow
    Hex(0x6D6D6D),  // 17 GrayText
    Hex(0x000000),  // 18 BtnText
    Hex(0x000000),  // 19 InactiveCaptionText
    Hex(0xFFFFFF),  // 20 BtnHighlight
    Hex(0x696969),  // 21 3DDkShadow
    Hex(0xE3E3E3),  // 22 3DLight
    Hex(0x000000),  // 23 InfoText
    Hex(0xFFFFE1),  // 24 InfoBk
    Hex(0x000000),  // 25 (unused)
    Hex(0x0066CC),  // 26 HotLight
    Hex(0xB9D1EA),  // 27 GradientActiveCaption
    Hex(0xD7E4F2),  // 28 GradientInactiveCaption
    Hex(0x3399FF),  // 29 MenuHighlight
    Hex(0xF0F0F0),  // 30 MenuBar
};

// The library's identifier table (the order the streams' colour property editor uses).
constexpr TIdentMapEntry kColorIdents[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

// Names accepted when reading, never written.
constexpr TIdentMapEntry kColorAliases[] = {
    {clLtGray, "clLtGray"},
    {clDkGray, "clDkGray"},
};

}  // namespace

TColor GetSysColor(int index) {
  // A negative index or one of 31 or more gives black instead of reading past the table.
  if (index < 0 || index >= static_cast<int>(std::size(kSystemColors))) return clBlack;
  return kSystemColors[index];
}

TColor ColorToRGB(TColor color) {
  // Uses the low byte as the index: clBtnFace (0xFF00000F) reads entry 15. A system value whose
  // low byte is 31 or more, such as 0xFF0000FF, resolves to black.
  if (IsSystemColor(color)) return GetSysColor(color & 0xFF);
  // Checked after the system test; neither sentinel has an all-ones top byte, so both reach this
  // line and come back unchanged.
  if (color == clNone || color == clDefault) return color;
  // Drops the top byte: 0x12345678 becomes 0x00345678.
  return color & 0x00FFFFFF;
}

QColor ColorToQColor(TColor color) {
  // The sentinels are handled before ColorToRGB, which would otherwise pass them through as if
  // they were RGB values.
  if (color == clNone) return QColor(Qt::transparent);
  if (color == clDefault) return QColor();
  const TColor rgb = ColorToRGB(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor QColorToColor(const QColor& color) {
  if (!color.isValid()) return clDefault;
  // Any fully transparent QColor, whatever its channels, becomes clNone, so converting clNone to a
  // QColor and back gives clNone again.
  if (color.alpha() == 0) return clNone;
  // Converts HSV, CMYK and other specs to RGB before the channels are read.
  const QColor rgb = color.toRgb();
  return RGB(rgb.red(), rgb.green(), rgb.blue());
}

bool ColorToIdent(int color, QString& ident) { return IntToIdent(color, ident, kColorIdents); }

bool IdentToColor(const QString& ident, int& color) {
  // The canonical table is tried first, then the aliases; the aliases are never used by
  // ColorToIdent.
  return IdentToInt(ident, color, kColorIdents) || IdentToInt(ident, color, kColorAliases);
}

std::span<const TIdentMapEntry> ColorIdentTable() { return kColorIdents; }

const TIdentMap& ColorIdents() {
  // Built on the first call from the two conversion functions, then shared.
  static const TIdentMap map{&ColorToIdent, &IdentToColor};
  return map;
}

QString ColorToString(TColor color) {
  QString s;
  if (ColorToIdent(color, s)) return s;
  // The value is taken as unsigned, so system colours without a name keep their top byte:
  // SystemColor(25) gives "$FF000019".
  return QLatin1Char('$') + IntToHex(static_cast<uint32_t>(color), 8);
}

TColor StringToColor(const QString& text) {
  int color = 0;
  // Only the name lookup trims the text; any other text goes to StrToInt untrimmed.
  if (IdentToColor(text.trimmed(), color)) return color;
  return StrToInt(text);
}

}  // namespace plo

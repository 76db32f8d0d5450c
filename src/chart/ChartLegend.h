#pragma once
// The chart's legend: a framed block beside or above the plot that lists the chart's series
// or the points of one series, each with a symbol and up to three text columns.
//
// Once per paint the chart asks it to take its room (CalcRect: count and measure the items,
// place the block along its edge or where the user put it, take its room from ChartRect)
// and to draw itself (DrawLegend). What the last layout computed (rows, columns, the
// shown items, the item positions) is what the hit test (Clicked) answers from.
#include "chart/ChartTitle.h"
#include "engine/AxisPanel.h"
#include "engine/ChartSeries.h"

#include <array>

namespace plo {

class TCustomChartLegend;
class TLegendSymbol;

PLO_ENUM(TLegendAlignment, laLeft, laRight, laTop, laBottom)
PLO_ENUM(TCheckBoxesStyle, cbsCheck, cbsRadio)
PLO_ENUM(TLegendJustify, ljAutomatic, ljYes, ljNo)
PLO_ENUM(TLegendStyle, lsAuto, lsSeries, lsValues, lsLastValues, lsSeriesGroups)
PLO_ENUM(TLegendSymbolSize, lcsPercent, lcsPixels)
PLO_ENUM(TLegendSymbolPosition, spLeft, spRight)

// Bad legend settings (a negative first value), refused with the library's message.
class LegendException : public Exception {
  using Exception::Exception;
};

// Told to the chart's listeners when the legend's check boxes are switched on or off or
// change their style.
class TPloLegendEvent : public TPloEvent {};

// Sender symbol, the series (null for a value legend without series), the point index (-1
// for a whole series), the symbol's rectangle.
using TLegendSymbolDrawEvent = TEvent<TLegendSymbol*, TChartSeries*, int, const TRect&>;

// The coloured mark in front of (or after) each legend item.
class TLegendSymbol : public TPersistent {
  PLO_CLASS(TLegendSymbol)
public:
  explicit TLegendSymbol(TCustomChartLegend* legend = nullptr);
  ~TLegendSymbol() override;

  // Symbols of consecutive items touch (no gap above and below each).
  bool Continuous() const { return FContinuous; }
  void SetContinuous(bool value);
  // True: the series' own pen outlines the symbol; False: Pen does.
  bool DefaultPen() const { return FDefaultPen; }
  void SetDefaultPen(bool value);
  TPloEmboss* Emboss() const { return FEmboss.get(); }
  TPloGradient* Gradient() const { return FGradient.get(); }
  // Percent of the row height (lcsPercent) or pixels.
  int Height() const { return FHeight; }
  void SetHeight(int value);
  TLegendSymbolSize HeightUnits() const { return FHeightUnits; }
  void SetHeightUnits(TLegendSymbolSize value);
  TPloPen* Pen() const { return FPen.get(); }
  TLegendSymbolPosition Position() const { return FPosition; }
  void SetPosition(TLegendSymbolPosition value);
  TPloShadow* Shadow() const { return FShadow.get(); }
  // The width follows the height (a square).
  bool Squared() const { return FSquared; }
  void SetSquared(bool value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  // Percent of the text width (lcsPercent) or pixels.
  int Width() const { return FWidth; }
  void SetWidth(int value);
  TLegendSymbolSize WidthUnits() const { return FWidthUnits; }
  void SetWidthUnits(TLegendSymbolSize value);
  // Draws the symbol instead of the series' own legend drawing.
  TLegendSymbolDrawEvent OnDraw;

  // The symbol's box in `rect` in the canvas's brush colour: its shadow and emboss first,
  // Pen unless DefaultPen, the gradient ending in that colour when visible; without a pen
  // the fill reaches one pixel further right and down, with one the outline lies inside
  // by half its width. A black item on a black legend (`legendColor`) is outlined white.
  // A series' own gradient (`fill`) fills the box instead of the brush and of Gradient, so
  // that the symbol shows what the series shows.
  void Draw(TCanvas3D& canvas, const TRect& rect, TColor legendColor, const TPloGradient* fill = nullptr) const;

private:
  // Repaints the legend's chart.
  void Changed();

  TCustomChartLegend* ILegend;
  bool FContinuous = false;
  bool FDefaultPen = true;
  std::unique_ptr<TPloEmboss> FEmboss;
  std::unique_ptr<TPloGradient> FGradient;
  int FHeight = 100;
  TLegendSymbolSize FHeightUnits = lcsPercent;
  std::unique_ptr<TPloPen> FPen;
  TLegendSymbolPosition FPosition = spLeft;
  std::unique_ptr<TPloShadow> FShadow;
  bool FSquared = true;
  bool FVisible = true;
  int FWidth = 20;
  TLegendSymbolSize FWidthUnits = lcsPercent;
};

// The legend's heading: transparent, bold, with a silver shadow of 2 pixels; flat in 3D.
class TLegendTitle : public TStringsShape {
  PLO_CLASS(TLegendTitle)
public:
  explicit TLegendTitle(TCustomPloPanel* parent = nullptr);
};

// One entry of the legend: its own texts (used when the items are custom), its own font,
// and where the last layout drew its text and symbol (taken from here when the items'
// positions are custom).
class TLegendItem {
public:
  explicit TLegendItem(TCustomChartLegend* legend) : ILegend(legend) {}

  // The three column texts.
  QString Text() const { return FText; }
  void SetText(const QString& value);
  QString Text2() const { return FText2; }
  void SetText2(const QString& value);
  QString Text3() const { return FText3; }
  void SetText3(const QString& value);
  // The item's own font, created on first read; without one the legend's font is used.
  TPloFont* Font();
  bool HasFont() const { return FFont != nullptr; }
  // The text alignment last used (TA_LEFT or TA_RIGHT of the first column).
  int Align() const { return FAlign; }
  void SetAlign(int value) { FAlign = value; }
  // The text's top-left corner.
  int Left() const { return FLeft; }
  void SetLeft(int value) { FLeft = value; }
  int Top() const { return FTop; }
  void SetTop(int value) { FTop = value; }
  const TRect& SymbolRect() const { return FSymbol; }
  void SetSymbolRect(const TRect& value) { FSymbol = value; }

private:
  void Changed();
  TCustomChartLegend* ILegend;
  int FAlign = 0;
  std::unique_ptr<TPloFont> FFont;
  int FLeft = 0, FTop = 0;
  TRect FSymbol;
  QString FText, FText2, FText3;
};

// The legend's entries, created on demand when an index is read.
class TLegendItems {
public:
  explicit TLegendItems(TCustomChartLegend* legend) : ILegend(legend) {}
  ~TLegendItems();

  // List the items' own texts instead of the chart's.
  bool Custom() const { return FCustom; }
  void SetCustom(bool value);
  // Draw at the items' stored positions instead of the layout's.
  bool CustomPosition() const { return FCustomPosition; }
  void SetCustomPosition(bool value);
  int Count() const { return int(FItems.size()); }
  // Item `index`, created (with every item before it) when missing. Raises EListError for
  // a negative index and for one beyond both the next item and the items the legend lists
  // from its chart.
  TLegendItem* Item(int index);
  void Clear();

private:
  TCustomChartLegend* ILegend;
  bool FCustom = false;
  bool FCustomPosition = false;
  std::vector<std::unique_ptr<TLegendItem>> FItems;
};

// Sender, the width (or height) the legend computed, to change.
using TLegendCalcSizeEvent = TEvent<TCustomChartLegend*, int&>;

class TCustomChartLegend : public TPloCustomShapePosition {
  PLO_CLASS(TCustomChartLegend)
public:
  explicit TCustomChartLegend(TCustomAxisPanel* chart = nullptr);
  ~TCustomChartLegend() override;

  TCustomAxisPanel* Chart() const { return IChart; }

  // ---- settings
  TLegendAlignment Alignment() const { return FLegendAlignment; }
  void SetAlignment(TLegendAlignment value) { Set(FLegendAlignment, value); }
  bool CheckBoxes() const { return FCheckBoxes; }
  // A change repaints and tells the chart's listeners (TPloLegendEvent).
  void SetCheckBoxes(bool value);
  TCheckBoxesStyle CheckBoxesStyle() const { return FCheckBoxesStyle; }
  // Switching to cbsRadio leaves only the first active series (group) listed active.
  void SetCheckBoxesStyle(TCheckBoxesStyle value);
  // A value legend follows the chart's current page.
  bool CurrentPage() const { return FCurrentPage; }
  void SetCurrentPage(bool value) { Set(FCurrentPage, value); }
  TPloHiddenPen* DividingLines() const { return FDividingLines.get(); }
  // Drawn before the series instead of after them.
  bool DrawBehind() const { return FDrawBehind; }
  void SetDrawBehind(bool value) { Set(FDrawBehind, value); }
  // The first item shown; a negative value raises LegendException.
  int FirstValue() const { return FFirstValue; }
  void SetFirstValue(int value);
  // Item texts in their item's colour.
  bool FontSeriesColor() const { return FFontSeriesColor; }
  void SetFontSeriesColor(bool value) { Set(FFontSeriesColor, value); }
  TPloTransparency GlobalTransparency() const { return FGlobalTransp; }
  // Percent, 0 to 100.
  void SetGlobalTransparency(int value) {
    Set(FGlobalTransp, TPloTransparency(CheckedInteger("GlobalTransparency", value)));
  }
  TLegendJustify HorizJustify() const { return FHorizJustify; }
  void SetHorizJustify(TLegendJustify value) { Set(FHorizJustify, value); }
  int HorizMargin() const { return FHorizMargin; }
  void SetHorizMargin(int value) { Set(FHorizMargin, CheckedInteger("HorizMargin", value)); }
  bool Inverted() const { return FInverted; }
  void SetInverted(bool value) { Set(FInverted, value); }
  int LeftPercent() const { return FLeftPercent; }
  void SetLeftPercent(int value) { Set(FLeftPercent, CheckedInteger("LeftPercent", value)); }
  TLegendStyle LegendStyle() const { return FLegendStyle; }
  void SetLegendStyle(TLegendStyle value) { Set(FLegendStyle, value); }
  int MaxNumRows() const { return FMaxNumRows; }
  void SetMaxNumRows(int value) { Set(FMaxNumRows, CheckedInteger("MaxNumRows", value)); }
  TPloUnits PositionUnits() const { return FPosUnits; }
  void SetPositionUnits(TPloUnits value) { Set(FPosUnits, value); }
  // The legend takes its room from the plot.
  bool ResizeChart() const { return FResizeChart; }
  void SetResizeChart(bool value) { Set(FResizeChart, value); }
  // The series whose points a value legend lists; null: chosen automatically. The chart
  // clears it when the series leaves the chart or is freed (a series of another chart too).
  TChartSeries* Series() const { return FSeries; }
  void SetSeries(TChartSeries* value);
  TLegendSymbol* Symbol() const { return FSymbol.get(); }
  TLegendTextStyle TextStyle() const { return FTextStyle; }
  void SetTextStyle(TLegendTextStyle value) { Set(FTextStyle, value); }
  // Created on first read; setting null frees it, setting another copies it.
  TLegendTitle* Title();
  void SetTitle(const TLegendTitle* value);
  bool HasTitle() const { return FTitle != nullptr; }
  int TextSymbolGap() const { return FTextSymbolGap; }
  void SetTextSymbolGap(int value) { Set(FTextSymbolGap, CheckedInteger("TextSymbolGap", value)); }
  // Percent of the plot height (vertical legends) or width (horizontal ones) from its start.
  int TopPos() const { return FTopLeftPos; }
  void SetTopPos(int value) { Set(FTopLeftPos, CheckedInteger("TopPos", value)); }
  int TopPercent() const { return FTopPercent; }
  void SetTopPercent(int value) { Set(FTopPercent, CheckedInteger("TopPercent", value)); }
  int VertMargin() const { return FVertMargin; }
  void SetVertMargin(int value) { Set(FVertMargin, CheckedInteger("VertMargin", value)); }
  int VertSpacing() const { return FVertSpacing; }
  void SetVertSpacing(int value) { Set(FVertSpacing, CheckedInteger("VertSpacing", value)); }
  // The symbol's width (Symbol.Width).
  int ColorWidth() const { return FSymbol->Width(); }
  void SetColorWidth(int value) { FSymbol->SetWidth(CheckedInteger("ColorWidth", value)); }
  TLegendCalcSizeEvent OnCalcSize;
  TLegendItems* Items() { return &FItems; }
  // The selection and hover highlight: ItemIndex is the item last clicked, HoverIndex the
  // item under the mouse. Created on first read.
  TPloSelected* Selected();

  // ---- what the legend shows
  // At the left or right of the plot.
  bool Vertical() const { return FLegendAlignment == laLeft || FLegendAlignment == laRight; }
  // Visible, with check boxes or with at least one active series to list.
  bool ShouldDraw() const;
  // The style the legend lists by: LegendStyle, or for lsAuto series titles when check
  // boxes are on or more than one active series is shown in the legend, else values.
  TLegendStyle ResolvedLegendStyle() const;
  // The series a value legend lists: Series; else the first active series when it is shown
  // in the legend; else the first active series shown in the legend; else the first active
  // series; null without active series.
  TChartSeries* LegendSeries() const;
  // The text of point `valueIndex` of `series` in TextStyle, line breaks as spaces; empty
  // for -1.
  QString FormattedValue(const TChartSeries& series, int valueIndex) const;
  // The text of item `index` by the resolved style: a series' legend title, a point's value
  // text through the chart, the last point of a series, or a series group's name. Columns
  // stay separated by ColumnSeparator.
  QString FormattedLegend(int index) const;

  // ---- the chart's paint, called in their places (CalcRect before the titles for a
  // vertical legend, after them otherwise; DrawLegend behind or after the series by
  // DrawBehind). Both need a paint in progress.
  // Counts and measures the items, places the block and, with ResizeChart and no custom
  // position, takes its room (and a margin) from the chart rectangle. Without items
  // nothing is placed and no room taken.
  void CalcRect();
  // Frame, fill and shadow, the title, then every shown item (last first when Inverted),
  // all under GlobalTransparency. Nothing when the last layout showed no item.
  void DrawLegend();
  // The rectangle of the last layout, in the paint's coordinates (empty before one).
  TRect RectLegend() const { return FLegendRect; }

  // ---- what the last layout computed
  // The first and last item shown; LastValue < FirstShown when none.
  int FirstShown() const { return IFirst; }
  int LastValue() const { return ILastValue; }
  int TotalLegendItems() const { return ITotalItems; }
  int NumCols() const { return INumCols; }
  int NumRows() const { return INumRows; }
  int ItemHeight() const { return IItemHeight; }
  // Items laid out in equal columns (a horizontal legend that did not fit one row).
  bool Justified() const { return IJustify; }
  // Check boxes are shown: CheckBoxes on and the style not lsValues.
  bool HasCheckBoxes() const;

  // ---- mouse
  // The item at (x, y), -1 when none: the rows (and, for horizontal legends, equal
  // column strips) of the last layout, edges included; a shared edge goes to the upper
  // row and to the later strip. An inverted legend answers the item drawn in that cell.
  int Clicked(int x, int y) const;
  int Clicked(TPoint p) const { return Clicked(p.X, p.Y); }
  // A click at (x, y): the clicked item becomes Selected's ItemIndex; with check boxes
  // shown and an item hit, its series (or group) is switched on or off (radio style: it
  // alone is on). True when the click switched something.
  bool CheckBoxClick(int x, int y);
  bool CheckBoxClick(TPoint p) { return CheckBoxClick(p.X, p.Y); }
  // The item under the mouse (-1 none); a change repaints the chart when the hover
  // highlight is visible.
  int HoverIndex() const { return FSelected ? FSelected->HoverIndex() : -1; }
  void SetHoverIndex(int value);

  void Assign(const TPersistent& source) override;

protected:
  // The legend's block: frame, fill, shadow; it has no text of its own.
  void DrawBackground(TCanvas3D& canvas, const TRect& rect, int angle, int z) override;

private:
  friend class TLegendItems;  // bounds its growth by ChartItemCount
  template <class T>
  void Set(T& field, T value) {
    SetAndNotify(field, value, [this] { Repaint(); });
  }
  std::vector<TChartSeries*> ActiveSeries() const;
  // Repaints and tells the chart's listeners (TPloLegendEvent).
  void CheckBoxesChanged();
  // With the radio style, only the first active series (or group) shown stays active.
  void KeepOneActiveForRadio();

  // ---- layout steps
  int CountItems(TLegendStyle style) const;
  // The items the chart gives the style, custom items aside.
  int ChartItemCount(TLegendStyle style) const;
  int CalcItemHeight(TCanvas3D& canvas) const;
  int SymbolHeight(TCanvas3D& canvas) const;
  int SymbolWidthFor(TCanvas3D& canvas, int referenceWidth) const;
  // Splits the shown items' texts into columns and measures the columns; sets IMaxWidth.
  void MeasureItems(TCanvas3D& canvas);
  // The three column widths of one item's texts (the free horizontal layout).
  std::array<int, 3> CellWidths(TCanvas3D& canvas, int shownIndex) const;
  // The width one item takes in the free horizontal layout.
  int FreeItemWidth(TCanvas3D& canvas, int shownIndex) const;
  int FrameAllowance() const;
  // Pixels a horizontal legend's item takes beyond its texts and symbol (the check box's
  // room included).
  int ItemRoom() const;
  // What the symbol's shadow and emboss add to the legend's height.
  int SymbolEffectsHeight() const;
  void LayoutVertical(TCanvas3D& canvas, TRect& rect, bool custom);
  void LayoutHorizontal(TCanvas3D& canvas, TRect& rect, bool custom);
  void PlaceItemContent(int contentLeft);
  void ShrinkChartRect(const TRect& rect);
  // ---- drawing steps
  void DrawItem(TCanvas3D& canvas, int index, int position);
  void DrawItemTexts(TCanvas3D& canvas, int index, int shownIndex, int x, int y);
  void DrawItemSymbol(TCanvas3D& canvas, int index, const TRect& rect);
  void DrawDividingLine(TCanvas3D& canvas, int position, int y, int columnOffset);
  // The series item `index` of a series style stands for (all legend series with check
  // boxes, else the active ones).
  TChartSeries* ItemSeries(int index) const;
  // The x offset of the item drawn at `position` from the layout's text and symbol x.
  int ColumnOffset(int position) const;
  int ItemRowTop(int row) const { return IItemsTop + IItemsTopMargin + 1 + IItemHeight * row + FVertSpacing / 2; }

  TCustomAxisPanel* IChart;
  TLegendAlignment FLegendAlignment = laRight;
  bool FCheckBoxes = false;
  TCheckBoxesStyle FCheckBoxesStyle = cbsCheck;
  bool FCurrentPage = true;
  std::unique_ptr<TPloHiddenPen> FDividingLines;
  bool FDrawBehind = false;
  int FFirstValue = 0;
  bool FFontSeriesColor = false;
  TPloTransparency FGlobalTransp = 0;
  TLegendJustify FHorizJustify = ljAutomatic;
  int FHorizMargin = 0;
  bool FInverted = false;
  int FLeftPercent = 0;
  TLegendStyle FLegendStyle = lsAuto;
  int FMaxNumRows = 0;
  TPloUnits FPosUnits = muPixels;
  bool FResizeChart = true;
  TChartSeries* FSeries = nullptr;
  std::unique_ptr<TLegendSymbol> FSymbol;
  TLegendTextStyle FTextStyle = ltsLeftValue;
  int FTextSymbolGap = 2;
  std::unique_ptr<TLegendTitle> FTitle;
  int FTopLeftPos = 10;
  int FTopPercent = 0;
  int FVertMargin = 0;
  int FVertSpacing = 0;
  TLegendItems FItems{this};
  std::unique_ptr<TPloSelected> FSelected;

  // ---- the last layout
  TRect FLegendRect;
  TLegendStyle IStyle = lsSeries;
  int IFirst = 0;
  int ILastValue = -1;
  int ITotalItems = 0;
  int INumCols = 1;
  int INumRows = 0;
  bool IJustify = false;
  int IItemHeight = 0;
  int IItemsTop = 0;
  int IItemsTopMargin = 0;
  int IMaxWidth = 0;  // the text width: the three columns with their spaces
  int ISpaceWidth = 0;
  int IColorWidth = 0;  // the symbol's width
  std::array<int, 3> IColumnWidths{};
  int IXText = 0, IXColor = 0, IXBox = 0;
  bool IDrawTitle = false;
  bool ICheckBoxes = false;  // check boxes shown by the last layout
  int ICalcSizeExtra = 0;  // what OnCalcSize added to a vertical legend's width
  // Three column texts per shown item.
  std::vector<std::array<QString, 3>> IItems;
  // The free horizontal layout: each shown item's x offset from the first, and width.
  std::vector<int> IItemOffsets;
  std::vector<int> IItemWidths;
};

// The legend as published.
class TChartLegend : public TCustomChartLegend {
  PLO_CLASS(TChartLegend)
public:
  explicit TChartLegend(TCustomAxisPanel* chart = nullptr) : TCustomChartLegend(chart) {}
};

void RegisterChartLegend();

}  // namespace plo

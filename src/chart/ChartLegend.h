#pragma once
// The chart's legend: a framed block beside or above the plot that lists the chart's series
// or the points of one series, each with a symbol and up to three text columns.
//
// What exists here: the legend's settings with their defaults (published and streamed),
// the style it resolves to, which series it lists, and the text of one item. The chart
// asks it, once per paint, to take its room (CalcRect) and to draw itself (DrawLegend);
// measuring the items, placing the block and painting it come with the legend's drawing,
// and until then the legend takes no room and draws nothing.
#include "chart/ChartTitle.h"
#include "engine/AxisPanel.h"

namespace plo {

class TCustomChartLegend;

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
  void SetCheckBoxes(bool value) { Set(FCheckBoxes, value); }
  TCheckBoxesStyle CheckBoxesStyle() const { return FCheckBoxesStyle; }
  void SetCheckBoxesStyle(TCheckBoxesStyle value) { Set(FCheckBoxesStyle, value); }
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
  void SetGlobalTransparency(TPloTransparency value) { Set(FGlobalTransp, value); }
  TLegendJustify HorizJustify() const { return FHorizJustify; }
  void SetHorizJustify(TLegendJustify value) { Set(FHorizJustify, value); }
  int HorizMargin() const { return FHorizMargin; }
  void SetHorizMargin(int value) { Set(FHorizMargin, value); }
  bool Inverted() const { return FInverted; }
  void SetInverted(bool value) { Set(FInverted, value); }
  int LeftPercent() const { return FLeftPercent; }
  void SetLeftPercent(int value) { Set(FLeftPercent, value); }
  TLegendStyle LegendStyle() const { return FLegendStyle; }
  void SetLegendStyle(TLegendStyle value) { Set(FLegendStyle, value); }
  int MaxNumRows() const { return FMaxNumRows; }
  void SetMaxNumRows(int value) { Set(FMaxNumRows, value); }
  TPloUnits PositionUnits() const { return FPosUnits; }
  void SetPositionUnits(TPloUnits value) { Set(FPosUnits, value); }
  // The legend takes its room from the plot.
  bool ResizeChart() const { return FResizeChart; }
  void SetResizeChart(bool value) { Set(FResizeChart, value); }
  // The series whose points a value legend lists; null: chosen automatically. The chart
  // clears it when the series leaves.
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
  void SetTextSymbolGap(int value) { Set(FTextSymbolGap, value); }
  // Percent of the plot height (vertical legends) or width (horizontal ones) from its start.
  int TopPos() const { return FTopLeftPos; }
  void SetTopPos(int value) { Set(FTopLeftPos, value); }
  int TopPercent() const { return FTopPercent; }
  void SetTopPercent(int value) { Set(FTopPercent, value); }
  int VertMargin() const { return FVertMargin; }
  void SetVertMargin(int value) { Set(FVertMargin, value); }
  int VertSpacing() const { return FVertSpacing; }
  void SetVertSpacing(int value) { Set(FVertSpacing, value); }
  // The symbol's width (Symbol.Width).
  int ColorWidth() const { return FSymbol->Width(); }
  void SetColorWidth(int value) { FSymbol->SetWidth(value); }
  TLegendCalcSizeEvent OnCalcSize;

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

  // ---- the chart's paint
  // The seam of the legend's layout and drawing, called by the chart's paint in their
  // places (CalcRect before the titles for a vertical legend, after them otherwise;
  // DrawLegend behind or after the series by DrawBehind). Both do nothing until the
  // layout arrives: no item is measured, no room taken, nothing drawn.
  void CalcRect();
  void DrawLegend();
  // The rectangle of the last layout (empty until one took room).
  TRect RectLegend() const { return ShapeBounds(); }

  void Assign(const TPersistent& source) override;

private:
  template <class T>
  void Set(T& field, T value) {
    SetAndNotify(field, value, [this] { Repaint(); });
  }
  std::vector<TChartSeries*> ActiveSeries() const;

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
};

// The legend as published.
class TChartLegend : public TCustomChartLegend {
  PLO_CLASS(TChartLegend)
public:
  explicit TChartLegend(TCustomAxisPanel* chart = nullptr) : TCustomChartLegend(chart) {}
};

void RegisterChartLegend();

}  // namespace plo

/*
 * Builds and draws a chart legend: it chooses items from the chart's series, one series' values or
 * series groups, or from custom items, lays them out in rows and columns, draws their texts,
 * symbols and check boxes, and maps mouse positions back to items. CalcRect resolves the style,
 * counts and measures items, and runs the vertical or horizontal layout. That layout fills the
 * I-prefixed fields that DrawLegend, DrawItem and Clicked then read, so CalcRect must run before
 * drawing or hit testing. TLegendSymbol holds the symbol box settings, and TLegendItems holds
 * custom items that grow on demand. Both repaint the owning legend when they change. The publish
 * tables list the persisted properties with their defaults.
 */
#include "chart/ChartLegend.h"

#include "chart/Chart.h"
#include "engine/ChartSeries.h"
#include "panel/PloConst.h"
#include "platform/Exceptions.h"
#include "platform/PlatformConsts.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cstdlib>

namespace plo {

// ---- TLegendSymbol ---------------------------------------------------------------------------

TLegendSymbol::TLegendSymbol(TCustomChartLegend* legend) : ILegend(legend) {
  // The emboss, gradient, pen and shadow all report changes through this one callback, so editing
  // any of them repaints the owning legend.
  const TNotifyEvent changed = [this](TPersistent*) { Changed(); };
  FEmboss = std::make_unique<TPloEmboss>(changed);
  FEmboss->InitDefaults(false, clGray, 1);
  FGradient = std::make_unique<TPloGradient>(changed);
  FPen = std::make_unique<TPloPen>(changed);
  FShadow = std::make_unique<TPloShadow>(changed);
  FShadow->InitDefaults(false, clGray, 1);
}

TLegendSymbol::~TLegendSymbol() = default;

// A symbol that is not attached to a legend has nothing to repaint, so a change then does nothing.
void TLegendSymbol::Changed() {
  if (ILegend) ILegend->Repaint();
}

// Every setter goes through SetAndNotify with Changed as its callback, so repaints go through the
// owning legend.
void TLegendSymbol::SetContinuous(bool value) { SetAndNotify(FContinuous, value, [this] { Changed(); }); }
void TLegendSymbol::SetDefaultPen(bool value) { SetAndNotify(FDefaultPen, value, [this] { Changed(); }); }
// CheckedInteger checks the value under the name "Height" before it is stored; the width setter
// below does the same under "Width".
void TLegendSymbol::SetHeight(int value) {
  SetAndNotify(FHeight, CheckedInteger("Height", value), [this] { Changed(); });
}
void TLegendSymbol::SetHeightUnits(TLegendSymbolSize value) { SetAndNotify(FHeightUnits, value, [this] { Changed(); }); }
void TLegendSymbol::SetPosition(TLegendSymbolPosition value) { SetAndNotify(FPosition, value, [this] { Changed(); }); }
void TLegendSymbol::SetSquared(bool value) { SetAndNotify(FSquared, value, [this] { Changed(); }); }
void TLegendSymbol::SetVisible(bool value) { SetAndNotify(FVisible, value, [this] { Changed(); }); }
void TLegendSymbol::SetWidth(int value) { SetAndNotify(FWidth, CheckedInteger("Width", value), [this] { Changed(); }); }
void TLegendSymbol::SetWidthUnits(TLegendSymbolSize value) { SetAndNotify(FWidthUnits, value, [this] { Changed(); }); }

// The steps run in order: effects, then pen, then fill, then outline. The caller's brush colour
// and style are saved first because drawing an effect changes the brush, and the fill and box must
// use the caller's brush.
void TLegendSymbol::Draw(TCanvas3D& canvas, const TRect& rect, TColor legendColor, const TPloGradient* fill) const {
  TPloBrush& brush = *canvas.Brush();
  const TColor color = brush.Color();
  const TBrushStyle style = brush.Style();
  // Shadow first, then emboss, so both end up under the box drawn afterwards.
  const TPloShadow* effects[] = {FShadow.get(), FEmboss.get()};
  for (const TPloShadow* effect : effects) {
    if (!effect->ShouldDraw()) continue;
    effect->Draw(canvas, rect);
    brush.SetStyle(style);
    brush.SetColor(color);
  }
  // With DefaultPen the box uses whatever pen the caller left on the canvas; otherwise it uses the
  // symbol's own pen.
  if (!FDefaultPen) canvas.AssignVisiblePen(*FPen);
  // This local must live to the end of the method, because fill may point to it.
  TPloGradient ending;
  // A fill passed by the caller wins. The symbol's own gradient is used only when no fill was
  // passed and it is visible, and it ends in the saved brush colour so it fades into the item's
  // colour.
  if (!fill && FGradient->Visible()) {
    ending.Assign(*FGradient);
    ending.SetEndColor(color);
    fill = &ending;
  }
  const bool gradient = fill != nullptr;
  if (gradient) {
    // The rectangle is widened by one pixel right and down, the same area the outline below covers
    // with Right + 1 and Bottom + 1.
    fill->Draw(canvas, TRect(rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 1));
    // With a clear brush the Rectangle call below draws only the outline over the gradient.
    brush.SetStyle(bsClear);
  }
  TPloPen& pen = *canvas.Pen();
  // Without a visible pen there is no outline. A plain fill is drawn only when no gradient covered
  // the box and the brush is not clear.
  if (!pen.Visible()) {
    if (!gradient && brush.Style() != bsClear) canvas.FillRect(TRect(rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 1));
    return;
  }
  // A black box on a black legend would vanish into it.
  if (FDefaultPen && color == clBlack && legendColor == clBlack) pen.SetColor(clWhite);
  // Half the pen width is inset, so a thick pen stays inside the box: for width 3 the inset is 1,
  // and a rect of (10,10,30,20) draws Rectangle(11,11,30,20).
  const int inset = pen.Width() / 2;
  canvas.Rectangle(rect.Left + inset, rect.Top + inset, rect.Right + 1 - inset, rect.Bottom + 1 - inset);
}

// Height 100 in percent units means the symbol fills the row less 4 pixels (see SymbolHeight).
// Width 20 in percent units is a fifth of the widest legend text (see SymbolWidthFor).
PLO_PUBLISH(TLegendSymbol, TPersistent, table) {
  using S = TLegendSymbol;
  table.Bool("Continuous", &S::Continuous, &S::SetContinuous, false);
  table.Bool("DefaultPen", &S::DefaultPen, &S::SetDefaultPen, true);
  table.Object("Emboss", [](S& s) -> TPersistent* { return s.Emboss(); });
  table.Object("Gradient", [](S& s) -> TPersistent* { return s.Gradient(); });
  table.Integer("Height", &S::Height, &S::SetHeight, 100);
  table.Enum("HeightUnits", &S::HeightUnits, &S::SetHeightUnits, lcsPercent);
  table.Object("Pen", [](S& s) -> TPersistent* { return s.Pen(); });
  table.Enum("Position", &S::Position, &S::SetPosition, spLeft);
  table.Object("Shadow", [](S& s) -> TPersistent* { return s.Shadow(); });
  table.Bool("Squared", &S::Squared, &S::SetSquared, true);
  table.Bool("Visible", &S::Visible, &S::SetVisible, true);
  table.Integer("Width", &S::Width, &S::SetWidth, 20);
  table.Enum("WidthUnits", &S::WidthUnits, &S::SetWidthUnits, lcsPercent);
}

// ---- TLegendTitle ----------------------------------------------------------------------------

TLegendTitle::TLegendTitle(TCustomPloPanel* parent) : TStringsShape(parent) {
  // The title is transparent, bold, shadowed and always flat, even in a 3D chart.
  SetDefaultTransparent(true);
  FFont->SetDefaultStyle(TFontStyles{fsBold});
  FShadow->InitDefaults(true, clSilver, 2);
  SetForce2D(true);
}

// The title publishes nothing beyond what TStringsShape publishes.
PLO_PUBLISH(TLegendTitle, TStringsShape, table) { (void)table; }

// ---- TLegendItem / TLegendItems ---------------------------------------------------------------

void TLegendItem::Changed() {
  // Items not attached to a legend ignore changes.
  if (ILegend) ILegend->Repaint();
}

void TLegendItem::SetText(const QString& value) { SetAndNotify(FText, value, [this] { Changed(); }); }
void TLegendItem::SetText2(const QString& value) { SetAndNotify(FText2, value, [this] { Changed(); }); }
void TLegendItem::SetText3(const QString& value) { SetAndNotify(FText3, value, [this] { Changed(); }); }

// The font is created on first access as a copy of the legend's font at that moment. Its later
// changes repaint the legend.
TPloFont* TLegendItem::Font() {
  if (!FFont) {
    FFont = std::make_unique<TPloFont>([this](TPersistent*) { Changed(); });
    if (ILegend) FFont->Assign(*ILegend->Font());
  }
  return FFont.get();
}

TLegendItems::~TLegendItems() = default;

// While Custom is set, CountItems counts these items instead of the chart's.
void TLegendItems::SetCustom(bool value) {
  SetAndNotify(FCustom, value, [this] { ILegend->Repaint(); });
}

// With CustomPosition set, DrawItem and DrawItemTexts read each item's stored position and symbol
// rectangle instead of writing them.
void TLegendItems::SetCustomPosition(bool value) {
  SetAndNotify(FCustomPosition, value, [this] { ILegend->Repaint(); });
}

TLegendItem* TLegendItems::Item(int index) {
  // The list grows by one at its end, or up to the items the legend lists from the chart:
  // a read with a huge index allocates nothing.
  const int growsTo = std::max(Count() + 1, ILegend ? ILegend->ChartItemCount(ILegend->ResolvedLegendStyle()) : 0);
  if (index < 0 || index >= growsTo) throw EListError(PlatformConsts::SListIndexError.arg(index));
  while (Count() <= index) FItems.push_back(std::make_unique<TLegendItem>(ILegend));
  return FItems[size_t(index)].get();
}

// Clearing drops every item together with its own font, texts and stored positions.
void TLegendItems::Clear() { FItems.clear(); }

// ---- TCustomChartLegend ----------------------------------------------------------------------

TCustomChartLegend::TCustomChartLegend(TCustomAxisPanel* chart) : TPloCustomShapePosition(chart), IChart(chart) {
  // Dividing lines repaint the legend directly when they change.
  FDividingLines = std::make_unique<TPloHiddenPen>([this](TPersistent*) { Repaint(); });
  // The symbol keeps this legend as its ILegend, which it repaints through.
  FSymbol = std::make_unique<TLegendSymbol>(this);
  // Flat even in a 3D chart.
  SetForce2D(true);
}

TCustomChartLegend::~TCustomChartLegend() = default;

void TCustomChartLegend::SetFirstValue(int value) {
  // Negative values are refused here with the legend's own message before CheckedInteger sees
  // them.
  if (value < 0) throw LegendException(PloConst::PloMsgLegendFirstValue);
  Set(FFirstValue, CheckedInteger("FirstValue", value));
}

// The chart learns through free-notification when the series is freed, also a series of
// another chart, whose removal its own chart does not broadcast here.
void TCustomChartLegend::SetSeries(TChartSeries* value) {
  // An unchanged series skips the notification bookkeeping, so it is not registered twice.
  if (FSeries == value) return;
  // The old series is unregistered before the new one is registered, so only the current series
  // notifies the chart.
  if (IChart && FSeries) IChart->RemoveFreeNotification(FSeries);
  if (IChart && value) value->FreeNotification(IChart);
  Set(FSeries, value);
}

// Check boxes change which items are counted (ChartItemCount then includes inactive series) and
// how lsAuto resolves, so listeners are told through CheckBoxesChanged.
void TCustomChartLegend::SetCheckBoxes(bool value) {
  if (FCheckBoxes == value) return;
  FCheckBoxes = value;
  CheckBoxesChanged();
}

void TCustomChartLegend::SetCheckBoxesStyle(TCheckBoxesStyle value) {
  if (FCheckBoxesStyle == value) return;
  FCheckBoxesStyle = value;
  // Switching to radio style first trims the active series or groups down to one, so the boxes
  // drawn next are consistent.
  if (value == cbsRadio) KeepOneActiveForRadio();
  CheckBoxesChanged();
}

void TCustomChartLegend::CheckBoxesChanged() {
  Repaint();
  // Without a parent chart there is nobody to broadcast to, so only the repaint happens.
  if (!FParentChart) return;
  TPloLegendEvent event;
  FParentChart->BroadcastPloEvent(event);
}

// Keeps the first active group or series and deactivates the others. For groups whose states are
// yes, no, yes, the result is yes, no, no. Any group not at gaNo counts as active and the first
// one becomes gaYes. Series that are hidden from the legend are left alone.
void TCustomChartLegend::KeepOneActiveForRadio() {
  if (!IChart) return;
  if (ResolvedLegendStyle() == lsSeriesGroups) {
    const TSeriesGroups& groups = *IChart->SeriesGroups();
    bool kept = false;
    for (int i = 0; i < groups.Count(); ++i) {
      TSeriesGroup& group = *groups.Group(i);
      if (group.Active() == gaNo) continue;
      group.SetActive(kept ? gaNo : gaYes);
      kept = true;
    }
    return;
  }
  bool kept = false;
  for (TChartSeries* s : IChart->SeriesList()) {
    if (!s->ShowInLegend() || !s->Active()) continue;
    if (kept) s->SetActive(false);
    kept = true;
  }
}

// The selection object is created on first use with the parent chart.
TPloSelected* TCustomChartLegend::Selected() {
  // A hidden legend shows no highlight: its hovered item changes nothing on the screen.
  if (!FSelected)
    FSelected = std::make_unique<TPloSelected>(ParentChart(), [this] {
      if (Visible()) Repaint();
    });
  return FSelected.get();
}

// An unchanged hover index is not passed on, so the selection does not repaint for nothing.
void TCustomChartLegend::SetHoverIndex(int value) {
  if (HoverIndex() == value) return;
  Selected()->SetHoverIndex(value);
}

// Value legends never show check boxes, even when CheckBoxes is set.
bool TCustomChartLegend::HasCheckBoxes() const { return FCheckBoxes && ResolvedLegendStyle() != lsValues; }

// Reading Title creates a title, so HasTitle is the way to test for one without creating it.
TLegendTitle* TCustomChartLegend::Title() {
  if (!FTitle) FTitle = std::make_unique<TLegendTitle>(ParentChart());
  return FTitle.get();
}

// A non-null value is copied into this legend's own title, creating it if needed. Null drops the
// title and repaints; the published table's Release uses this.
void TCustomChartLegend::SetTitle(const TLegendTitle* value) {
  if (value) {
    Title()->Assign(*value);
    return;
  }
  FTitle.reset();
  Repaint();
}

// Active series in chart order, including ones hidden from the legend; empty without a chart.
std::vector<TChartSeries*> TCustomChartLegend::ActiveSeries() const {
  std::vector<TChartSeries*> active;
  if (!IChart) return active;
  for (TChartSeries* s : IChart->SeriesList())
    if (s->Active()) active.push_back(s);
  return active;
}

// With check boxes the legend shows even when every series is inactive, so they can be switched
// back on.
bool TCustomChartLegend::ShouldDraw() const {
  if (!Visible()) return false;
  if (FCheckBoxes) return true;
  if (!IChart) return false;
  // Asked on every hit test: no list is built.
  const auto& series = IChart->SeriesList();
  return std::any_of(series.begin(), series.end(), [](const TChartSeries* s) { return s->Active(); });
}

// lsAuto becomes lsSeries when check boxes are on, or when more than one active series is shown in
// the legend. Otherwise it becomes lsValues for a single series. Two shown active series give
// lsSeries; one gives lsValues.
TLegendStyle TCustomChartLegend::ResolvedLegendStyle() const {
  if (FLegendStyle != lsAuto) return FLegendStyle;
  if (FCheckBoxes) return lsSeries;
  int shown = 0;
  for (TChartSeries* s : ActiveSeries())
    if (s->ShowInLegend()) ++shown;
  return shown > 1 ? lsSeries : lsValues;
}

// The explicit series wins. Otherwise the first active series shown in the legend is used, then
// the first active series, and null when no series is active.
TChartSeries* TCustomChartLegend::LegendSeries() const {
  if (FSeries) return FSeries;
  const std::vector<TChartSeries*> active = ActiveSeries();
  if (active.empty()) return nullptr;
  if (active.front()->ShowInLegend()) return active.front();
  for (TChartSeries* s : active)
    if (s->ShowInLegend()) return s;
  return active.front();
}

QString TCustomChartLegend::FormattedValue(const TChartSeries& series, int valueIndex) const {
  // Index -1 gives an empty text. Carriage returns become spaces so each text stays on one row.
  if (valueIndex == -1) return QString();
  QString text = series.LegendString(valueIndex, FTextStyle);
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return text;
}

// What index means depends on the resolved style: a series, a value of the legend series, a
// series' last value, or a series group.
QString TCustomChartLegend::FormattedLegend(int index) const {
  if (!IChart) return QString();
  switch (ResolvedLegendStyle()) {
    case lsSeries: return IChart->SeriesTitleLegend(index, !FCheckBoxes);
    case lsValues: {
      const TChartSeries* series = LegendSeries();
      return series ? IChart->FormattedValueLegend(*series, index) : QString();
    }
    case lsLastValues: {
      const TChartSeries* series = IChart->SeriesLegend(index, !FCheckBoxes);
      // A series with no legend items asks for index -1, which FormattedValue turns into an empty
      // text.
      return series ? FormattedValue(*series, series->CountLegendItems() - 1) : QString();
    }
    case lsSeriesGroups: {
      const TSeriesGroups& groups = *IChart->SeriesGroups();
      // An index outside the groups gives an empty text.
      return index >= 0 && index < groups.Count() ? groups.Group(index)->Name() : QString();
    }
    case lsAuto: break;  // resolved above
  }
  return QString();
}

// ---- layout ----------------------------------------------------------------------------------

namespace {

// Row heights and symbol boxes are fractions of the text height.
constexpr double Percent = 0.01;
// The room a check box takes before an item's content, and where the box sits in it.
constexpr int CheckBoxRoom = 15;
constexpr int CheckBoxInset = 4;
// Rows at least as high as a check box (13 pixels and its focus frame).
constexpr int CheckBoxRowHeight = 17;
// Pixels an item of a horizontal legend takes beyond its texts and symbol.
constexpr int ItemPadding = 8;
// Rows of a horizontal legend when MaxNumRows leaves it open.
constexpr int DefaultMaxHorizRows = 10;

// A legend text split at the column separator: before the first, between the first and the
// second, and the rest.
std::array<QString, 3> SplitColumns(const QString& text) {
  // Only the first two separators split the text, and the separator counts as one character: "A",
  // sep, "B", sep, "C", sep, "D" gives "A", "B" and "C" followed by sep and "D".
  const int first = text.indexOf(ColumnSeparator);
  if (first < 0) return {text, QString(), QString()};
  const int second = text.indexOf(ColumnSeparator, first + 1);
  if (second < 0) return {text.left(first), text.mid(first + 1), QString()};
  return {text.left(first), text.mid(first + 1, second - first - 1), text.mid(second + 1)};
}

// Styles with one item per series, where an item's index picks a series.
bool IsSeriesStyle(TLegendStyle style) { return style == lsSeries || style == lsLastValues; }

// Which text columns a value legend right-aligns (the number columns).
bool FirstColumnRight(TLegendTextStyle style) {
  switch (style) {
    case ltsLeftValue:
    case ltsLeftPercent:
    case ltsXValue:
    case ltsValue:
    case ltsPercent:
    case ltsXAndValue:
    case ltsXAndPercent: return true;
    default: return false;
  }
}

// DrawItemTexts uses this flag for both the second and the third column.
bool SecondColumnRight(TLegendTextStyle style) {
  switch (style) {
    case ltsRightValue:
    case ltsRightPercent:
    case ltsXAndValue:
    case ltsXAndPercent: return true;
    default: return false;
  }
}

// A null or hidden effect adds no height.
int VisibleVertSize(const TPloShadow* effect) { return effect && effect->Visible() ? effect->VertSize() : 0; }

}  // namespace

// Custom items replace the chart's items entirely, whatever the style.
int TCustomChartLegend::CountItems(TLegendStyle style) const {
  return FItems.Custom() ? FItems.Count() : ChartItemCount(style);
}

// Series styles count series shown in the legend; inactive series count only with check boxes, so
// they can be clicked back on. A value legend counts its series' legend items, or 0 if that series
// is hidden from the legend.
int TCustomChartLegend::ChartItemCount(TLegendStyle style) const {
  if (!IChart) return 0;
  switch (style) {
    case lsSeriesGroups: return IChart->SeriesGroups()->Count();
    case lsSeries:
    case lsLastValues: {
      int count = 0;
      for (TChartSeries* s : IChart->SeriesList())
        if (s->ShowInLegend() && (FCheckBoxes || s->Active())) ++count;
      return count;
    }
    case lsValues: {
      const TChartSeries* series = LegendSeries();
      return series && series->ShowInLegend() ? series->CountLegendItems() : 0;
    }
    case lsAuto: break;  // resolved before
  }
  return 0;
}

// Starts at the text height of "W". A pixel symbol can raise it; a percent symbol above 100 scales
// it (text 13 and Height 200 give 26), while 100 or below leaves it as is. Check boxes, spacing
// and vertical dividing lines are then added. ICheckBoxes must already be set, which CalcRect does
// before calling this.
int TCustomChartLegend::CalcItemHeight(TCanvas3D& canvas) const {
  int h = canvas.TextHeight(QStringLiteral("W"));
  if (FSymbol->Visible()) {
    if (FSymbol->HeightUnits() == lcsPixels)
      h = std::max(h, FSymbol->Height());
    else if (FSymbol->Height() > 100)
      h = int(Round(h * FSymbol->Height() * Percent));
  }
  if (ICheckBoxes) h = std::max(h, CheckBoxRowHeight);
  h += FVertSpacing;
  if (Vertical() && FDividingLines->Visible()) h += FDividingLines->Width();
  // Rows of no height would leave the hit test and the row count nothing to divide by.
  return std::max(h, 1);
}

int TCustomChartLegend::SymbolHeight(TCanvas3D& canvas) const {
  // IItemHeight must already be computed. In percent units up to 100 the symbol takes that share
  // of the row less 4: a row of 20 and Height 50 give 8.
  if (FSymbol->HeightUnits() == lcsPixels) return FSymbol->Height();
  if (FSymbol->Height() <= 100) return int(Round((IItemHeight - 4) * FSymbol->Height() * Percent));
  return canvas.TextHeight(QStringLiteral("W"));
}

// A squared symbol is as wide as it is tall. Otherwise the width is in pixels, or a percent of
// referenceWidth: Width 20 with texts 100 wide gives 20.
int TCustomChartLegend::SymbolWidthFor(TCanvas3D& canvas, int referenceWidth) const {
  if (!FSymbol->Visible()) return 0;
  if (FSymbol->Squared()) return SymbolHeight(canvas);
  if (FSymbol->WidthUnits() == lcsPixels) return FSymbol->Width();
  return int(Round(referenceWidth * FSymbol->Width() * Percent));
}

// Gives 8 pixels per item, or 23 with check boxes.
int TCustomChartLegend::ItemRoom() const { return ItemPadding + (ICheckBoxes ? CheckBoxRoom : 0); }

// The frame width plus the bevel width, each counted only when shown.
int TCustomChartLegend::FrameAllowance() const {
  return (FFrame->Visible() ? FFrame->Width() : 0) + (Bevel() != bvNone ? BevelWidth() : 0);
}

// Formats items IFirst..ILastValue, so ILastValue must be set before the call. Each item is stored
// as three columns, and each column takes its widest cell. IMaxWidth adds a space less one pixel
// per non-empty column: widths 40, 0, 25 with a space of 4 give 43 + 28 = 71.
void TCustomChartLegend::MeasureItems(TCanvas3D& canvas) {
  const int shown = ILastValue - IFirst + 1;
  IItems.assign(size_t(std::max(shown, 0)), {});
  auto* chart = dynamic_cast<TCustomChart*>(IChart);
  for (int k = 0; k < shown; ++k) {
    const int index = IFirst + k;
    if (FItems.Custom()) {
      TLegendItem& item = *FItems.Item(index);
      IItems[size_t(k)] = {item.Text(), item.Text2(), item.Text3()};
    } else {
      // When the chart is a TCustomChart its FormattedLegend supplies the text; otherwise the
      // legend's own does.
      IItems[size_t(k)] = SplitColumns(chart ? chart->FormattedLegend(index) : FormattedLegend(index));
    }
  }
  IColumnWidths = {0, 0, 0};
  for (int k = 0; k < shown; ++k) {
    const std::array<int, 3> cells = CellWidths(canvas, k);
    for (size_t c = 0; c < 3; ++c) IColumnWidths[c] = std::max(IColumnWidths[c], cells[c]);
  }
  IMaxWidth = 0;
  for (int width : IColumnWidths)
    if (width > 0) IMaxWidth += ISpaceWidth + width - 1;
}

std::array<int, 3> TCustomChartLegend::CellWidths(TCanvas3D& canvas, int shownIndex) const {
  std::array<int, 3> widths{};
  const std::array<QString, 3>& texts = IItems[size_t(shownIndex)];
  for (size_t c = 0; c < 3; ++c)
    if (!texts[c].isEmpty()) widths[c] = canvas.TextWidth(texts[c]) + FTextSymbolGap;
  return widths;
}

// The width one item takes in the free horizontal layout: its own cells, symbol, gap and item
// room, plus a dividing line and 2 pixels when lines are shown.
int TCustomChartLegend::FreeItemWidth(TCanvas3D& canvas, int shownIndex) const {
  const std::array<int, 3> cells = CellWidths(canvas, shownIndex);
  int width = cells[0] + cells[1] + cells[2] + IColorWidth + FTextSymbolGap + ItemRoom();
  if (FDividingLines->Visible()) width += FDividingLines->Width() + 2;
  return width;
}

void TCustomChartLegend::CalcRect() {
  // Everything is reset first, so any early return leaves ILastValue below IFirst, which
  // DrawLegend and Clicked treat as nothing to show.
  FLegendRect = TRect();
  IFirst = FFirstValue;
  ILastValue = IFirst - 1;
  ITotalItems = 0;
  INumCols = 1;
  INumRows = 0;
  IJustify = false;
  ICalcSizeExtra = 0;
  IItems.clear();
  IItemOffsets.clear();
  IItemWidths.clear();
  if (!FParentChart || !FParentChart->Canvas() || !IChart) return;
  TCustomPloPanel& panel = *FParentChart;
  TCanvas3D& canvas = *panel.Canvas();
  IStyle = ResolvedLegendStyle();

  // Which items: a value legend that follows the chart's pages lists the current page.
  int count = CountItems(IStyle);
  const TChartPage& pages = *IChart->Pages();
  // A paged value legend that follows the current page shows only that page: 250 points, a page
  // starting at 200 and 100 per page give IFirst 200 and count 250, so 50 items. Other styles
  // restart at 0 on paged charts.
  if (pages.Paged()) {
    if (IStyle == lsValues && FCurrentPage) {
      // 64-bit: a page far beyond the points times many points per page passes int.
      IFirst = int(std::min<int64_t>(pages.FirstValueIndex(), count));
      count = int(std::min<int64_t>(count, int64_t(IFirst) + pages.MaxPointsPerPage()));
    } else if (IStyle != lsValues) {
      IFirst = 0;
    }
  }
  ILastValue = IFirst - 1;
  // A FirstValue beyond the item count leaves no items.
  ITotalItems = std::max(0, count - IFirst);

  // Set before CalcItemHeight and ItemRoom, which read it.
  ICheckBoxes = FCheckBoxes && IStyle != lsValues;
  SelectFont(canvas);
  ISpaceWidth = canvas.TextWidth(QStringLiteral(" "));
  IItemHeight = CalcItemHeight(canvas);
  IDrawTitle = FTitle && FTitle->Visible() && FTitle->Text()->Count() > 0;
  if (IDrawTitle) {
    // The title is measured with its own font, then the legend font is selected again for
    // measuring items.
    FTitle->CalcBounds(canvas);
    SelectFont(canvas);
  }
  if (ITotalItems == 0) return;

  const TRect bounds = panel.ChartBounds();
  const bool custom = CustomPosition();
  TRect rect = FShapeBounds;
  // A custom position is stored relative to the chart bounds. In percent units, LeftPercent 10 on
  // a panel 600 wide places the left edge at 60 before the chart bounds' origin is added.
  if (custom) {
    // A custom position is relative to the chart's drawing rectangle.
    if (FPosUnits == muPercent) {
      const int left = int(Round(FLeftPercent * panel.Width() * Percent));
      const int top = int(Round(FTopPercent * panel.Height() * Percent));
      rect = OffsetRect(rect, left - rect.Left, top - rect.Top);
    }
    rect = OffsetRect(rect, bounds.Left, bounds.Top);
  }
  if (Vertical())
    LayoutVertical(canvas, rect, custom);
  else
    LayoutHorizontal(canvas, rect, custom);
  // A layout with no rows leaves FLegendRect empty and the chart rectangle untouched.
  if (ILastValue < IFirst) return;

  if (auto* chart = dynamic_cast<TCustomChart*>(IChart)) {
    const TRect before = rect;
    // The handler may move or resize the rectangle, so the item anchors are shifted by the same
    // amount.
    chart->OnGetLegendRect(chart, rect);
    if (rect != before) {
      // The items follow the rectangle's move.
      IItemsTop += rect.Top - before.Top;
      IXText += rect.Left - before.Left;
      IXColor += rect.Left - before.Left;
      IXBox += rect.Left - before.Left;
    }
  }
  FLegendRect = rect;
  // A custom legend keeps its position relative to the chart bounds; an aligned one takes its room
  // from the chart.
  if (custom) {
    FShapeBounds = OffsetRect(rect, -bounds.Left, -bounds.Top);
  } else {
    FShapeBounds = rect;
    ShrinkChartRect(rect);
  }
}

// The top comes from TopPos as a percent of the chart height unless the position is custom. Rows
// are the item heights that fit above the chart bottom: bottom 400, frame 2, items top 50 and row
// 17 give (400 - 2 - 50) / 17 = 20 rows, then capped by the items and MaxNumRows.
void TCustomChartLegend::LayoutVertical(TCanvas3D& canvas, TRect& rect, bool custom) {
  TCustomPloPanel& panel = *FParentChart;
  const TRect chart = panel.ChartRect();
  const int frame = FrameAllowance();
  const int top = custom ? rect.Top : chart.Top + int(Round(FTopLeftPos * chart.Height() * Percent)) + frame / 2;
  IItemsTop = top + frame / 2 + (IDrawTitle ? FTitle->Height() + 2 : 0);
  int rows = IItemsTop >= chart.Bottom ? 0 : (chart.Bottom - frame - IItemsTop) / IItemHeight;
  rows = std::min(rows, ITotalItems);
  if (FMaxNumRows > 0) rows = std::min(rows, FMaxNumRows);
  INumRows = rows;
  INumCols = 1;
  ILastValue = IFirst + rows - 1;
  // No rows leaves ILastValue below IFirst, and CalcRect returns.
  if (rows <= 0) return;

  MeasureItems(canvas);
  // Only now is the widest text known, which percent symbol widths depend on.
  IColorWidth = SymbolWidthFor(canvas, IMaxWidth);
  IItemsTopMargin = int(Round(IItemHeight * 0.1));
  int width = IMaxWidth + FTextSymbolGap + 2;
  if (FSymbol->Visible())
    width += IColorWidth + 4 + std::abs(FSymbol->Shadow()->HorizSize()) + std::abs(FSymbol->Emboss()->HorizSize());
  width += frame;
  const int calculated = width;
  // OnCalcSize may widen the legend. The extra is kept in ICalcSizeExtra, which Clicked leaves out
  // of the clickable area.
  OnCalcSize(this, width);
  ICalcSizeExtra = width - calculated;
  if (IDrawTitle) width = std::max(width, FTitle->Width() + ISpaceWidth);
  const bool boxes = ICheckBoxes;
  if (boxes) width += CheckBoxRoom;

  // Left-aligned legends start after the frame. Others end at the chart's right edge, less the
  // frame and any positive shadow offset.
  int left;
  if (custom)
    left = rect.Left;
  else if (FLegendAlignment == laLeft)
    left = chart.Left + frame + 1;
  else {
    const int shadow = FShadow->Visible() ? std::max(FShadow->HorizSize(), 0) : 0;
    left = chart.Right - shadow - (frame / 2 + 1) - width;
  }
  // Rows plus a top and bottom margin of a tenth of a row each, frame, title and the extra height
  // of symbol effects.
  const int height = IItemHeight * rows + 2 * IItemsTopMargin + frame + 2 + (IDrawTitle ? FTitle->Height() + 4 : 0) +
                     SymbolEffectsHeight();
  rect = TRect(left, top, left + width, top + height);
  IXBox = left + CheckBoxInset;
  // The check box column comes first and pushes the item content right.
  PlaceItemContent(left + (boxes ? CheckBoxRoom : 0));
}

int TCustomChartLegend::SymbolEffectsHeight() const {
  int extra = 0;
  const TPloShadow* effects[] = {FSymbol->Shadow(), FSymbol->Emboss()};
  for (const TPloShadow* effect : effects)
    if (effect->ShouldDraw()) extra += std::max(0, effect->VertSize() - IItemHeight / 6);
  return extra;
}

// The available width is the chart bounds less frames, the panel frame, HorizMargin as a percent
// and the TopPos offset: bounds 600, frame 2, panel frame 1, margin 0 and TopPos 10 give 600 - 4 -
// (2 + 0 + 60) = 534.
void TCustomChartLegend::LayoutHorizontal(TCanvas3D& canvas, TRect& rect, bool custom) {
  TCustomPloPanel& panel = *FParentChart;
  const TRect chart = panel.ChartRect();
  const TRect bounds = panel.ChartBounds();
  const int frame = FrameAllowance();
  const bool boxes = ICheckBoxes;
  const int topPosOffset = custom ? 0 : int(Round(FTopLeftPos * bounds.Width() * Percent));
  const int available = bounds.Width() - 2 * frame -
                        (2 * panel.FrameWidth() + bounds.Width() * FHorizMargin / 100 + topPosOffset);
  const int rowCap = FMaxNumRows > 0 ? FMaxNumRows : DefaultMaxHorizRows;
  // Only the items that can be shown are formatted and measured: every item, free or in a
  // column, is at least `narrowest` wide, so no more than `fitting` of them share a row, and
  // there are at most rowCap rows. (A value legend of a long series would otherwise
  // format a text per point at every paint.) The text width below is the widest of these.
  const int narrowest = std::max(1, ItemRoom() + std::min(0, FTextSymbolGap));
  // With 534 available and the narrowest item 8 wide, 534 / 8 + 1 = 67 fit in a row, so at most
  // 670 items are measured over 10 rows.
  const int64_t fitting = std::max(available, 0) / narrowest + 1;
  const int measured = int(std::min<int64_t>(ITotalItems, fitting * rowCap));
  ILastValue = IFirst + measured - 1;
  MeasureItems(canvas);
  IColorWidth = SymbolWidthFor(canvas, IMaxWidth);

  const int itemWidth =
      IMaxWidth + IColorWidth + ItemRoom() + (boxes ? CheckBoxInset : 0) + (FTextSymbolGap > 0 ? FTextSymbolGap + 4 : 0);
  // Free layout: the items one after another with their own widths, as many as fit.
  int columns = 0;
  // Unless justification is forced, items are placed one after another; the first that would
  // overflow stops the row.
  if (FHorizJustify != ljYes) {
    int used = 0;
    for (int k = 0; k < measured; ++k) {
      const int w = FreeItemWidth(canvas, k);
      if (used + w > available) break;
      IItemOffsets.push_back(used);
      IItemWidths.push_back(w);
      used += w;
      ++columns;
    }
  }
  // This is a ceiling division capped at the row limit: 23 items in 5 columns need 5 rows.
  const auto rowsFor = [&](int cols) { return std::min((ITotalItems + cols - 1) / cols, rowCap); };
  // Equal columns when free items do not fit in one row; at least one column however
  // narrow the chart.
  IJustify = FHorizJustify == ljYes || columns < ITotalItems;
  if (IJustify) {
    // For example, 534 available and items 100 wide give 5 columns. ITotalItems is at least 1
    // here, so the clamp range is valid.
    columns = std::clamp(available / std::max(itemWidth, 1), 1, ITotalItems);
    IItemOffsets.clear();
    IItemWidths.clear();
  }
  INumCols = columns;
  INumRows = rowsFor(columns);
  // What is shown is capped by the items, the grid and what was measured.
  ILastValue = IFirst + std::min({ITotalItems, INumCols * INumRows, measured}) - 1;
  // Items measured beyond the grid are dropped, so IItems matches the shown items.
  if (IJustify) IItems.resize(size_t(ILastValue - IFirst + 1));

  int content = 0;
  if (IJustify)
    content = columns * (IMaxWidth + FTextSymbolGap + IColorWidth);
  else
    for (int w : IItemWidths) content += w;
  IItemsTopMargin = int(Round(IItemHeight * 0.1));
  const int height = IItemHeight * INumRows + 2 * IItemsTopMargin + frame + 2 +
                     (IDrawTitle ? FTitle->Height() + 4 : 0) + SymbolEffectsHeight();
  int top;
  if (custom) {
    top = rect.Top;
  } else if (FLegendAlignment == laBottom) {
    int distance = frame / 2 + 1 + VisibleVertSize(FShadow.get()) + VisibleVertSize(FEmboss.get());
    OnCalcSize(this, distance);
    top = chart.Bottom - distance - height;
  } else {
    top = chart.Top + 1 + frame / 2;
  }
  IItemsTop = top + frame / 2 + (IDrawTitle ? FTitle->Height() + 2 : 0);

  int width = content + 8;
  if (IJustify) width += columns * 6 + frame - 2 + columns * 2 + (boxes ? columns * CheckBoxRoom + 4 : 0);
  if (IDrawTitle) width = std::max(width, FTitle->Width() + ISpaceWidth);
  // The legend is centred on the chart and capped at the available width. A width of 301 gives
  // half 150 and a rectangle 300 wide.
  const int half = std::min(available, width) / 2;
  const int left = custom ? rect.Left : panel.ChartXCenter() - half;
  rect = TRect(left, top, left + 2 * half, top + height);
  IXBox = left + CheckBoxInset;
  PlaceItemContent(left + (boxes ? CheckBoxRoom : 0));
}

// When the symbol comes first (never for series groups, whose check box takes the symbol's place),
// the text follows the symbol, a gap and 4 pixels, plus any shadow offset. A negative shadow
// offset moves the symbol right so its shadow stays inside. Otherwise the text comes first and the
// symbol follows the widest text.
void TCustomChartLegend::PlaceItemContent(int contentLeft) {
  const int frame = FrameAllowance();
  const bool symbolFirst = FSymbol->Visible() && FSymbol->Position() == spLeft && IStyle != lsSeriesGroups;
  if (!symbolFirst) {
    IXText = contentLeft + frame / 2 + 6 + (FSymbol->Visible() ? 0 : 2);
    IXColor = IXText + IMaxWidth + FTextSymbolGap;
    return;
  }
  IXColor = contentLeft + frame / 2 + 6;
  IXText = IXColor + IColorWidth + FTextSymbolGap + 4;
  const TPloShadow& shadow = *FSymbol->Shadow();
  if (shadow.Visible()) {
    IXText += std::abs(shadow.HorizSize());
    if (shadow.HorizSize() < 0) IXColor -= shadow.HorizSize();
  }
}

// Only when ResizeChart is set. A zero margin defaults to 3% of the chart width or 4% of its
// height: a chart 500 wide leaves a 15-pixel gap.
void TCustomChartLegend::ShrinkChartRect(const TRect& rect) {
  if (!FResizeChart) return;
  TCustomPloPanel& panel = *FParentChart;
  TRect chart = panel.ChartRect();
  const int horizGap = FHorizMargin != 0 ? FHorizMargin : int(Round(panel.ChartWidth() * 0.03));
  const int vertGap = FVertMargin != 0 ? FVertMargin : int(Round(panel.ChartHeight() * 0.04));
  switch (FLegendAlignment) {
    case laLeft: chart.Left = rect.Right + horizGap; break;
    case laRight: chart.Right = rect.Left - horizGap; break;
    case laTop:
      // A top legend also clears the panel's own shadow and emboss.
      chart.Top = rect.Bottom + VisibleVertSize(panel.Shadow()) + VisibleVertSize(panel.Emboss()) + vertGap;
      break;
    case laBottom: chart.Bottom = rect.Top - vertGap; break;
  }
  panel.PlaceChartRect(chart);
}

// ---- drawing ---------------------------------------------------------------------------------

void TCustomChartLegend::DrawBackground(TCanvas3D& canvas, const TRect& rect, int angle, int z) {
  TPloCustomShape::DrawBackground(canvas, rect, angle, z);
}

// Draws from the layout that CalcRect left behind. With Inverted, position p shows item ILastValue
// - p, so for items 0..4 position 0 shows item 4.
void TCustomChartLegend::DrawLegend() {
  if (ILastValue < IFirst || !FParentChart || !FParentChart->Canvas()) return;
  TCanvas3D& canvas = *FParentChart->Canvas();
  canvas.BeginGroup(PaintStage::Legend, nullptr, &Transform());
  const bool blending = FGlobalTransp > 0;
  std::unique_ptr<TPloBlend> blend;
  if (blending) blend = canvas.BeginBlending(FLegendRect, FGlobalTransp);
  Draw(canvas, FLegendRect, 0, 0);
  if (IDrawTitle) {
    const int w = FTitle->Width();
    int x;
    switch (FTitle->TextAlignment()) {
      // The centred title subtracts a space width from the legend's width.
      case taCenter: x = (FLegendRect.Left + FLegendRect.Right - w - ISpaceWidth) / 2; break;
      case taRightJustify: x = FLegendRect.Right - w - 2; break;
      default: x = FLegendRect.Left + 2; break;
    }
    const int y = FLegendRect.Top + 2;
    FTitle->Draw(canvas, TRect(x, y, x + w, y + FTitle->Height()));
  }
  canvas.BeginGroup(QStringLiteral("Items"), nullptr, nullptr);
  const int shown = ILastValue - IFirst + 1;
  for (int p = 0; p < shown; ++p) DrawItem(canvas, FInverted ? ILastValue - p : IFirst + p, p);
  canvas.EndGroup();
  // Blending ends inside the outer group, the reverse of the order it began in.
  if (blending) canvas.EndBlending(std::move(blend));
  canvas.EndGroup();
}

// Gives the x offset of a position. Justified layouts use equal columns: widest text 80, symbol
// 20, gap 2 and room 8 make columns 110 wide, so position 7 of 3 columns falls in column 1 at 110.
// Free layouts use the stored offsets.
int TCustomChartLegend::ColumnOffset(int position) const {
  if (Vertical()) return 0;
  if (!IJustify) return IItemOffsets[size_t(position)];
  return (IMaxWidth + IColorWidth + FTextSymbolGap + ItemRoom()) * (position % INumCols);
}

TChartSeries* TCustomChartLegend::ItemSeries(int index) const {
  return IChart ? IChart->SeriesLegend(index, !FCheckBoxes) : nullptr;
}

// Each item draws its texts, then its symbol or group check box, then a dividing line, then its
// series check box.
void TCustomChartLegend::DrawItem(TCanvas3D& canvas, int index, int position) {
  TElementGroup group(canvas, position);
  canvas.Brush()->SetColor(Color());
  canvas.Brush()->SetStyle(bsClear);
  canvas.SetBackMode(cbmTransparent);
  const int row = Vertical() ? position : position / INumCols;
  int y = ItemRowTop(row);
  const int offset = ColumnOffset(position);
  const int shownIndex = index - IFirst;
  int xText = IXText + offset;
  int xColor = IXColor + offset;
  // In a free layout with the symbol on the right, or no symbol, each symbol sits just after its
  // own texts.
  if (!IJustify && !Vertical() && (!FSymbol->Visible() || FSymbol->Position() == spRight || IStyle == lsSeriesGroups)) {
    // Free items end where their own texts end.
    const std::array<int, 3> cells = CellWidths(canvas, shownIndex);
    xColor = xText + cells[0] + cells[1] + cells[2] + FTextSymbolGap;
  }
  // The chart's handler may move the text, the row and the symbol before drawing.
  if (auto* chart = dynamic_cast<TCustomChart*>(IChart)) chart->OnGetLegendPos(chart, index, xText, y, xColor);
  DrawItemTexts(canvas, index, shownIndex, xText - 2, y);

  // Pixel units give a fixed height. Otherwise the symbol spans the row plus 1, trimmed 2 at the
  // top and by spacing plus 3 at the bottom, except at the ends of a continuous run, so neighbours
  // touch. Row y 100, height 20, spacing 0, not continuous: 102..118, and Height 50 makes it
  // 102..110.
  TRect symbol(xColor, y, xColor + IColorWidth, y);
  if (FSymbol->HeightUnits() == lcsPixels) {
    symbol.Bottom = y + FSymbol->Height();
  } else {
    symbol.Bottom = y + IItemHeight + 1;
    const bool continuous = FSymbol->Continuous();
    if (!continuous || position == 0) symbol.Top += 2;
    if (!continuous || position == ILastValue - IFirst) symbol.Bottom -= FVertSpacing + 3;
    if (FSymbol->Height() <= 100)
      symbol.Bottom = symbol.Top + int(Round((symbol.Bottom - symbol.Top) * FSymbol->Height() * Percent));
  }
  // With custom positions the stored rectangle is used; otherwise the computed one is stored on
  // the item.
  if (FItems.CustomPosition())
    symbol = FItems.Item(index)->SymbolRect();
  else
    FItems.Item(index)->SetSymbolRect(symbol);
  // Centres an 11-pixel box in the row less spacing: a row of 17 with spacing 0 puts it at y + 2.
  const int boxY = y + (IItemHeight - FVertSpacing - 11) / 2 - 1;
  if (IStyle == lsSeriesGroups) {
    // Group items show the group's check or radio box in place of a symbol.
    const TSeriesGroup* g = index < IChart->SeriesGroups()->Count() ? IChart->SeriesGroups()->Group(index) : nullptr;
    if (g) canvas.DrawCheckBox(symbol.Left, boxY, g->Active() == gaYes, Color(), FCheckBoxesStyle == cbsCheck);
  } else {
    DrawItemSymbol(canvas, index, symbol);
  }
  DrawDividingLine(canvas, position, y, offset);
  // Series items get a separate box at IXBox, looked up with the same flag as CheckBoxClick.
  if (ICheckBoxes && IsSeriesStyle(IStyle)) {
    const TChartSeries* series = IChart->SeriesLegend(index, false);
    canvas.DrawCheckBox(IXBox + offset, boxY, series && series->Active(), Color(), FCheckBoxesStyle == cbsCheck);
  }
}

// The item's own font is used if it has one; otherwise the legend font. FontSeriesColor then tints
// the text with the series or value colour. Vertical and justified layouts align columns on
// IColumnWidths, while free items use their own cell widths.
void TCustomChartLegend::DrawItemTexts(TCanvas3D& canvas, int index, int shownIndex, int x, int y) {
  TLegendItem& item = *FItems.Item(index);
  if (item.HasFont())
    canvas.AssignFont(*item.Font());
  else
    SelectFont(canvas);
  if (FFontSeriesColor) {
    if (IsSeriesStyle(IStyle)) {
      if (const TChartSeries* series = ItemSeries(index)) canvas.Font()->SetColor(series->SeriesColor());
    } else if (IStyle == lsValues) {
      if (const TChartSeries* series = LegendSeries()) canvas.Font()->SetColor(series->LegendItemColor(index));
    }
  }
  // Series legends keep every column left-aligned; the other styles right-align the number columns
  // of the text style.
  const bool valueColumns = IStyle != lsSeries;
  const bool secondRight = valueColumns && SecondColumnRight(FTextStyle);
  const bool right[3] = {valueColumns && FirstColumnRight(FTextStyle), secondRight, secondRight};
  const bool sharedColumns = Vertical() || IJustify;
  const std::array<int, 3> widths = sharedColumns ? IColumnWidths : CellWidths(canvas, shownIndex);
  if (FItems.CustomPosition()) {
    x = item.Left();
    y = item.Top();
  } else {
    item.SetLeft(x);
    item.SetTop(y);
    item.SetAlign(right[0] ? TA_RIGHT : TA_LEFT);
  }
  const int textY = y + (ICheckBoxes ? 1 : 0);
  const std::array<QString, 3>& texts = IItems[size_t(shownIndex)];
  for (size_t c = 0; c < 3; ++c) {
    // A column of width 0 is skipped without advancing. A non-empty column still advances even
    // when this item's cell is empty.
    if (widths[c] == 0) continue;
    int textX = x;
    if (right[c]) textX = sharedColumns ? x + widths[c] - 4 : x + canvas.TextWidth(texts[c]);
    if (!texts[c].isEmpty()) {
      canvas.SetTextAlign((right[c] ? TA_RIGHT : TA_LEFT) | TA_TOP);
      canvas.TextOut(textX, textY, texts[c], TextFormat() == ttfHtml);
    }
    // A left column 50 wide at x 10 with a space of 4 moves x to 64. A right column moves x to
    // just past its right edge plus a space.
    x = (right[c] ? textX : x + widths[c]) + ISpaceWidth;
  }
  // Restores the default alignment for whatever draws next.
  canvas.SetTextAlign(TA_LEFT | TA_TOP);
}

// Series styles draw with value index -1; value legends map the item to its value index. An OnDraw
// handler replaces all drawing. Otherwise nothing is drawn when the symbol is narrower than 1
// pixel, and an item without a series gets a white box with the symbol's pen.
void TCustomChartLegend::DrawItemSymbol(TCanvas3D& canvas, int index, const TRect& rect) {
  TChartSeries* series = nullptr;
  int valueIndex = -1;
  if (IsSeriesStyle(IStyle)) {
    series = ItemSeries(index);
  } else {
    series = LegendSeries();
    if (series) valueIndex = series->LegendToValueIndex(index);
  }
  if (FSymbol->OnDraw) {
    FSymbol->OnDraw(FSymbol.get(), series, valueIndex, rect);
  } else if (IColorWidth >= 1) {
    if (series) {
      series->DrawLegend(valueIndex, rect);
    } else {
      canvas.AssignVisiblePen(*FSymbol->Pen());
      canvas.Brush()->SetStyle(bsSolid);
      canvas.Brush()->SetColor(clWhite);
      FSymbol->Draw(canvas, rect, Color());
    }
  }
  // The selected item gets a thin black frame one pixel outside its symbol.
  if (FSelected && FSelected->Visible() && FSelected->ItemIndex() == index) {
    canvas.Pen()->SetVisible(true);
    canvas.Pen()->SetColor(clBlack);
    canvas.Pen()->SetWidth(1);
    canvas.Brush()->SetStyle(bsClear);
    canvas.Rectangle(rect.Left - 1, rect.Top - 1, rect.Right + 2, rect.Bottom + 2);
  }
}

// There is no line before the first item. Vertical legends draw a horizontal line centred in the
// spacing above each row. Horizontal legends draw full-height lines left of each first-row column.
// Lines are inset by half the frame width: a frame of 3 gives 2.
void TCustomChartLegend::DrawDividingLine(TCanvas3D& canvas, int position, int y, int columnOffset) {
  if (position == 0 || !FDividingLines->Visible()) return;
  if (!Vertical() && position >= INumCols) return;  // the column lines run down from the first row
  const int half = FFrame->Visible() ? (FFrame->Width() + 1) / 2 : 0;
  canvas.AssignVisiblePen(*FDividingLines);
  if (Vertical())
    canvas.DoHorizLine(FLegendRect.Left + half, FLegendRect.Right - half, y - FVertSpacing / 2);
  else
    canvas.DoVertLine(FLegendRect.Left + columnOffset + 2, FLegendRect.Top + half, FLegendRect.Bottom - half);
}

// ---- mouse -----------------------------------------------------------------------------------

int TCustomChartLegend::Clicked(int x, int y) const {
  // A legend the chart no longer lays out keeps its last layout: it is not there to click.
  if (ILastValue < IFirst || INumRows <= 0 || !ShouldDraw()) return -1;
  TRect r = FLegendRect;
  // The strip added by OnCalcSize does not count as a click on an item.
  if (Vertical()) r.Right -= ICalcSizeExtra;
  if (x < r.Left || x > r.Right || y < r.Top || y > r.Bottom) return -1;
  // Row bands [top, top + height]: the first that holds y, so a shared edge is the upper row's.
  int row = -1;
  for (int i = 0; i < INumRows && row < 0; ++i) {
    // With the items starting at 50 and rows 17 high, row 0 spans 51..68 and row 1 spans 68..85,
    // so y 68 falls in row 0.
    const int top = IItemsTop + i * IItemHeight + 1;
    if (y >= top && y <= top + IItemHeight) row = i;
  }
  if (row < 0) return -1;
  int column = 0;
  if (!Vertical()) {
    column = -1;
    if (IJustify) {
      // Equal strips; a later strip wins at a shared edge.
      const int w = (r.Right - r.Left) / INumCols;
      for (int c = 0; c < INumCols; ++c) {
        const int left = r.Left + c * w + 1;
        if (x >= left && x <= left + w) column = c;
      }
    } else {
      // Free items are as wide as their texts: each reaches to where the next starts.
      for (int c = 0; c < INumCols; ++c)
        if (x >= r.Left + (c == 0 ? 0 : IItemOffsets[size_t(c)])) column = c;
    }
    if (column < 0) return -1;
  }
  const int position = row * INumCols + column;
  // The last row may be only partly filled.
  if (position > ILastValue - IFirst) return -1;
  // The item drawn at that place: inverted legends draw the last item first.
  return FInverted ? ILastValue - position : IFirst + position;
}

// Any click selects the item under it, or clears the selection with -1. It returns true only when
// a check box state changed, and a click anywhere on the item counts. Radio makes the clicked
// group or series the only active one; check toggles it, and a group in any state other than gaYes
// becomes gaYes.
bool TCustomChartLegend::CheckBoxClick(int x, int y) {
  const int index = Clicked(x, y);
  Selected()->SetItemIndex(index);
  if (index == -1 || !ICheckBoxes || !IChart) return false;
  const bool radio = FCheckBoxesStyle == cbsRadio;
  if (IStyle == lsSeriesGroups) {
    const TSeriesGroups& groups = *IChart->SeriesGroups();
    if (index >= groups.Count()) return false;
    TSeriesGroup& clicked = *groups.Group(index);
    if (radio) {
      for (int i = 0; i < groups.Count(); ++i) groups.Group(i)->SetActive(i == index ? gaYes : gaNo);
    } else {
      clicked.SetActive(clicked.Active() == gaYes ? gaNo : gaYes);
    }
    return true;
  }
  TChartSeries* clicked = IChart->SeriesLegend(index, false);
  if (!clicked) return false;
  if (radio) {
    for (TChartSeries* s : IChart->SeriesList())
      if (s->ShowInLegend()) s->SetActive(s == clicked);
  } else {
    clicked->SetActive(!clicked->Active());
  }
  return true;
}

// The legend's own settings as its table describes them, then the shape's (last, so that
// the table's Left and Top, which make a position custom, leave CustomPosition as copied).
void TCustomChartLegend::Assign(const TPersistent& source) {
  // Published properties are copied only from another legend; the shape's settings are copied from
  // any source.
  if (dynamic_cast<const TCustomChartLegend*>(&source)) CopyPublishedProperties(source, *this);
  TPloCustomShapePosition::Assign(source);
}

PLO_PUBLISH(TCustomChartLegend, TPloCustomShapePosition, table) { (void)table; }

// Left and Top are stored only with a custom position, ColorWidth is never stored, and Title is
// stored only when one exists; releasing it calls SetTitle(nullptr).
PLO_PUBLISH(TChartLegend, TCustomChartLegend, table) {
  using L = TCustomChartLegend;
  using S = TCustomTextShape;
  using P = TPloCustomShapePosition;
  PublishShapeProperties(table);
  table.Bool("ClipText", &S::ClipText, &S::SetClipText, true);
  table.Integer("Cursor", &S::Cursor, &S::SetCursor, 0).AnyInteger();
  table.Bool("CustomPosition", &P::CustomPosition, &P::SetCustomPosition, false);
  table.Integer("Left", &P::Left, &P::SetLeft, 0).Stored(&P::CustomPosition);
  table.Integer("Top", &P::Top, &P::SetTop, 0).Stored(&P::CustomPosition);
  table.Object("Margins", &S::Margins);
  table.Enum("TextFormat", &S::TextFormat, &S::SetTextFormat, ttfNormal);
  table.Object("Title", &L::Title, &L::HasTitle).Release([](L& l) { l.SetTitle(nullptr); });
  table.Enum("Alignment", &L::Alignment, &L::SetAlignment, laRight);
  table.Integer("BevelWidth", &L::BevelWidth, &L::SetBevelWidth, 2);
  table.Bool("CheckBoxes", &L::CheckBoxes, &L::SetCheckBoxes, false);
  table.Enum("CheckBoxesStyle", &L::CheckBoxesStyle, &L::SetCheckBoxesStyle, cbsCheck);
  table.Integer("ColorWidth", &L::ColorWidth, &L::SetColorWidth, 20).Stored([](const L&) { return false; });
  table.Bool("CurrentPage", &L::CurrentPage, &L::SetCurrentPage, true);
  table.Object("DividingLines", [](L& l) -> TPersistent* { return l.DividingLines(); });
  table.Bool("DrawBehind", &L::DrawBehind, &L::SetDrawBehind, false);
  // A negative first value is refused by the setter with the legend's own message.
  table.Integer("FirstValue", &L::FirstValue, &L::SetFirstValue, 0).Range(INT32_MIN, IndexPropertyLimit);
  table.Bool("FontSeriesColor", &L::FontSeriesColor, &L::SetFontSeriesColor, false);
  table.Integer("GlobalTransparency", &L::GlobalTransparency, &L::SetGlobalTransparency, 0).Range(0, 100);
  table.Enum("HorizJustify", &L::HorizJustify, &L::SetHorizJustify, ljAutomatic);
  table.Integer("HorizMargin", &L::HorizMargin, &L::SetHorizMargin, 0);
  table.Bool("Inverted", &L::Inverted, &L::SetInverted, false);
  table.Integer("LeftPercent", &L::LeftPercent, &L::SetLeftPercent, 0);
  table.Enum("LegendStyle", &L::LegendStyle, &L::SetLegendStyle, lsAuto);
  table.Integer("MaxNumRows", &L::MaxNumRows, &L::SetMaxNumRows, 0);
  table.Enum("PositionUnits", &L::PositionUnits, &L::SetPositionUnits, muPixels);
  table.Bool("ResizeChart", &L::ResizeChart, &L::SetResizeChart, true);
  table.Object("Symbol", [](L& l) -> TPersistent* { return l.Symbol(); });
  table.Enum("TextStyle", &L::TextStyle, &L::SetTextStyle, ltsLeftValue);
  table.Integer("TextSymbolGap", &L::TextSymbolGap, &L::SetTextSymbolGap, 2);
  table.Integer("TopPos", &L::TopPos, &L::SetTopPos, 10);
  table.Integer("TopPercent", &L::TopPercent, &L::SetTopPercent, 0);
  table.Integer("VertMargin", &L::VertMargin, &L::SetVertMargin, 0);
  table.Integer("VertSpacing", &L::VertSpacing, &L::SetVertSpacing, 0);
}

// Registers the four classes whose publish tables appear above.
void RegisterChartLegend() {
  RegisterClasses({&TLegendSymbol::StaticClass(), &TLegendTitle::StaticClass(), &TCustomChartLegend::StaticClass(),
                   &TChartLegend::StaticClass()});
}

}  // namespace plo

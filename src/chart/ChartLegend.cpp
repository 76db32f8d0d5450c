#include "chart/ChartLegend.h"

#include "engine/ChartSeries.h"
#include "panel/PloConst.h"

namespace plo {

// ---- TLegendSymbol ---------------------------------------------------------------------------

TLegendSymbol::TLegendSymbol(TCustomChartLegend* legend) : ILegend(legend) {
  const TNotifyEvent changed = [this](TPersistent*) { Changed(); };
  FEmboss = std::make_unique<TPloEmboss>(changed);
  FEmboss->InitDefaults(false, clGray, 1);
  FGradient = std::make_unique<TPloGradient>(changed);
  FPen = std::make_unique<TPloPen>(changed);
  FShadow = std::make_unique<TPloShadow>(changed);
  FShadow->InitDefaults(false, clGray, 1);
}

TLegendSymbol::~TLegendSymbol() = default;

void TLegendSymbol::Changed() {
  if (ILegend) ILegend->Repaint();
}

void TLegendSymbol::SetContinuous(bool value) { SetAndNotify(FContinuous, value, [this] { Changed(); }); }
void TLegendSymbol::SetDefaultPen(bool value) { SetAndNotify(FDefaultPen, value, [this] { Changed(); }); }
void TLegendSymbol::SetHeight(int value) { SetAndNotify(FHeight, value, [this] { Changed(); }); }
void TLegendSymbol::SetHeightUnits(TLegendSymbolSize value) { SetAndNotify(FHeightUnits, value, [this] { Changed(); }); }
void TLegendSymbol::SetPosition(TLegendSymbolPosition value) { SetAndNotify(FPosition, value, [this] { Changed(); }); }
void TLegendSymbol::SetSquared(bool value) { SetAndNotify(FSquared, value, [this] { Changed(); }); }
void TLegendSymbol::SetVisible(bool value) { SetAndNotify(FVisible, value, [this] { Changed(); }); }
void TLegendSymbol::SetWidth(int value) { SetAndNotify(FWidth, value, [this] { Changed(); }); }
void TLegendSymbol::SetWidthUnits(TLegendSymbolSize value) { SetAndNotify(FWidthUnits, value, [this] { Changed(); }); }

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
  SetDefaultTransparent(true);
  FFont->SetDefaultStyle(TFontStyles{fsBold});
  FShadow->InitDefaults(true, clSilver, 2);
  SetForce2D(true);
}

PLO_PUBLISH(TLegendTitle, TStringsShape, table) { (void)table; }

// ---- TCustomChartLegend ----------------------------------------------------------------------

TCustomChartLegend::TCustomChartLegend(TCustomAxisPanel* chart) : TPloCustomShapePosition(chart), IChart(chart) {
  FDividingLines = std::make_unique<TPloHiddenPen>([this](TPersistent*) { Repaint(); });
  FSymbol = std::make_unique<TLegendSymbol>(this);
}

TCustomChartLegend::~TCustomChartLegend() = default;

void TCustomChartLegend::SetFirstValue(int value) {
  if (value < 0) throw LegendException(PloConst::PloMsgLegendFirstValue);
  Set(FFirstValue, value);
}

void TCustomChartLegend::SetSeries(TChartSeries* value) { Set(FSeries, value); }

TLegendTitle* TCustomChartLegend::Title() {
  if (!FTitle) FTitle = std::make_unique<TLegendTitle>(ParentChart());
  return FTitle.get();
}

void TCustomChartLegend::SetTitle(const TLegendTitle* value) {
  if (value) {
    Title()->Assign(*value);
    return;
  }
  FTitle.reset();
  Repaint();
}

std::vector<TChartSeries*> TCustomChartLegend::ActiveSeries() const {
  std::vector<TChartSeries*> active;
  if (!IChart) return active;
  for (TChartSeries* s : IChart->SeriesList())
    if (s->Active()) active.push_back(s);
  return active;
}

bool TCustomChartLegend::ShouldDraw() const { return Visible() && (FCheckBoxes || !ActiveSeries().empty()); }

TLegendStyle TCustomChartLegend::ResolvedLegendStyle() const {
  if (FLegendStyle != lsAuto) return FLegendStyle;
  if (FCheckBoxes) return lsSeries;
  int shown = 0;
  for (TChartSeries* s : ActiveSeries())
    if (s->ShowInLegend()) ++shown;
  return shown > 1 ? lsSeries : lsValues;
}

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
  if (valueIndex == -1) return QString();
  QString text = series.LegendString(valueIndex, FTextStyle);
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return text;
}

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
      return series ? FormattedValue(*series, series->CountLegendItems() - 1) : QString();
    }
    case lsSeriesGroups: {
      const TSeriesGroups& groups = *IChart->SeriesGroups();
      return index >= 0 && index < groups.Count() ? groups.Group(index)->Name() : QString();
    }
    case lsAuto: break;  // resolved above
  }
  return QString();
}

// Measuring the items, placing the block along its edge and taking its room from the
// chart rectangle arrive with the legend's drawing; until then no item is laid out, so
// the legend takes no room.
void TCustomChartLegend::CalcRect() {}

// Painting arrives with the legend's layout: nothing is laid out to paint yet.
void TCustomChartLegend::DrawLegend() {}

// The legend's own settings as its table describes them, then the shape's (last, so that
// the table's Left and Top, which make a position custom, leave CustomPosition as copied).
void TCustomChartLegend::Assign(const TPersistent& source) {
  if (dynamic_cast<const TCustomChartLegend*>(&source)) CopyPublishedProperties(source, *this);
  TPloCustomShapePosition::Assign(source);
}

PLO_PUBLISH(TCustomChartLegend, TPloCustomShapePosition, table) { (void)table; }

PLO_PUBLISH(TChartLegend, TCustomChartLegend, table) {
  using L = TCustomChartLegend;
  using S = TCustomTextShape;
  using P = TPloCustomShapePosition;
  PublishShapeProperties(table);
  table.Bool("ClipText", &S::ClipText, &S::SetClipText, true);
  table.Integer("Cursor", &S::Cursor, &S::SetCursor, 0);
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
  table.Integer("FirstValue", &L::FirstValue, &L::SetFirstValue, 0);
  table.Bool("FontSeriesColor", &L::FontSeriesColor, &L::SetFontSeriesColor, false);
  table.Integer("GlobalTransparency", &L::GlobalTransparency, &L::SetGlobalTransparency, 0);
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

void RegisterChartLegend() {
  RegisterClasses({&TLegendSymbol::StaticClass(), &TLegendTitle::StaticClass(), &TCustomChartLegend::StaticClass(),
                   &TChartLegend::StaticClass()});
}

}  // namespace plo

#include "chart/Chart.h"

#include "engine/ChartSeries.h"
#include "panel/PloConst.h"
#include "platform/Settings.h"
#include "platform/Streaming.h"

namespace plo {

namespace {

// The palette a new chart starts with when the user's settings name none.
constexpr int NewChartPaletteIndex = 13;

}  // namespace

TCustomChart::TCustomChart(TComponent* owner) : TCustomAxisPanel(owner) {
  SetAutoRepaint(false);
  FLegend = std::make_unique<TChartLegend>(this);
  SetColorPaletteIndex(PloReadRegistryInteger(QStringLiteral("DefaultPalette"), NewChartPaletteIndex));
  TPaintStages& stages = PaintStages();
  stages.Add(PaintStage::Legend, [this](const TRect&) {
    if (!FLegend->ShouldDraw() || FLegend->DrawBehind()) return;
    TCanvas3D& canvas = *Canvas();
    canvas.FrontPlaneBegin();
    FLegend->DrawLegend();
    canvas.FrontPlaneEnd();
  });
  SetAutoRepaint(true);
}

TCustomChart::~TCustomChart() {
  // Code that runs while the legend goes sees no legend.
  std::unique_ptr<TChartLegend> legend = std::move(FLegend);
  legend.reset();
}

void TCustomChart::Assign(const TPersistent& source) {
  if (const auto* s = dynamic_cast<const TCustomChart*>(&source)) SetColorPaletteIndex(s->FColorPaletteIndex);
  TCustomAxisPanel::Assign(source);
}

// ---- palette ---------------------------------------------------------------------------------

void TCustomChart::SetColorPaletteIndex(int value) {
  if (FColorPaletteIndex == value) return;
  if (value == CustomPaletteIndex) {
    // The colours in use become the custom ones.
    ColorPalette = FColorPaletteIndex > 0 ? ColorPalettes().Palette(FColorPaletteIndex) : DefaultColorPalette();
  } else {
    // The default palette (0) and unknown numbers leave ColorPalette empty: the default
    // palette applies.
    ColorPalette = value == DefaultPaletteIndex ? TColorArray() : ColorPalettes().Palette(value);
    for (int i = 0; i < SeriesCount(); ++i) Series(i)->SetSeriesColor(GetDefaultColor(i));
  }
  FColorPaletteIndex = value;
  Invalidate();
}

void TCustomChart::DefineProperties(TFiler& filer) {
  TCustomAxisPanel::DefineProperties(filer);
  filer.DefineProperty(
      QStringLiteral("ColorPaletteIndex"), [this](TReader& r) { SetColorPaletteIndex(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(FColorPaletteIndex); },
      FColorPaletteIndex >= 0 || FColorPaletteIndex == CustomPaletteIndex);
  filer.DefineProperty(
      QStringLiteral("ColorPalette"),
      [this](TReader& r) {
        ColorPalette.clear();
        r.ReadListBegin();
        while (!r.EndOfList()) ColorPalette.push_back(TColor(r.ReadInteger()));
        r.ReadListEnd();
        if (ColorPalette.empty()) FColorPaletteIndex = -1;
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        for (TColor c : ColorPalette) w.WriteInteger(int64_t(c));
        w.WriteListEnd();
      },
      FColorPaletteIndex == CustomPaletteIndex);
}

// ---- legend ----------------------------------------------------------------------------------

QString TCustomChart::FormattedLegend(int index) {
  const TLegendStyle style = FLegend->ResolvedLegendStyle();
  QString text;
  if (style == lsValues) text = FormattedValueLegend(FLegend->LegendSeries(), index);
  OnGetLegendText(this, style, index, text);
  return text;
}

// A series' own legend (a later series type's) would answer first.
QString TCustomChart::FormattedValueLegend(const TChartSeries* series, int valueIndex) const {
  if (!series) return QString();
  return FLegend->FormattedValue(*series, valueIndex);
}

// ---- series ----------------------------------------------------------------------------------

void TCustomChart::RemoveAllSeries() {
  while (SeriesCount() > 0) RemoveSeries(*Series(0));
}

void TCustomChart::SeriesUp(TChartSeries* series) {
  const int i = SeriesList().IndexOf(series);
  if (i > 0) ExchangeSeries(i, i - 1);
}

void TCustomChart::SeriesDown(TChartSeries* series) {
  const int i = SeriesList().IndexOf(series);
  if (i >= 0 && i < SeriesCount() - 1) ExchangeSeries(i, i + 1);
}

TChartSeries* TCustomChart::GetASeries() const {
  for (TChartSeries* s : SeriesList())
    if (s->Active()) return s;
  return nullptr;
}

void TCustomChart::RemoveSeries(TChartSeries& series) {
  if (FLegend && FLegend->Series() == &series) FLegend->SetSeries(nullptr);
  TCustomAxisPanel::RemoveSeries(series);
}

// ---- axes ------------------------------------------------------------------------------------

QString TCustomChart::AxisTitleOrName(const TChartAxis& axis) const {
  const QString caption = axis.Title()->Caption();
  if (!caption.isEmpty()) return caption;
  if (&axis == DepthAxis()) return PloConst::PloMsgDepthRightAxis;
  if (&axis == DepthTopAxis()) return PloConst::PloMsgDepthTopAxis;
  if (axis.Horizontal()) return axis.OtherSide() ? PloConst::PloMsgTopAxis : PloConst::PloMsgBottomAxis;
  return axis.OtherSide() ? PloConst::PloMsgRightAxis : PloConst::PloMsgLeftAxis;
}

// ---- reset -----------------------------------------------------------------------------------

void TCustomChart::ClearChart() {
  for (TChartSeries* s : SeriesList())
    while (s->HasDataSources()) s->SetDataSource(nullptr);
  FreeAllSeries();
  for (TChartAxis* axis : AxesList()) axis->Items().Clear();
  Axes().Reset();
  std::unique_ptr<TComponent> fresh(ClassType().CreateComponent(nullptr));
  auto& freshChart = static_cast<TCustomChart&>(*fresh);
  freshChart.SetParent(Parent());
  Assign(freshChart);
}

// ---- paint -----------------------------------------------------------------------------------

// Titles and legend take their room from the chart rectangle: a legend at the left or
// right before the titles (a centred title is centred over what it leaves), one at the top
// or bottom after them.
void TCustomChart::LayoutTitlesAndLegend() {
  TCanvas3D& canvas = *Canvas();
  canvas.FrontPlaneBegin();
  const auto layoutLegend = [this] {
    FLegend->CalcRect();
    if (FLegend->DrawBehind()) FLegend->DrawLegend();
  };
  const bool legend = FLegend->ShouldDraw();
  if (legend && FLegend->Vertical()) layoutLegend();
  // The titles that are not custom-positioned arrive with the titles.
  if (legend && !FLegend->Vertical()) layoutLegend();
  canvas.FrontPlaneEnd();
}

PLO_PUBLISH(TCustomChart, TCustomAxisPanel, table) { (void)table; }

PLO_PUBLISH(TChart, TCustomChart, table) {
  using C = TCustomChart;
  using P = TCustomPloPanel;
  using X = TCustomPloPanelExtended;
  using A = TCustomAxisPanel;
  // The panel's settings.
  table.Enum("AllowPanning", &X::AllowPanning, &X::SetAllowPanning, pmBoth);
  table.Object("BackImage", [](C& c) -> TPersistent* { return c.BackImage(); }, &X::HasBackImage);
  // Views of BackImage: stored and copied with it.
  table.Bool("BackImageInside", &X::BackImageInside, &X::SetBackImageInside, false).Stored([](const C&) { return false; });
  table.Enum("BackImageMode", &X::BackImageMode, &X::SetBackImageMode, pbmStretch).Stored([](const C&) {
    return false;
  });
  table.Object("Border", [](C& c) -> TPersistent* { return c.Border(); });
  table.Integer("BorderRound", &P::BorderRound, &P::SetBorderRound, 0);
  table.Object("Emboss", [](C& c) -> TPersistent* { return c.Emboss(); });
  table.Object("Gradient", [](C& c) -> TPersistent* { return c.Gradient(); }, &X::HasGradient);
  table.Integer("MarginBottom", &P::MarginBottom, &P::SetMarginBottom, 4);
  table.Integer("MarginLeft", &P::MarginLeft, &P::SetMarginLeft, 3);
  table.Integer("MarginRight", &P::MarginRight, &P::SetMarginRight, 3);
  table.Integer("MarginTop", &P::MarginTop, &P::SetMarginTop, 4);
  table.Enum("MarginUnits", &P::MarginUnits, &P::SetMarginUnits, muPercent);
  table.Bool("Monochrome", &P::Monochrome, &P::SetMonochrome, false);
  table.Object("Panning", [](C& c) -> TPersistent* { return c.Panning(); });
  table.Bool("PrintProportional", &P::PrintProportional, &P::SetPrintProportional, true);
  table.Enum("ScrollMouseButton", &X::ScrollMouseButton, &X::SetScrollMouseButton, mbRight);
  table.Object("Shadow", [](C& c) -> TPersistent* { return c.Shadow(); });
  table.Bool("View3D", &P::View3D, &P::SetView3D, true);
  table.Object("View3DOptions", [](C& c) -> TPersistent* { return c.View3DOptions(); });
  table.Object("Zoom", [](C& c) -> TPersistent* { return c.Zoom(); });
  table.Enum("ZoomWheel", &X::ZoomWheel, &X::SetZoomWheel, pmwNone);
  // The chart's parts.
  table.Object("Legend", [](C& c) -> TPersistent* { return c.Legend(); });
  // Events.
  table.Event("OnAddSeries", &A::OnAddSeries);
  table.Event("OnRemoveSeries", &A::OnRemoveSeries);
  table.Event("OnPageChange", &A::OnPageChange);
  table.Event("OnGetAxisLabel", &A::OnGetAxisLabel);
  table.Event("OnGetNextAxisLabel", &A::OnGetNextAxisLabel);
  table.Event("OnBeforeDrawAxes", &A::OnBeforeDrawAxes);
  table.Event("OnBeforeDrawSeries", &A::OnBeforeDrawSeries);
  table.Event("OnAfterDraw", &X::OnAfterDraw);
  table.Event("OnBeforePrint", &P::OnBeforePrint);
  table.Event("OnScroll", &X::OnScroll);
  table.Event("OnZoom", &X::OnZoom);
  table.Event("OnUndoZoom", &X::OnUndoZoom);
  table.Event("OnAllowScroll", &C::OnAllowScroll);
  table.Event("OnClickAxis", &C::OnClickAxis);
  table.Event("OnClickBackground", &C::OnClickBackground);
  table.Event("OnClickLegend", &C::OnClickLegend);
  table.Event("OnClickSeries", &C::OnClickSeries);
  table.Event("OnClickTitle", &C::OnClickTitle);
  table.Event("OnGetLegendPos", &C::OnGetLegendPos);
  table.Event("OnGetLegendRect", &C::OnGetLegendRect);
  table.Event("OnGetLegendText", &C::OnGetLegendText);
}

void RegisterChart() {
  RegisterChartLegend();
  RegisterClasses({&TCustomChart::StaticClass(), &TChart::StaticClass()});
}

}  // namespace plo

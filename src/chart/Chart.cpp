/*
 * The chart component: it owns the walls, legend and four lazily made titles, keeps the colour
 * palette, reorders and clears series, and decides which 3D walls go behind or in front of the
 * series. The constructor registers three paint stages that run after the series: the legend, the
 * titles with a custom position, and the front walls. LayoutTitlesAndLegend runs earlier, taking
 * the room for the other titles and the legend. DrawWalls paints the walls behind the series and
 * records whether it drew the horizontal axes, which AxisDrawnWithWalls reports. DrawFrontWalls
 * then paints the walls that face the viewer. The publish tables at the end list the names,
 * defaults and storage rules the streaming system uses.
 */
#include "chart/Chart.h"

#include "engine/ChartSeries.h"
#include "panel/PloConst.h"
#include "platform/Colors.h"
#include "platform/Settings.h"
#include "platform/Streaming.h"

namespace plo {

namespace {

// The palette a new chart starts with when the user's settings name none.
constexpr int NewChartPaletteIndex = 13;

}  // namespace

// Passes this class's own info. A class that calls the two-argument form with its own info gets
// its own name in the design-time title.
TCustomChart::TCustomChart(TComponent* owner) : TCustomChart(owner, StaticClass()) {}

TCustomChart::TCustomChart(TComponent* owner, const TClassInfo& chartClass) : TCustomAxisPanel(owner) {
  // Repaints are held off while the parts are built and the palette is set, and turned back on as
  // the constructor's last step.
  SetAutoRepaint(false);
  // A chart placed on a form being designed shows what it is.
  if (ComponentState().Contains(csDesigning)) Title()->Text()->Add(chartClass.Name());
  FWalls = std::make_unique<TChartWalls>(this);
  FLegend = std::make_unique<TChartLegend>(this);
  // Reads the user's "DefaultPalette" setting and falls back to palette 13. SetColorPaletteIndex
  // returns at once when the value equals the current index.
  SetColorPaletteIndex(PloReadRegistryInteger(QStringLiteral("DefaultPalette"), NewChartPaletteIndex));
  // After the series, marks and the axes in front of them: the legend unless it was drawn
  // behind the series, the titles the user placed, then the walls in front.
  TPaintStages& stages = PaintStages();
  // A legend with DrawBehind was already drawn by LayoutTitlesAndLegend before the series, so this
  // stage skips it to avoid drawing it twice.
  stages.Add(PaintStage::Legend, [this](const TRect&) {
    if (!FLegend->ShouldDraw() || FLegend->DrawBehind()) return;
    TCanvas3D& canvas = *Canvas();
    canvas.FrontPlaneBegin();
    FLegend->DrawLegend();
    canvas.FrontPlaneEnd();
  });
  // Passing true draws only titles with CustomPosition. The others were drawn during layout.
  stages.Add(PaintStage::Titles, [this](const TRect&) {
    TCanvas3D& canvas = *Canvas();
    canvas.FrontPlaneBegin();
    DrawTitles(true);
    canvas.FrontPlaneEnd();
  });
  stages.Add(PaintStage::FrontWalls, [this](const TRect&) { DrawFrontWalls(); });
  SetAutoRepaint(true);
}

// The titles and walls are freed before the legend. Notification and BroadcastSeriesEvent test
// FLegend for null, which holds while the legend itself is destroyed.
TCustomChart::~TCustomChart() {
  FSubTitle.reset();
  FTitle.reset();
  FSubFoot.reset();
  FFoot.reset();
  FWalls.reset();
  // Code that runs while the legend goes sees no legend.
  std::unique_ptr<TChartLegend> legend = std::move(FLegend);
  legend.reset();
}

void TCustomChart::Release() { ReleaseComponent(this); }

// ---- titles ----------------------------------------------------------------------------------

TChartTitle* TCustomChart::CreateTitle(std::unique_ptr<TChartTitle>& title, TCustomChart* chart, bool foot) {
  // Titles are created on first access, so every getter returns a title. The foot and subfoot are
  // TChartFootTitle.
  if (!title) title = foot ? std::make_unique<TChartFootTitle>(chart) : std::make_unique<TChartTitle>(chart);
  return title.get();
}

TChartTitle* TCustomChart::Title() { return CreateTitle(FTitle, this, false); }
TChartTitle* TCustomChart::SubTitle() { return CreateTitle(FSubTitle, this, false); }
TChartTitle* TCustomChart::Foot() { return CreateTitle(FFoot, this, true); }
TChartTitle* TCustomChart::SubFoot() { return CreateTitle(FSubFoot, this, true); }

// A null value deletes the title and invalidates the chart. Otherwise the title is created if
// needed and copies the value.
void TCustomChart::SetTitle(std::unique_ptr<TChartTitle>& title, const TChartTitle* value, bool foot) {
  if (!value) {
    title.reset();
    Invalidate();
    return;
  }
  CreateTitle(title, this, foot)->Assign(*value);
}

// ---- back colour -----------------------------------------------------------------------------

TColor TCustomChart::GetBackColor() const {
  // With 3D walls and a visible, opaque back wall, the wall's colour, or its visible gradient's
  // start colour, counts as the back colour. In every other case the panel's colour is used.
  const TChartBackWall& back = *FWalls->Back();
  if (!View3DWalls() || !back.Visible() || back.Transparent()) return TCustomAxisPanel::GetBackColor();
  TPloBrush& brush = *back.Brush();  // Gradient() creates; HasGradient tells first
  if (brush.HasGradient() && brush.Gradient()->Visible()) return brush.Gradient()->StartColor();
  return back.Color();
}

void TCustomChart::SetBackColor(TColor value) {
  TChartBackWall& back = *FWalls->Back();
  back.SetColor(value);
  // The brush is forced to solid only when the chart has a parent and is not loading, so a
  // streamed brush style survives loading.
  if (Parent() && !ComponentState().Contains(csLoading)) back.Brush()->SetStyle(bsSolid);
}

// When checkBackground is set, a colour equal to the panel's back colour or the back wall's colour
// is never free. The base check then runs with false, so only this override judges background
// colours.
bool TCustomChart::IsFreeSeriesColor(TColor color, bool checkBackground, const TChartSeries* series) const {
  if (checkBackground && (color == TCustomAxisPanel::GetBackColor() || color == FWalls->Back()->Color()))
    return false;
  return TCustomAxisPanel::IsFreeSeriesColor(color, false, series);
}

void TCustomChart::Assign(const TPersistent& source) {
  // The palette choice goes through SetColorPaletteIndex before the base copy, so series colours
  // follow it as they do after a direct set.
  if (const auto* s = dynamic_cast<const TCustomChart*>(&source)) SetColorPaletteIndex(s->FColorPaletteIndex);
  TCustomAxisPanel::Assign(source);
}

// ---- palette ---------------------------------------------------------------------------------

void TCustomChart::SetColorPaletteIndex(int value) {
  // Example: going from palette 5 to the custom index copies palette 5's colours into ColorPalette
  // and leaves series colours alone. Going to a numbered palette recolours each series i with
  // GetDefaultColor(i). A current index of 0 or less copies DefaultColorPalette instead.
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

// BackColor is read only, with no writer and not stored; it accepts a colour identifier or an
// integer. ColorPalette is written only when the index is the custom one, and its stored flag is
// evaluated when this method runs.
void TCustomChart::DefineProperties(TFiler& filer) {
  TCustomAxisPanel::DefineProperties(filer);
  filer.DefineProperty(
      QStringLiteral("BackColor"),
      [this](TReader& r) {
        SetBackColor(r.NextValue() == vaIdent ? StringToColor(r.ReadIdent()) : TColor(r.ReadInteger()));
      },
      nullptr, false);
  filer.DefineProperty(
      QStringLiteral("ColorPaletteIndex"), [this](TReader& r) { SetColorPaletteIndex(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(FColorPaletteIndex); },
      // Always, "none" (-1) too: a reader starts from the default palette.
      true);
  filer.DefineProperty(
      QStringLiteral("ColorPalette"),
      [this](TReader& r) {
        // The list read replaces ColorPalette wholesale. An empty list sets the index to -1.
        ColorPalette.clear();
        r.ReadListBegin();
        while (!r.EndOfList()) ColorPalette.push_back(TColor(r.ReadInteger()));
        r.ReadListEnd();
        if (ColorPalette.empty()) SetColorPaletteIndex(-1);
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
  // The legend formats the text first, then OnGetLegendText may change it through the reference,
  // given the resolved legend style and the index.
  QString text = FLegend->FormattedLegend(index);
  OnGetLegendText(this, FLegend->ResolvedLegendStyle(), index, text);
  return text;
}

// A series' own legend (a later series type's) would answer first.
QString TCustomChart::FormattedValueLegend(const TChartSeries* series, int valueIndex) const {
  // A null series yields an empty string rather than reaching the legend.
  if (!series) return QString();
  return FLegend->FormattedValue(*series, valueIndex);
}

void TCustomChart::PaintLegendSymbol(const TRect& rect, const TPloGradient* fill) {
  // The symbol is drawn in the legend's colour, with the gradient only when fill is not null.
  FLegend->Symbol()->Draw(*Canvas(), rect, FLegend->Color(), fill);
}

ISeriesChart::TLegendSymbolLook TCustomChart::LegendSymbolLook() const {
  const TLegendSymbol& symbol = *FLegend->Symbol();
  return {symbol.DefaultPen(), symbol.Continuous(), symbol.Pen()};
}

// ---- series ----------------------------------------------------------------------------------

void TCustomChart::RemoveAllSeries() {
  while (SeriesCount() > 0) RemoveSeries(*Series(0));
}

// IndexOf gives -1 for a series not in the list, so a missing or first series is left in place.
void TCustomChart::SeriesUp(TChartSeries* series) {
  const int i = SeriesList().IndexOf(series);
  if (i > 0) ExchangeSeries(i, i - 1);
}

// A missing series or the last one is left in place.
void TCustomChart::SeriesDown(TChartSeries* series) {
  const int i = SeriesList().IndexOf(series);
  if (i >= 0 && i < SeriesCount() - 1) ExchangeSeries(i, i + 1);
}

// Returns the first active series in list order, or null when none is active.
TChartSeries* TCustomChart::GetASeries() const {
  for (TChartSeries* s : SeriesList())
    if (s->Active()) return s;
  return nullptr;
}

// Passes each value-list name of the owning series' data source to proc. Nothing is passed when
// there is no owner or the source is not a series.
void TCustomChart::FillValueSourceItems(const TChartValueList& valueList,
                                        const std::function<void(const QString&)>& proc) const {
  const TChartSeries* series = valueList.Owner();
  const auto* source = series ? dynamic_cast<const TChartSeries*>(series->DataSource()) : nullptr;
  if (!source) return;
  const TChartValueLists& lists = source->ValuesList();
  for (int i = 0; i < lists.Count(); ++i) proc(lists[i]->Name());
}

void TCustomChart::Notification(TComponent* component, TOperation operation) {
  TCustomAxisPanel::Notification(component, operation);
  // Drops the legend's series when that component is removed, so the legend keeps no pointer to
  // it.
  if (operation == opRemove && FLegend && FLegend->Series() == component) FLegend->SetSeries(nullptr);
}

// Every removal from the list passes here, also while the chart does not broadcast.
void TCustomChart::BroadcastSeriesEvent(TChartSeriesEvent event, TCustomChartSeries& series) {
  // The legend's series is cleared before the base broadcast, so handlers never see the legend
  // pointing at the removed series.
  if (event == seRemove && FLegend && FLegend->Series() == &series) FLegend->SetSeries(nullptr);
  TCustomAxisPanel::BroadcastSeriesEvent(event, series);
}

// Tools come before animation entries. Entries marked DontSerialize are not reported as children,
// so they are not streamed.
void TCustomChart::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  TCustomAxisPanel::GetChildren(proc, root);
  const TChartTools* lists[] = {Tools(), Animations()};
  for (const TChartTools* list : lists)
    for (int i = 0; i < list->Count(); ++i) {
      TPloCustomTool* tool = (*list)[i];
      if (!tool->DontSerialize) proc(tool);
    }
}

// ---- axes ------------------------------------------------------------------------------------

QString TCustomChart::AxisTitleOrName(const TChartAxis& axis) const {
  // An axis title's caption wins. Otherwise the depth axes are checked before orientation, and
  // OtherSide picks top or right.
  const QString caption = axis.Title()->Caption();
  if (!caption.isEmpty()) return caption;
  if (&axis == DepthAxis()) return PloConst::PloMsgDepthRightAxis;
  if (&axis == DepthTopAxis()) return PloConst::PloMsgDepthTopAxis;
  if (axis.Horizontal()) return axis.OtherSide() ? PloConst::PloMsgTopAxis : PloConst::PloMsgBottomAxis;
  return axis.OtherSide() ? PloConst::PloMsgRightAxis : PloConst::PloMsgLeftAxis;
}

// ---- reset -----------------------------------------------------------------------------------

void TCustomChart::ClearChart() {
  // Clearing data sources repeats until a series has none left, then the series, tools, animations
  // and custom axis items go.
  for (TChartSeries* s : SeriesList())
    while (s->HasDataSources()) s->SetDataSource(nullptr);
  FreeAllSeries();
  Tools()->Clear();
  Animations()->Clear();
  for (TChartAxis* axis : AxesList()) axis->Items().Clear();
  Axes().Reset();
  // A fresh chart of the same class, with no owner but the same parent, is copied into this one to
  // restore a new chart's settings. It is deleted at scope end.
  std::unique_ptr<TComponent> fresh(ClassType().CreateComponent(nullptr));
  auto& freshChart = static_cast<TCustomChart&>(*fresh);
  freshChart.SetParent(Parent());
  Assign(freshChart);
}

// ---- paint -----------------------------------------------------------------------------------

bool TCustomChart::AnySeriesUsesAxis() const {
  // True when an active series uses an axis, or when no series is active. Example: one active
  // pie-like series with UseAxis false gives false; no active series gives true.
  bool anyActive = false;
  for (TChartSeries* s : SeriesList()) {
    if (!s->Active()) continue;
    if (s->UseAxis()) return true;
    anyActive = true;
  }
  return !anyActive;
}

// Titles and legend take their room from the chart rectangle: a legend at the left or
// right before the titles (a centred title is centred over what it leaves), one at the top
// or bottom after them.
void TCustomChart::LayoutTitlesAndLegend() {
  TCanvas3D& canvas = *Canvas();
  canvas.FrontPlaneBegin();
  // CalcRect takes the legend's room. A legend with DrawBehind is drawn now, before the series.
  const auto layoutLegend = [this] {
    FLegend->CalcRect();
    if (FLegend->DrawBehind()) FLegend->DrawLegend();
  };
  const bool legend = FLegend->ShouldDraw();
  if (legend && FLegend->Vertical()) layoutLegend();
  DrawTitles(false);
  if (legend && !FLegend->Vertical()) layoutLegend();
  canvas.FrontPlaneEnd();
}

// customPosition picks which titles to draw. The Titles group opens only at the first title drawn,
// so no empty group is emitted. Each title gets its own named group with its transform.
void TCustomChart::DrawTitles(bool customPosition) {
  const std::pair<TChartTitle*, QString> titles[] = {{FTitle.get(), QStringLiteral("Title")},
                                                     {FSubTitle.get(), QStringLiteral("Subtitle")},
                                                     {FFoot.get(), QStringLiteral("Foot")},
                                                     {FSubFoot.get(), QStringLiteral("Subfoot")}};
  TCanvas3D& canvas = *Canvas();
  bool groupOpen = false;
  for (const auto& [title, group] : titles) {
    if (!title || !title->Visible() || title->Text()->Count() == 0 || title->CustomPosition() != customPosition)
      continue;
    if (!groupOpen) canvas.BeginGroup(PaintStage::Titles, nullptr, nullptr);
    groupOpen = true;
    canvas.BeginGroup(group, nullptr, &title->Transform());
    title->DrawTitle();
    canvas.EndGroup();
  }
  if (groupOpen) canvas.EndGroup();
}

void TCustomChart::AdjustChartRectFor3D() {
  // Wall sizes are computed on every call; only an orthogonal 3D view without a custom chart
  // rectangle is shrunk. Example: Width3D 15 with a back wall of size 8 gives depth 23. At
  // OrthoAngle 45, Right drops by 23 and by 6 more for a visible right wall of size 5, and Top
  // rises by |Height3D| + 8.
  CalcSize3DWalls();
  if (CustomChartRect() || !View3D() || !View3DOptions()->Orthogonal()) return;
  const int backSize = AnySeriesUsesAxis() ? BackWall()->Size() : 0;
  const int depth = std::abs(Width3D()) + backSize;
  TRect r = ChartRect();
  if (View3DOptions()->OrthoAngle() <= 90) {
    r.Right -= depth;
    if (FWalls->HasRight() && FWalls->Right()->Visible()) r.Right -= FWalls->Right()->Size() + 1;
  } else {
    r.Left += depth;
    if (LeftWall()->Visible()) r.Left += LeftWall()->Size() + 1;
  }
  r.Top += std::abs(Height3D()) + backSize;
  PlaceChartRect(r);
}

bool TCustomChart::IsPlaneReversed(int z) const {
  const TCanvas3D& canvas = *Canvas();
  // Canvases with full rotation never report a reversed plane. Walls there are all painted in
  // DrawWalls, and DrawFrontWalls returns early.
  if (canvas.SupportsFullRotation()) return false;
  const TRect r = ChartRect();
  // Three corners of the chart rectangle are projected at depth z, and the sign of their turn
  // tells which side faces the viewer.
  const TPoint p0 = canvas.Calculate3DPosition(r.Left, r.Top, z);
  const TPoint p1 = canvas.Calculate3DPosition(r.Right, r.Top, z);
  const TPoint p2 = canvas.Calculate3DPosition(r.Right, r.Bottom, z);
  // A plane seen face on turns negatively; a flat one (no area) counts as seen from the front.
  return ScreenTurn(p0, p1, p2) > 0;
}

void TCustomChart::DrawWalls() {
  // Reset on every paint, so AxisDrawnWithWalls reflects only this paint.
  FAxesDrawnWithWalls = false;
  if (!AnySeriesUsesAxis()) return;
  TCanvas3D& canvas = *Canvas();
  const bool fullRotation = canvas.SupportsFullRotation();
  const bool walls3D = View3D() && View3DWalls();
  canvas.BeginGroup(PaintStage::Walls, nullptr, nullptr);
  // The right and left walls are painted here only when not in front. The back wall is skipped
  // when its plane is seen from behind; DrawFrontWalls paints those instead.
  if (walls3D && FWalls->HasRight() && FWalls->Right()->Visible() && (fullRotation || !FWalls->RightWallInFront()))
    FWalls->PaintRight();
  if (View3DWalls() && BackWall()->Visible() && (fullRotation || !IsPlaneReversed(Width3D()))) FWalls->PaintBack();
  if (walls3D) {
    if (LeftWall()->Visible() && (fullRotation || !FWalls->LeftWallInFront())) FWalls->PaintLeft();
    if (BottomWall()->Visible()) FWalls->PaintBottom();
    // Seen from behind, the horizontal axes lie behind the series.
    if (!fullRotation && IsPlaneReversed(0)) {
      // Lets AxisDrawnWithWalls answer true for the top and bottom axes during this paint.
      FAxesDrawnWithWalls = true;
      for (TChartAxis* axis : {TopAxis(), BottomAxis()})
        if (IsAxisShown(*axis)) axis->Draw(true);
    }
  }
  canvas.EndGroup();
}

// True only for the top or bottom axis, and only in a paint where DrawWalls drew them.
bool TCustomChart::AxisDrawnWithWalls(const TChartAxis& axis) const {
  return FAxesDrawnWithWalls && (&axis == TopAxis() || &axis == BottomAxis());
}

void TCustomChart::DrawFrontWalls() {
  // Nothing lies in front with full rotation, in 2D, or when no active series uses an axis.
  if (Canvas()->SupportsFullRotation() || !View3D() || !AnySeriesUsesAxis()) return;
  // Walls with AutoHide are left out of the front pass, as is everything when View3DWalls is off.
  const auto shown = [this](const TCustomChartWall& wall) { return View3DWalls() && wall.Visible() && !wall.AutoHide(); };
  const bool right = FWalls->HasRight() && shown(*FWalls->Right()) && FWalls->RightWallInFront();
  const bool left = shown(*LeftWall()) && FWalls->LeftWallInFront();
  const bool back = shown(*BackWall()) && IsPlaneReversed(Width3D());
  // Returns before opening the group, so no empty Walls group is emitted.
  if (!right && !left && !back) return;
  TCanvas3D& canvas = *Canvas();
  canvas.BeginGroup(PaintStage::Walls, nullptr, nullptr);
  // The axis along a side wall shows over it again, but its grid's part across the back
  // plane stays behind the series; over the back plane, the horizontal axes' grid lines
  // show their part across it again.
  const auto redraw = [this](TChartAxis* axis, void (TChartAxis::*draw)()) {
    if (IsAxisShown(*axis)) (axis->*draw)();
  };
  if (right) {
    FWalls->PaintRight();
    redraw(RightAxis(), &TChartAxis::DrawWithoutBackGrid);
  }
  if (left) {
    FWalls->PaintLeft();
    redraw(LeftAxis(), &TChartAxis::DrawWithoutBackGrid);
  }
  if (back) {
    redraw(TopAxis(), &TChartAxis::DrawBackGrid);
    redraw(BottomAxis(), &TChartAxis::DrawBackGrid);
    FWalls->PaintBack();
  }
  canvas.EndGroup();
}

// TCustomChart adds no published properties of its own; TChart publishes the set below.
PLO_PUBLISH(TCustomChart, TCustomAxisPanel, table) { (void)table; }

// Each entry gives a name, getter, setter and default. Stored(false) marks values streamed with
// another object, and NotCopied keeps an entry out of Assign copies.
PLO_PUBLISH(TChart, TCustomChart, table) {
  using C = TCustomChart;
  using P = TCustomPloPanel;
  using X = TCustomPloPanelExtended;
  using A = TCustomAxisPanel;
  // The panel's settings.
  table.Enum("AllowPanning", &X::AllowPanning, &X::SetAllowPanning, pmBoth);
  // The third argument decides storing: BackImage is stored only when HasBackImage is true, and
  // likewise for Gradient and RightWall.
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
  table.Object("Title", &C::Title, &C::HasTitle).Release([](C& c) { c.SetTitle(nullptr); });
  table.Object("SubTitle", &C::SubTitle, &C::HasSubTitle).Release([](C& c) { c.SetSubTitle(nullptr); });
  table.Object("Foot", &C::Foot, &C::HasFoot).Release([](C& c) { c.SetFoot(nullptr); });
  table.Object("SubFoot", &C::SubFoot, &C::HasSubFoot).Release([](C& c) { c.SetSubFoot(nullptr); });
  table.Object("Legend", [](C& c) -> TPersistent* { return c.Legend(); });
  table.Object("BackWall", [](C& c) -> TPersistent* { return c.BackWall(); });
  table.Object("BottomWall", [](C& c) -> TPersistent* { return c.BottomWall(); });
  table.Object("LeftWall", [](C& c) -> TPersistent* { return c.LeftWall(); });
  table.Object("RightWall", [](C& c) -> TPersistent* { return c.RightWall(); }, [](const C& c) {
    return c.Walls()->HasRight();
  });
  // The back wall's pen: stored and copied with BackWall.
  table.Object("Frame", [](C& c) -> TPersistent* { return c.Frame(); })
      .Stored([](const C&) { return false; })
      .NotCopied();
  // Tools and animation entries stream as the chart's children.
  table.Object("Tools", [](C& c) -> TPersistent* { return c.Tools(); })
      .Stored([](const C&) { return false; })
      .NotCopied();
  table.Object("Animations", [](C& c) -> TPersistent* { return c.Animations(); })
      .Stored([](const C&) { return false; })
      .NotCopied();
  // Events.
  table.Event("OnAddSeries", &A::OnAddSeries);
  table.Event("OnRemoveSeries", &A::OnRemoveSeries);
  table.Event("OnPageChange", &A::OnPageChange);
  table.Event("OnGetAxisLabel", &A::OnGetAxisLabel);
  table.Event("OnGetNextAxisLabel", &A::OnGetNextAxisLabel);
  table.Event("OnValidDataSource", &A::OnValidDataSource);
  table.Event("OnBeforeDrawChart", &A::OnBeforeDrawChart);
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

// The legend's classes are registered before the two chart classes.
void RegisterChart() {
  RegisterChartLegend();
  RegisterClasses({&TCustomChart::StaticClass(), &TChart::StaticClass()});
}

}  // namespace plo

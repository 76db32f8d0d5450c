/*
 * Applies a whole look to a chart by reading a template chart from a Qt resource, a file or a copy
 * of another chart, and copying named groups of published properties from it into the target.
 * ApplyAndKeep is the shared path for all three sources. It copies the palette, panel, legend,
 * titles, walls, axes and view by name filter, hands the template to the target as its theme
 * chart, then restyles and recolours the series. A theme class built on another calls the base
 * Apply first, so its own template and marks settings land on top. ApplyColors, ApplyFont and
 * ApplyFontSizeDelta work directly on the chart's shapes, pens and fonts without any template.
 */
#include "store/ChartThemes.h"

#include "chart/AnnotationTool.h"
#include "chart/ChartLegend.h"
#include "chart/ChartTitle.h"
#include "chart/ChartWall.h"
#include "chart/GridBandTool.h"
#include "engine/ChartAxis.h"
#include "engine/SeriesMarks.h"
#include "engine/ChartTool.h"
#include "panel/PloConst.h"
#include "platform/Streams.h"
#include "store/ChartStore.h"

#include <QFile>

#include <algorithm>
#include <initializer_list>
#include <set>

// Kept at global scope because Q_INIT_RESOURCE cannot be used inside a namespace;
// ApplyFromResource calls it before every open so the theme resources are registered first.
static void InitChartThemeResources() { Q_INIT_RESOURCE(ChartThemes); }

namespace plo {

namespace {

constexpr TColor Silver = TColor(0xC0C0C0);
// Marks the grid band tool the Facts theme adds, so that applying it again reuses it.
constexpr int FactsGridBandTag = 10061943;

// ---- filtered table copies ----------------------------------------------------------------

using TNames = std::set<QString>;

// Only published properties whose names are in `names` are copied. A name the object does not
// publish matches nothing, so one list can serve shapes of different classes.
void CopyNamed(const TPersistent& from, TPersistent& to, const TNames& names) {
  CopyPublishedProperties(from, to, [&names](const TPropInfo& p) { return names.contains(p.Name); });
}

// What "the shape's properties" are, with or without its visibility.
TNames ShapeProperties(bool withVisible, std::initializer_list<const char*> more = {}) {
  // The base set shared by legend, legend title, titles, walls and axis titles; each caller adds
  // its extras through `more`, and the std::set makes a duplicate extra harmless.
  TNames names{"Bevel",    "BevelWidth", "Brush",       "Color",     "Emboss", "Font",        "Shadow",
               "Picture",  "RoundSize",  "Transparent", "ShapeStyle", "Frame", "Transparency", "Gradient",
               "Pen"};
  // The legend itself is copied without Visible, so applying a theme never shows or hides it;
  // titles, walls and axis titles take it.
  if (withVisible) names.insert(QStringLiteral("Visible"));
  for (const char* name : more) names.insert(QString::fromLatin1(name));
  return names;
}

// Depth first: each axis, then all its sub-axes and theirs. withSubAxes is a std::function so that
// the lambda can call itself.
void ForEachAxis(TCustomChart& chart, const std::function<void(TChartAxis&)>& proc) {
  std::function<void(TChartAxis&)> withSubAxes = [&](TChartAxis& axis) {
    proc(axis);
    const TChartCustomAxes& sub = *axis.SubAxes();
    for (int i = 0; i < sub.Count(); ++i) withSubAxes(*sub.Axis(i));
  };
  for (TChartAxis* axis : chart.AxesList()) withSubAxes(*axis);
}

std::vector<TChartTitle*> Titles(TCustomChart& chart) {
  // All four title slots in a fixed order; ApplyColors and ForEachFont reach every title only
  // through this list.
  return {chart.Title(), chart.SubTitle(), chart.Foot(), chart.SubFoot()};
}

std::vector<TChartWall*> Walls(TCustomChart& chart) {
  // Back, left, right, bottom: ApplyAndKeep pairs template and target walls by index, and
  // ApplyColors singles out the back wall by comparison, so both sides must use this order.
  return {chart.BackWall(), chart.LeftWall(), chart.RightWall(), chart.BottomWall()};
}

std::vector<TAnnotationTool*> Annotations(TCustomChart& chart) {
  std::vector<TAnnotationTool*> annotations;
  const TChartTools& tools = *chart.Tools();
  // Only annotation tools are kept; other tools have no shape or font for a theme to change.
  for (int i = 0; i < tools.Count(); ++i)
    if (auto* a = dynamic_cast<TAnnotationTool*>(tools[i])) annotations.push_back(a);
  return annotations;
}

// Every font a theme's font operations change.
void ForEachFont(TCustomChart& chart, const std::function<void(TPloFont&)>& proc) {
  // The one list of fonts behind ApplyColors, ApplyFont and ApplyFontSizeDelta, so a font added
  // here is reached by all three.
  proc(*chart.Legend()->Font());
  for (TChartTitle* title : Titles(chart)) proc(*title->Font());
  ForEachAxis(chart, [&](TChartAxis& axis) {
    proc(*axis.LabelsFont());
    proc(*axis.Title()->Font());
  });
  for (TChartSeries* s : chart.SeriesList()) proc(*s->Marks()->Font());
  for (TAnnotationTool* a : Annotations(chart)) proc(*a->Shape()->Font());
}

}  // namespace

// ---- TChartTheme ------------------------------------------------------------------------------

void TChartTheme::ApplyTemplate(const QString& name) { TThemesList::ApplyFromResource(Chart, name); }

void TChartTheme::ForEachMarks(const std::function<void(TSeriesMarks&)>& change) {
  // The theme chart holds the model series kept by ApplyAndKeep, so changing their marks too gives
  // series added later the same look; with no theme chart only the shown series change.
  for (TChartSeries* s : Chart.SeriesList()) change(*s->Marks());
  if (TCustomAxisPanel* theme = Chart.ThemeChart())
    for (TChartSeries* s : theme->SeriesList()) change(*s->Marks());
}

namespace {

// The marks of the default theme (and of the themes built on it).
void DefaultMarks(TSeriesMarks& marks) {
  // Business and Web call this again after their own template, so these values win over what that
  // template brought.
  marks.SetTransparent(false);
  marks.Gradient()->SetVisible(false);
  marks.Font()->SetName(PloDefaultFontName());
  marks.Font()->SetSize(PloDefaultFontSize());
  marks.Arrow()->SetColor(clWhite);
}

void GradientFromSilver(TSeriesMarks& marks) {
  // Must run after DefaultMarks, which switches the gradient off; in the other order the gradient
  // would stay hidden.
  marks.Gradient()->SetVisible(true);
  marks.Gradient()->SetStartColor(Silver);
}

}  // namespace

void TDefaultTheme::Apply() {
  // The template goes first, so its series styling is in place before the marks are overridden.
  ApplyTemplate(QStringLiteral("PLODEFAULTTHEME"));
  ForEachMarks(DefaultMarks);
}
QString TDefaultTheme::Description() const { return QStringLiteral("Plotwise default"); }

void TExcelTheme::Apply() { ApplyTemplate(QStringLiteral("PLOEXCELTHEME")); }
QString TExcelTheme::Description() const { return QStringLiteral("Microsoft\u00AE Excel"); }

void TClassicTheme::Apply() {
  ApplyTemplate(QStringLiteral("PLOCLASSICTHEME"));
  ForEachMarks([](TSeriesMarks& marks) {
    marks.SetTransparent(true);
    marks.Gradient()->SetVisible(false);
    marks.Font()->SetName(QStringLiteral("Times New Roman"));
    marks.Font()->SetSize(10);
    marks.Arrow()->SetColor(clBlack);
  });
}
QString TClassicTheme::Description() const { return QStringLiteral("Classic"); }

void TBusinessTheme::Apply() {
  // Default first, then the business template on top; DefaultMarks and the silver gradient are
  // applied again last so the marks end the same whatever the second template restyled.
  TDefaultTheme::Apply();
  ApplyTemplate(QStringLiteral("PLOBUSINESSTHEME"));
  ForEachMarks([](TSeriesMarks& marks) {
    DefaultMarks(marks);
    GradientFromSilver(marks);
  });
}
QString TBusinessTheme::Description() const { return QStringLiteral("Business"); }

void TWebTheme::Apply() {
  TDefaultTheme::Apply();
  ApplyTemplate(QStringLiteral("PLOWEBTHEME"));
  ForEachMarks([](TSeriesMarks& marks) {
    DefaultMarks(marks);
    marks.Font()->SetName(QStringLiteral("Lucida Console"));
    GradientFromSilver(marks);
  });
}
QString TWebTheme::Description() const { return QStringLiteral("Web"); }

void TWindowsXPTheme::Apply() {
  // Runs the whole chain (default, then business) before this template; the marks are what that
  // chain left, since no marks are set here.
  TBusinessTheme::Apply();
  ApplyTemplate(QStringLiteral("PLOWINDOWSTHEME"));
}
QString TWindowsXPTheme::Description() const { return QStringLiteral("Windows"); }

void TBlueSkyTheme::Apply() { ApplyTemplate(QStringLiteral("PLOBLUESKYTHEME")); }
QString TBlueSkyTheme::Description() const { return QStringLiteral("Blues"); }

void TFactsTheme::Apply() {
  ApplyTemplate(QStringLiteral("PLOFACTSTHEME"));
  // A series shows its pen only when it needs one in the chart's current 2D or 3D view.
  for (TChartSeries* s : Chart.SeriesList()) s->Pen()->SetVisible(s->RequiresPen(Chart.View3D()));
  ForEachMarks([](TSeriesMarks& marks) {
    marks.Frame()->SetColor(TColor(0x808080));
    marks.Shadow()->SetHorizSize(2);
    marks.Shadow()->SetVertSize(2);
    marks.Shadow()->SetColor(TColor(0xCCCCCC));
  });
  // Stripes between the value axis' grid lines: the theme's own grid band tool, found by
  // its tag when the theme was applied before.
  TChartAxis* vert = Chart.SeriesCount() > 0 ? Chart.SeriesVertAxis(*Chart.Series(0)) : Chart.LeftAxis();
  TGridBandTool* bands = nullptr;
  const TChartTools& tools = *Chart.Tools();
  // Stops at the first tool with the tag. If a tool of another class carries it, dynamic_cast
  // leaves `bands` null and a new tool is added below.
  for (int i = 0; i < tools.Count() && !bands; ++i)
    if (tools[i]->Tag() == FactsGridBandTag) bands = dynamic_cast<TGridBandTool*>(tools[i]);
  if (!bands) {
    // The name is set only when the tool has an owner and no other component there is already
    // called that, so two Facts charts on one owner never clash.
    bands = static_cast<TGridBandTool*>(Chart.Tools()->Add(TGridBandTool::StaticClass()));
    const QString name = QStringLiteral("GridBandTool");
    if (bands->Owner() && !bands->Owner()->FindComponent(name)) bands->SetName(name);
    // The tag is what lets a later Apply find and reuse this tool instead of stacking a second
    // one.
    bands->SetTag(FactsGridBandTag);
  }
  bands->SetAxis(vert);
  bands->Band1()->SetColor(TColor(0xE9E9E9));
  bands->Band2()->SetColor(clWhite);
  // Chosen the same way as the vertical axis: the first series' horizontal axis, else the bottom
  // axis. Its grid is coloured but hidden, so the bands alone mark the background.
  TChartAxis* horiz =
      Chart.SeriesCount() > 0 ? Chart.SeriesHorizAxis(*Chart.Series(0)) : Chart.BottomAxis();
  horiz->Axis()->SetColor(TColor(0x404040));
  horiz->Grid()->SetColor(TColor(0xCCCCCC));
  horiz->Grid()->SetVisible(false);
}
QString TFactsTheme::Description() const { return QStringLiteral("Facts"); }

void TFlatTheme::Apply() { ApplyTemplate(QStringLiteral("PLOFLATTHEME")); }
QString TFlatTheme::Description() const { return QStringLiteral("Flat"); }

void TOperaTheme::Apply() {
  ApplyTemplate(QStringLiteral("PLOOPERATHEME"));
  ForEachMarks([](TSeriesMarks& marks) { marks.Font()->SetName(QStringLiteral("Verdana")); });
}
QString TOperaTheme::Description() const { return QStringLiteral("Opera"); }

void TBlackIsBackTheme::Apply() {
  ApplyTemplate(QStringLiteral("PLOBLACKISBLACKTHEME"));
  ForEachMarks([](TSeriesMarks& marks) {
    marks.SetTransparent(true);
    marks.Font()->SetColor(clWhite);
  });
}
QString TBlackIsBackTheme::Description() const { return QStringLiteral("BlackIsBack"); }

void TGrayscaleTheme::Apply() {
  ApplyTemplate(QStringLiteral("PLOGRAYSCALETHEME"));
  ForEachMarks([](TSeriesMarks& marks) {
    marks.SetTransparent(true);
    marks.Font()->SetSize(10);
    marks.Font()->SetColor(clBlack);
    marks.Arrow()->SetColor(clBlack);
  });
}
QString TGrayscaleTheme::Description() const { return QStringLiteral("Gray scale"); }

void TSpeedTheme::Apply() {
  ApplyTemplate(QStringLiteral("PLOSPEEDTHEME"));
  // Fast axis calculation is turned on, and the marks of every series and of the theme chart's
  // models are hidden.
  Chart.Axes().SetFastCalc(true);
  ForEachMarks([](TSeriesMarks& marks) { marks.SetVisible(false); });
}
QString TSpeedTheme::Description() const { return QStringLiteral("Speed"); }

void TLookoutTheme::Apply() {
  ApplyTemplate(QStringLiteral("PLOLOOKOUTTHEME"));
  // Called after the template so these settings override whatever it brought in.
  SetDefaultValues();
}
void TLookoutTheme::SetDefaultValues() {
  Chart.SetView3D(false);
  // Only the chart's own series are changed here, not the theme chart's models; each mark's brush
  // takes its own series' colour.
  for (TChartSeries* s : Chart.SeriesList()) {
    TSeriesMarks& marks = *s->Marks();
    marks.SetArrowLength(8);
    marks.SetRoundSize(0);
    marks.Font()->SetName(QStringLiteral("Verdana"));
    marks.Brush()->SetColor(s->SeriesColor());
    marks.Shadow()->SetVisible(false);
  }
}
QString TLookoutTheme::Description() const { return QStringLiteral("Lookout"); }

void TAndrosTheme::Apply() {
  ApplyTemplate(QStringLiteral("PLOANDROSTHEME"));
  SetDefaultValues();
}
void TAndrosTheme::SetDefaultValues() {
  Chart.SetView3D(false);
  // Through ForEachMarks, so series added later get these marks too, unlike the Lookout settings.
  ForEachMarks([](TSeriesMarks& marks) {
    marks.Arrow()->SetVisible(false);
    marks.SetTransparent(true);
    marks.Font()->SetColor(clWhite);
    marks.Font()->SetName(QStringLiteral("Verdana"));
  });
}
QString TAndrosTheme::Description() const { return QStringLiteral("Andros"); }

// ---- TThemesList --------------------------------------------------------------------------------

const std::vector<TThemesList::TEntry>& TThemesList::Themes() {
  // Built once, on the first call (a function-local static, initialised thread-safely), in gallery
  // order. Each factory creates the theme bound to whatever chart it is given.
  static const std::vector<TEntry> themes = [] {
    std::vector<TEntry> list;
    // A generic lambda with a template parameter; the typed null pointer in each call only carries
    // T, and the pointer itself is never used.
    const auto add = [&list]<class T>(const char* name, T*) {
      list.push_back({QString::fromLatin1(name), [](TCustomChart& c) { return std::make_unique<T>(c); }});
    };
    add("TDefaultTheme", (TDefaultTheme*)nullptr);
    add("TExcelTheme", (TExcelTheme*)nullptr);
    add("TClassicTheme", (TClassicTheme*)nullptr);
    add("TBusinessTheme", (TBusinessTheme*)nullptr);
    add("TWebTheme", (TWebTheme*)nullptr);
    add("TWindowsXPTheme", (TWindowsXPTheme*)nullptr);
    add("TBlueSkyTheme", (TBlueSkyTheme*)nullptr);
    add("TFactsTheme", (TFactsTheme*)nullptr);
    add("TFlatTheme", (TFlatTheme*)nullptr);
    add("TOperaTheme", (TOperaTheme*)nullptr);
    add("TBlackIsBackTheme", (TBlackIsBackTheme*)nullptr);
    add("TGrayscaleTheme", (TGrayscaleTheme*)nullptr);
    add("TSpeedTheme", (TSpeedTheme*)nullptr);
    add("TLookoutTheme", (TLookoutTheme*)nullptr);
    add("TAndrosTheme", (TAndrosTheme*)nullptr);
    return list;
  }();
  return themes;
}

bool TThemesList::ApplyTheme(TCustomChart& dest, const QString& name) {
  for (const TEntry& entry : Themes()) {
    // Each theme is created just to read its Description, so `name` may be either the class name
    // or the shown description. The first match in gallery order is applied; later entries are
    // never created.
    std::unique_ptr<TChartTheme> theme = entry.Create(dest);
    if (entry.ClassName.compare(name, Qt::CaseInsensitive) == 0 ||
        theme->Description().compare(name, Qt::CaseInsensitive) == 0) {
      theme->Apply();
      return true;
    }
  }
  return false;
}

void TThemesList::Apply(TCustomChart& dest, TCustomChart& origin) {
  // The chart keeps a copy of the template of its own: the template is the caller's.
  TBytesStream stream;
  WriteChartToStream(&origin, stream, true, false);
  // Back to the start, or the read would begin where the write ended.
  stream.SetPosition(0);
  auto kept = std::make_unique<TChart>(nullptr);
  ReadChartFromStream(kept.get(), stream);
  ApplyAndKeep(dest, std::move(kept));
}

void TThemesList::ApplyAndKeep(TCustomChart& dest, std::unique_ptr<TCustomChart> originChart) {
  // The reference stays valid after the move below, because `dest` takes over the same object.
  TCustomChart& origin = *originChart;
  // 1. The palette.
  dest.SetColorPaletteIndex(origin.ColorPaletteIndex());
  dest.ColorPalette = origin.ColorPalette;
  // 2. The panel.
  CopyNamed(origin, dest, {"BackImage", "Gradient", "Border", "BevelInner", "BevelOuter", "BevelWidth", "Color"});
  // 3. The legend: its shape without its visibility, its symbol, its title's shape.
  CopyNamed(*origin.Legend(), *dest.Legend(), ShapeProperties(false, {"Symbol"}));
  CopyNamed(*origin.Legend()->Title(), *dest.Legend()->Title(), ShapeProperties(true, {"TextAlignment"}));
  // 4. Title and foot.
  const TNames titleProperties = ShapeProperties(true, {"AdjustFrame", "Alignment", "VertMargin"});
  CopyNamed(*origin.Title(), *dest.Title(), titleProperties);
  CopyNamed(*origin.Foot(), *dest.Foot(), titleProperties);
  // 5. The walls.
  const std::vector<TChartWall*> from = Walls(origin), to = Walls(dest);
  // Both lists hold the four walls in the same order, so each wall copies from its counterpart.
  for (size_t i = 0; i < to.size(); ++i)
    CopyNamed(*from[i], *to[i], ShapeProperties(true, {"AutoHide", "Dark3D", "EndPosition", "Size", "StartPosition"}));
  // 6. The axes, each from the template's axis at its place (the first beyond its count).
  dest.SetAxisBehind(origin.AxisBehind());
  const TNames axisProperties{"Ticks",        "TickInnerLength", "TickLength",    "TicksInner",     "Axis",
                              "Grid",         "GridCentered",    "LabelsAlign",   "LabelsAlternate", "LabelsAngle",
                              "LabelsFont",   "LabelsOnAxis",    "LabelsBehind",  "MinorGrid",      "MinorTickCount",
                              "MinorTickLength", "MinorTicks",   "ZPosition"};
  const TAxesView originAxes = origin.AxesList(), destAxes = dest.AxesList();
  for (int i = 0; i < destAxes.size(); ++i) {
    // When `dest` has more axes than the template, for example five against four, axis 4 copies
    // from template axis 0 instead of reading out of range.
    TChartAxis& source = *originAxes[i < originAxes.size() ? i : 0];
    CopyNamed(source, *destAxes[i], axisProperties);
    CopyNamed(*source.Title(), *destAxes[i]->Title(), ShapeProperties(true, {"Angle"}));
  }
  // 7. The view: 3D or flat, its options, its walls.
  CopyNamed(origin, dest, {"View3D", "View3DOptions", "View3DWalls"});
  // 8. The template stays with the chart, for series and tools added later. Series it
  // holds restyle the chart's; a template without any leaves their look (so that a theme
  // built on another keeps what the first gave them).
  dest.SetThemeChart(std::move(originChart));
  // originChart is empty after the move; from here on the template is reached only through
  // dest.ThemeChart().
  if (dest.ThemeChart()->SeriesCount() > 0)
    for (TChartSeries* s : dest.SeriesList()) dest.RestyleFromTheme(*s);
  // A model for each kind of series the chart shows, which the theme's own marks settings
  // reach too (TChartTheme::ForEachMarks): a series of that kind added later looks the same.
  for (TChartSeries* s : dest.SeriesList()) dest.ThemeModel(*s);
  // Last, every series wears the theme's palette: a numbered palette recolours the series
  // as it is set, a custom one does not, and a restyle keeps each series' colour.
  for (int i = 0; i < dest.SeriesCount(); ++i) dest.Series(i)->SetSeriesColor(dest.GetDefaultColor(i));
}

void TThemesList::Apply(TCustomChart& dest, const QString& fileName) {
  auto origin = std::make_unique<TChart>(nullptr);
  // Read into a parentless chart that `dest` then owns, as with a resource.
  ReadChartFromFile(origin.get(), fileName);
  ApplyAndKeep(dest, std::move(origin));
}

void TThemesList::ApplyFromResource(TCustomChart& dest, const QString& name) {
  InitChartThemeResources();
  // For example "PLOOPERATHEME" opens ":/plotwise/themes/PLOOPERATHEME.plo".
  QFile resource(QStringLiteral(":/plotwise/themes/%1.plo").arg(name));
  // A missing resource throws before anything in `dest` is touched.
  if (!resource.open(QIODevice::ReadOnly)) throw ChartException(Format(PloConst::PloMsgThemeNotFound, name));
  TBytesStream stream(resource.readAll());
  auto origin = std::make_unique<TChart>(nullptr);
  ReadChartFromStream(origin.get(), stream);
  ApplyAndKeep(dest, std::move(origin));
}

void TThemesList::ApplyColors(TCustomChart& chart, const TColorArray& scheme, int start) {
  // An empty scheme changes nothing; the guard also keeps the modulo in `take` away from zero.
  if (scheme.empty()) return;
  // A start outside 0..size-1 falls back to 0. With three colours and start 2: background
  // scheme[2], pens scheme[0], fonts scheme[1], back wall scheme[2], other walls scheme[0].
  size_t next = start >= 0 && size_t(start) < scheme.size() ? size_t(start) : 0;
  const auto take = [&] {
    const TColor c = scheme[next];
    next = (next + 1) % scheme.size();
    return c;
  };
  // 1. Backgrounds.
  const TColor back = take();
  chart.SetColor(back);
  // A visible gradient would cover the flat colour; HasGradient is checked first.
  if (chart.HasGradient()) chart.Gradient()->SetVisible(false);
  // Each shape gets the flat background with its gradient switched off, for the same reason as the
  // panel.
  const auto background = [back](TPloCustomShape& shape) {
    shape.SetColor(back);
    shape.Gradient()->SetVisible(false);
  };
  background(*chart.Legend());
  for (TChartTitle* title : Titles(chart)) background(*title);
  ForEachAxis(chart, [&](TChartAxis& axis) { background(*axis.Shape()); });
  for (TChartSeries* s : chart.SeriesList()) background(*s->Marks());
  for (TAnnotationTool* a : Annotations(chart)) background(*a->Shape());
  // 2. Pens.
  const TColor pen = take();
  chart.Border()->SetColor(pen);
  chart.Legend()->Frame()->SetColor(pen);
  for (TChartTitle* title : Titles(chart)) title->Frame()->SetColor(pen);
  for (TChartWall* wall : Walls(chart)) wall->Frame()->SetColor(pen);
  ForEachAxis(chart, [pen](TChartAxis& axis) {
    for (TPen* p : std::initializer_list<TPen*>{axis.Axis(), axis.Grid(), axis.MinorGrid(), axis.Ticks(),
                                                axis.MinorTicks(), axis.TicksInner(), axis.Title()->Frame()})
      p->SetColor(pen);
  });
  for (TChartSeries* s : chart.SeriesList()) {
    s->Pen()->SetColor(pen);
    s->Marks()->Frame()->SetColor(pen);
  }
  // Every tool, of any class, takes the pen colour.
  for (int i = 0; i < chart.Tools()->Count(); ++i) (*chart.Tools())[i]->Pen()->SetColor(pen);
  // 3. Fonts.
  const TColor font = take();
  ForEachFont(chart, [font](TPloFont& f) { f.SetColor(font); });
  // 4. Walls: the back one, then the others.
  const TColor backWall = take();
  const TColor otherWalls = take();
  for (TChartWall* wall : Walls(chart)) {
    // The back wall takes its own colour; the other three share the next one.
    wall->SetColor(wall == chart.BackWall() ? backWall : otherWalls);
    wall->Gradient()->SetVisible(false);
  }
}

void TThemesList::ApplyFont(TCustomChart& chart, const QString& name) {
  // Every font ForEachFont reaches, annotation fonts included.
  ForEachFont(chart, [&name](TPloFont& f) { f.SetName(name); });
}

void TThemesList::ApplyFontSizeDelta(TCustomChart& chart, double delta) {
  // The sum is clamped: a 0.15-point font with delta -0.1 would become 0.05 and is held at
  // MinFontPoints, 0.1.
  ForEachFont(chart, [delta](TPloFont& f) { f.SetSizeFloat(std::max(MinFontPoints, f.SizeFloat() + delta)); });
}

}  // namespace plo

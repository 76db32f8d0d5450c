#pragma once
// Themes: a finished look for a whole chart in one call. A theme copies sets of settings
// (panel, legend, titles, walls, axes, view, palette) from a template chart stored in the
// native chart format as a Qt resource (":/plotwise/themes/<NAME>.plo", text form), then
// adjusts the series' marks its own way. The copies go through the property tables,
// filtered by name (e.g. a shape's properties without Visible), never field by field.
//
// TThemesList holds the fifteen themes in gallery order and the operations of the theme
// editor (colour schemes, fonts, font sizes).
#include "chart/Chart.h"

#include <functional>
#include <memory>
#include <vector>

namespace plo {

class TSeriesMarks;

class TChartTheme {
public:
  explicit TChartTheme(TCustomChart& chart) : Chart(chart) {}
  virtual ~TChartTheme() = default;
  TChartTheme(const TChartTheme&) = delete;
  TChartTheme& operator=(const TChartTheme&) = delete;

  virtual void Apply() = 0;
  virtual QString Description() const = 0;

  TCustomChart& Chart;

protected:
  // What a theme sets after its template; nothing here.
  virtual void SetDefaultValues() {}
  // Applies the template chart stored as the resource `name`.
  void ApplyTemplate(const QString& name);
  // Calls `change` with the marks of every series of the chart and of its theme chart (the
  // models of series added later).
  void ForEachMarks(const std::function<void(TSeriesMarks&)>& change);
};

// The fifteen themes, each the template of its name and its own marks settings.
#define PLO_THEME(Class, Base)                                        \
  class Class : public Base {                                         \
  public:                                                             \
    using Base::Base;                                                 \
    void Apply() override;                                            \
    QString Description() const override;                             \
  };
PLO_THEME(TDefaultTheme, TChartTheme)
PLO_THEME(TExcelTheme, TChartTheme)
PLO_THEME(TClassicTheme, TChartTheme)
PLO_THEME(TBusinessTheme, TDefaultTheme)
PLO_THEME(TWebTheme, TDefaultTheme)
PLO_THEME(TWindowsXPTheme, TBusinessTheme)
PLO_THEME(TBlueSkyTheme, TChartTheme)
PLO_THEME(TFactsTheme, TChartTheme)
PLO_THEME(TFlatTheme, TChartTheme)
PLO_THEME(TOperaTheme, TChartTheme)
PLO_THEME(TBlackIsBackTheme, TChartTheme)
PLO_THEME(TGrayscaleTheme, TChartTheme)
PLO_THEME(TSpeedTheme, TChartTheme)
#undef PLO_THEME

class TLookoutTheme : public TChartTheme {
public:
  using TChartTheme::TChartTheme;
  void Apply() override;
  QString Description() const override;

protected:
  void SetDefaultValues() override;
};

class TAndrosTheme : public TChartTheme {
public:
  using TChartTheme::TChartTheme;
  void Apply() override;
  QString Description() const override;

protected:
  void SetDefaultValues() override;
};

class TThemesList {
public:
  struct TEntry {
    QString ClassName;  // e.g. "TOperaTheme"
    std::function<std::unique_ptr<TChartTheme>(TCustomChart&)> Create;
  };
  // The themes in gallery order.
  static const std::vector<TEntry>& Themes();
  // The theme whose class name or description is `name` (case-insensitive), applied;
  // false, changing nothing, when there is none.
  static bool ApplyTheme(TCustomChart& dest, const QString& name);

  // Copies the themed settings of `origin` into `dest` (see the unit's comment); `dest`
  // keeps a copy of `origin` as its theme chart.
  static void Apply(TCustomChart& dest, TCustomChart& origin);
  // The chart file read into a chart of its own, applied.
  static void Apply(TCustomChart& dest, const QString& fileName);
  // The template resource `name` (e.g. "PLOOPERATHEME"); raises when there is none.
  static void ApplyFromResource(TCustomChart& dest, const QString& name);

  // From `scheme`, from `start` (0 when outside), wrapping around: the background colour,
  // the pens' colour, the fonts' colour, the back wall's, the other walls'.
  static void ApplyColors(TCustomChart& chart, const TColorArray& scheme, int start);
  // The font name of the legend, the titles, every axis' labels and title, every series'
  // marks.
  static void ApplyFont(TCustomChart& chart, const QString& name);
  // Adds `delta` points to those fonts; never below MinFontPoints.
  static void ApplyFontSizeDelta(TCustomChart& chart, double delta);
  static constexpr double MinFontPoints = 0.1;

private:
  // Apply, with `origin` becoming the theme chart of `dest`.
  static void ApplyAndKeep(TCustomChart& dest, std::unique_ptr<TCustomChart> origin);
};

}  // namespace plo

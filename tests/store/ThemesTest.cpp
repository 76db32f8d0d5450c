// Themes on a two-series chart: each theme's template and marks settings arrive through
// the property tables (the values below are the ones each look is defined by), a theme found
// by name, colour schemes in order with wrap-around, and font sizes kept above the floor.
#include "store/ChartThemes.h"

#include "Initialize.h"
#include "chart/AnnotationTool.h"
#include "chart/CursorTool.h"
#include "chart/GridBandTool.h"
#include "chart/ChartLegend.h"
#include "chart/ChartTitle.h"
#include "chart/ChartWall.h"
#include "engine/ChartAxis.h"
#include "engine/SeriesMarks.h"
#include "series/BarSeries.h"
#include "series/FastLineSeries.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

namespace plo {
namespace {

// Packs a six-digit hex literal into a TColor by splitting its bytes: 0x123456 gives red 0x12,
// green 0x34 and blue 0x56. This lets the expectations below be written as hex values.
TColor Hex(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Fixture for most tests. One chart and two bar series share Owner as their owner. Each series
// holds the points 3 and 5 and is added in the order A then B, so A is series 0 and B is series 1
// when palette colours are handed out.
struct TTwoSeries {
  // Passed as owner to every component the fixture creates, and to the tools the tests add later.
  TComponent Owner{nullptr};
  TChart* Chart = nullptr;
  TBarSeries* A = nullptr;
  TBarSeries* B = nullptr;
  TTwoSeries() {
    // Runs in every fixture instance, before the first chart is constructed.
    PloEnsureInitialized();
    Chart = new TChart(&Owner);
    A = new TBarSeries(&Owner);
    B = new TBarSeries(&Owner);
    // Both series get the same two points, so a test can check that restyling leaves the point
    // count at 2.
    for (TBarSeries* s : {A, B}) {
      s->Add(3);
      s->Add(5);
      Chart->AddSeries(s);
    }
  }
  // Returns A's marks and then B's, so a check can loop over both series in one pass.
  std::vector<TSeriesMarks*> Marks() const { return {A->Marks(), B->Marks()}; }
};

// ASSERT_TRUE inside a helper returns only from the helper, so the calling test still runs its
// checks afterwards. The streamed class name shows which theme failed to apply.
void ApplyByClass(TCustomChart& chart, const QString& className) {
  ASSERT_TRUE(TThemesList::ApplyTheme(chart, className)) << className.toStdString();
}

// Themes() is checked against the expected gallery order by building each entry's theme on the
// chart and reading its Description. ApplyTheme also finds a theme by description. An unknown name
// is handled differently depending on the entry point.
TEST(Themes, FifteenInGalleryOrderEachFoundByClassOrDescription) {
  const QStringList expected{"Plotwise default", "Microsoft\u00AE Excel", "Classic", "Business", "Web",
                             "Windows", "Blues", "Facts", "Flat", "Opera", "BlackIsBack", "Gray scale",
                             "Speed", "Lookout", "Andros"};
  TTwoSeries f;
  QStringList descriptions;
  for (const TThemesList::TEntry& e : TThemesList::Themes()) descriptions << e.Create(*f.Chart)->Description();
  EXPECT_EQ(descriptions, expected);
  // The lower-case text still finds its theme, so description lookup ignores case. 13 is the
  // palette index that the same theme sets in EachThemeGivesItsLook.
  EXPECT_TRUE(TThemesList::ApplyTheme(*f.Chart, QStringLiteral("opera")));
  EXPECT_EQ(f.Chart->ColorPaletteIndex(), 13);
  // An unknown name makes ApplyTheme return false without throwing. ApplyFromResource, by
  // contrast, throws ChartException with the resource name in the message.
  EXPECT_FALSE(TThemesList::ApplyTheme(*f.Chart, QStringLiteral("No such look")));
  EXPECT_EQ(test::ErrorOf<ChartException>(
                [&] { TThemesList::ApplyFromResource(*f.Chart, QStringLiteral("PLONOTHEME")); }),
            QStringLiteral("Theme not found: PLONOTHEME"));
}

// Table-driven test. Each case names a theme class, and its check reads back a few settings that
// look is defined by. A fresh fixture per case keeps one theme's settings from leaking into the
// next.
TEST(Themes, EachThemeGivesItsLook) {
  struct TCase {
    const char* theme;
    std::function<void(TTwoSeries&)> check;
  };
  const TCase cases[] = {
      {"TDefaultTheme",
       [](TTwoSeries& f) {
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), 0);
         for (TSeriesMarks* m : f.Marks()) {
           EXPECT_FALSE(m->Transparent());
           EXPECT_EQ(m->Arrow()->Color(), clWhite);
           EXPECT_EQ(m->Font()->Name(), PloDefaultFontName());
         }
       }},
      {"TExcelTheme",
       [](TTwoSeries& f) {
         // Palette index -2 goes with a custom palette held in ColorPalette. The series are then
         // recoloured from it by position: A takes entry 0 and B takes entry 1.
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), -2);
         ASSERT_EQ(f.Chart->ColorPalette.size(), 22u);
         EXPECT_EQ(f.Chart->ColorPalette[0], Hex(0x9999FF));
         EXPECT_EQ(f.A->SeriesColor(), f.Chart->ColorPalette[0]) << "a custom palette recolours the series";
         EXPECT_EQ(f.B->SeriesColor(), f.Chart->ColorPalette[1]);
         EXPECT_EQ(f.Chart->Color(), clWhite);
         EXPECT_TRUE(f.Chart->Border()->Visible());
         EXPECT_EQ(f.Chart->BevelOuter(), bvNone);
       }},
      {"TClassicTheme",
       [](TTwoSeries& f) {
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), 5);
         EXPECT_EQ(f.Chart->Title()->Font()->Name(), QStringLiteral("Times New Roman"));
         EXPECT_EQ(f.Chart->BackWall()->Color(), clWhite);
         for (TSeriesMarks* m : f.Marks()) {
           EXPECT_TRUE(m->Transparent());
           EXPECT_EQ(m->Font()->Name(), QStringLiteral("Times New Roman"));
           EXPECT_EQ(m->Font()->Size(), 10);
           EXPECT_EQ(m->Arrow()->Color(), clBlack);
         }
       }},
      {"TBusinessTheme",
       [](TTwoSeries& f) {
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), 2);
         EXPECT_EQ(f.Chart->Border()->Color(), clNavy);
         EXPECT_EQ(f.Chart->Border()->Width(), 6);
         EXPECT_TRUE(f.Chart->Gradient()->Visible());
         for (TSeriesMarks* m : f.Marks()) {
           EXPECT_TRUE(m->Gradient()->Visible());
           EXPECT_EQ(m->Gradient()->StartColor(), clSilver);
         }
       }},
      {"TWebTheme",
       [](TTwoSeries& f) {
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), 6);
         EXPECT_EQ(f.Chart->Color(), Hex(0xC4C4C4));
         for (TSeriesMarks* m : f.Marks()) EXPECT_EQ(m->Font()->Name(), QStringLiteral("Lucida Console"));
       }},
      {"TWindowsXPTheme",
       [](TTwoSeries& f) {
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), 9);
         EXPECT_EQ(f.Chart->Border()->Color(), Hex(0x297ADF));
         EXPECT_EQ(f.Chart->Gradient()->Direction(), gdDiagonalDown);
         for (TSeriesMarks* m : f.Marks()) EXPECT_TRUE(m->Gradient()->Visible()) << "the business theme's marks";
       }},
      {"TBlueSkyTheme",
       [](TTwoSeries& f) {
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), 3);
         EXPECT_EQ(f.Chart->BackWall()->Color(), Hex(0xFCECCF));
         EXPECT_EQ(f.Chart->BevelInner(), bvLowered);
         EXPECT_EQ(f.Chart->Gradient()->MidColor(), Hex(0x80FFFF));
       }},
      {"TFactsTheme",
       [](TTwoSeries& f) {
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), 9);
         EXPECT_FALSE(f.Chart->Legend()->Frame()->Visible());
         EXPECT_EQ(f.Chart->BottomAxis()->Axis()->Color(), Hex(0x404040));
         EXPECT_FALSE(f.Chart->BottomAxis()->Grid()->Visible());
         for (TSeriesMarks* m : f.Marks()) {
           EXPECT_EQ(m->Frame()->Color(), Hex(0x808080));
           EXPECT_EQ(m->Shadow()->HorizSize(), 2);
           EXPECT_EQ(m->Shadow()->Color(), Hex(0xCCCCCC));
         }
       }},
      {"TFlatTheme",
       [](TTwoSeries& f) {
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), 19);
         EXPECT_EQ(f.Chart->Legend()->Font()->Name(), QStringLiteral("Roboto Th"));
         EXPECT_FALSE(f.Chart->Legend()->Shadow()->Visible());
       }},
      {"TOperaTheme",
       [](TTwoSeries& f) {
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), 13);
         EXPECT_EQ(f.Chart->Gradient()->StartColor(), Hex(0xEAEAEA));
         EXPECT_EQ(f.Chart->Foot()->Font()->Color(), clBlue);
         EXPECT_EQ(f.Chart->LeftAxis()->Grid()->Color(), Hex(0xA9A9A9));
         EXPECT_EQ(f.Chart->LeftWall()->Color(), Hex(0xFFFFE0));
         EXPECT_EQ(f.Chart->LeftAxis()->LabelsFont()->Name(), QStringLiteral("Verdana"));
         for (TSeriesMarks* m : f.Marks()) EXPECT_EQ(m->Font()->Name(), QStringLiteral("Verdana"));
       }},
      {"TBlackIsBackTheme",
       [](TTwoSeries& f) {
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), 16);
         EXPECT_EQ(f.Chart->Gradient()->StartColor(), Hex(0x464646));
         for (TSeriesMarks* m : f.Marks()) {
           EXPECT_TRUE(m->Transparent());
           EXPECT_EQ(m->Font()->Color(), clWhite);
         }
       }},
      {"TGrayscaleTheme",
       [](TTwoSeries& f) {
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), -2);
         // The ASSERT stops this case before the index 14 read below if the palette is shorter.
         ASSERT_EQ(f.Chart->ColorPalette.size(), 15u);
         EXPECT_EQ(f.Chart->ColorPalette[14], Hex(0x101010));
         EXPECT_EQ(f.A->SeriesColor(), Hex(0xF0F0F0));
         EXPECT_EQ(f.B->SeriesColor(), Hex(0xE0E0E0));
         for (TSeriesMarks* m : f.Marks()) EXPECT_EQ(m->Font()->Color(), clBlack);
       }},
      {"TSpeedTheme",
       [](TTwoSeries& f) {
         // Index 0 here shows the theme keeps the default palette. What sets this look apart is
         // the flat view, fast axis calculation and hidden marks.
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), 0);
         EXPECT_FALSE(f.Chart->View3D()) << "the template's flat view";
         EXPECT_TRUE(f.Chart->Axes().FastCalc());
         for (TSeriesMarks* m : f.Marks()) EXPECT_FALSE(m->Visible());
       }},
      {"TLookoutTheme",
       [](TTwoSeries& f) {
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), 20);
         EXPECT_FALSE(f.Chart->View3D());
         EXPECT_EQ(f.A->Marks()->Brush()->Color(), f.A->SeriesColor());
         EXPECT_EQ(f.A->Marks()->ArrowLength(), 8);
         EXPECT_FALSE(f.A->Marks()->Shadow()->Visible());
       }},
      {"TAndrosTheme",
       [](TTwoSeries& f) {
         EXPECT_EQ(f.Chart->ColorPaletteIndex(), 21);
         EXPECT_EQ(f.Chart->Color(), Hex(0x1D386D));
         EXPECT_FALSE(f.Chart->View3D());
         for (TSeriesMarks* m : f.Marks()) {
           EXPECT_FALSE(m->Arrow()->Visible());
           EXPECT_EQ(m->Font()->Name(), QStringLiteral("Verdana"));
         }
       }},
  };
  // SCOPED_TRACE tags any failure with the theme class, since the checks themselves never name it.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.theme);
    TTwoSeries f;
    ApplyByClass(*f.Chart, QString::fromLatin1(c.theme));
    c.check(f);
  }
}

// Apply copies a template chart's settings onto a chart. The legend's colour is copied, but its
// visibility is not. The title's visibility, on the other hand, is copied.
TEST(Themes, ALegendsVisibilityIsNotTakenFromTheTemplateButATitlesIs) {
  TTwoSeries dest;
  // The template has no owner and lives on the stack only for this test.
  TChart origin(nullptr);
  origin.Legend()->SetVisible(false);
  origin.Legend()->SetColor(clRed);
  origin.Title()->SetVisible(false);
  TThemesList::Apply(*dest.Chart, origin);
  EXPECT_TRUE(dest.Chart->Legend()->Visible());
  EXPECT_EQ(dest.Chart->Legend()->Color(), clRed);
  EXPECT_FALSE(dest.Chart->Title()->Visible());
}

// ApplyColors walks the scheme from start, one step per role: background, then pens, then fonts.
// The back wall takes the background colour, and the other walls take the pen colour. With start 2
// in a three-colour scheme, the background is scheme[2] (blue), pens wrap to scheme[0] (red) and
// fonts get scheme[1] (green). A start of 7 lies outside the scheme and restarts at the first
// entry; taking 7 mod 3 = 1 would have given a green background instead.
TEST(Themes, ColorSchemesAreTakenInOrderFromTheStartAndWrapAround) {
  const TColorArray scheme{clRed, clGreen, clBlue};
  struct TCase {
    const char* name;
    int start;
    TColor back, pens, fonts, backWall, otherWalls;
  };
  const TCase cases[] = {
      {"from the first", 0, clRed, clGreen, clBlue, clRed, clGreen},
      {"from the last, wrapping", 2, clBlue, clRed, clGreen, clBlue, clRed},
      {"outside: from the first", 7, clRed, clGreen, clBlue, clRed, clGreen},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTwoSeries f;
    // An annotation tool is added so the test shows the scheme reaching tools, not just the
    // chart's own parts.
    auto* note = new TAnnotationTool(&f.Owner);
    f.Chart->Tools()->Add(note);
    TThemesList::ApplyColors(*f.Chart, scheme, c.start);
    EXPECT_EQ(f.Chart->Color(), c.back);
    EXPECT_EQ(note->Shape()->Color(), c.back);
    EXPECT_EQ(note->Shape()->Font()->Color(), c.fonts);
    EXPECT_EQ(note->Pen()->Color(), c.pens);
    EXPECT_EQ(f.Chart->Legend()->Color(), c.back);
    EXPECT_EQ(f.A->Marks()->Color(), c.back);
    EXPECT_EQ(f.Chart->LeftAxis()->Grid()->Color(), c.pens);
    EXPECT_EQ(f.B->Pen()->Color(), c.pens);
    EXPECT_EQ(f.Chart->Title()->Font()->Color(), c.fonts);
    EXPECT_EQ(f.Chart->BottomAxis()->LabelsFont()->Color(), c.fonts);
    EXPECT_EQ(f.Chart->BackWall()->Color(), c.backWall);
    EXPECT_EQ(f.Chart->LeftWall()->Color(), c.otherWalls);
    EXPECT_EQ(f.Chart->BottomWall()->Color(), c.otherWalls);
  }
  TTwoSeries untouched;
  const TColor before = untouched.Chart->Color();
  // With an empty scheme, the chart's background is compared before and after as the sign that
  // nothing was touched.
  TThemesList::ApplyColors(*untouched.Chart, {}, 0);
  EXPECT_EQ(untouched.Chart->Color(), before) << "an empty scheme changes nothing";
}

// ApplyFont sets the name on every text the chart holds, including tools, axis titles, the
// sub-foot and series marks. ApplyFontSizeDelta adds the delta to each font size and clamps the
// result at MinFontPoints.
TEST(Themes, FontNamesAndSizesReachEveryTextAndSizesStayAboveTheFloor) {
  TTwoSeries f;
  auto* note = new TAnnotationTool(&f.Owner);
  f.Chart->Tools()->Add(note);
  TThemesList::ApplyFont(*f.Chart, QStringLiteral("Verdana"));
  EXPECT_EQ(note->Shape()->Font()->Name(), QStringLiteral("Verdana"));
  EXPECT_EQ(f.Chart->Legend()->Font()->Name(), QStringLiteral("Verdana"));
  EXPECT_EQ(f.Chart->SubFoot()->Font()->Name(), QStringLiteral("Verdana"));
  EXPECT_EQ(f.Chart->RightAxis()->Title()->Font()->Name(), QStringLiteral("Verdana"));
  EXPECT_EQ(f.B->Marks()->Font()->Name(), QStringLiteral("Verdana"));
  // The size is read before the delta so the expectation is relative and does not depend on the
  // default labels size.
  const double labels = f.Chart->LeftAxis()->LabelsFont()->SizeFloat();
  TThemesList::ApplyFontSizeDelta(*f.Chart, 2.5);
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis()->LabelsFont()->SizeFloat(), labels + 2.5);
  // A delta of -1000 would push every size below zero, so each font lands exactly on
  // MinFontPoints: axis labels, marks, title and tools alike.
  TThemesList::ApplyFontSizeDelta(*f.Chart, -1000);
  EXPECT_DOUBLE_EQ(f.Chart->LeftAxis()->LabelsFont()->SizeFloat(), TThemesList::MinFontPoints);
  EXPECT_DOUBLE_EQ(f.A->Marks()->Font()->SizeFloat(), TThemesList::MinFontPoints);
  EXPECT_DOUBLE_EQ(f.Chart->Title()->Font()->SizeFloat(), TThemesList::MinFontPoints);
  EXPECT_DOUBLE_EQ(note->Shape()->Font()->SizeFloat(), TThemesList::MinFontPoints);
}

// The Facts theme hides pens only on series drawn by their fill. It also stripes the value axis
// with a single grid band tool.
TEST(Themes, FactsStripesTheValueAxisOnceAndHidesOnlyThePensASeriesCanDoWithout) {
  TTwoSeries f;
  auto* line = new TFastLineSeries(&f.Owner);
  line->Add(4);
  f.Chart->AddSeries(line);
  // Applying the theme twice shows that the second pass finds the existing band by its tag instead
  // of adding another.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first application" : "applied again");
    ApplyByClass(*f.Chart, QStringLiteral("TFactsTheme"));
    EXPECT_FALSE(f.A->Pen()->Visible()) << "a bar is its fill";
    EXPECT_FALSE(f.B->Pen()->Visible());
    EXPECT_TRUE(line->Pen()->Visible()) << "a line is its pen";
    std::vector<TGridBandTool*> bands;
    // Walks the tools by index, and dynamic_cast keeps only the grid bands.
    for (int i = 0; i < f.Chart->Tools()->Count(); ++i)
      if (auto* b = dynamic_cast<TGridBandTool*>((*f.Chart->Tools())[i])) bands.push_back(b);
    ASSERT_EQ(bands.size(), 1u) << "found again by its tag, not added twice";
    EXPECT_EQ(bands[0]->Tag(), 10061943);
    EXPECT_EQ(bands[0]->Name(), QStringLiteral("GridBandTool"));
    // A keeps the default vertical axis, so the band lands on the left axis.
    EXPECT_EQ(bands[0]->Axis(), f.Chart->LeftAxis()) << "the first series' vertical axis";
    EXPECT_EQ(bands[0]->Band1()->Color(), Hex(0xE9E9E9));
    EXPECT_EQ(bands[0]->Band2()->Color(), clWhite);
  }
}

// Apply keeps the chart's own copy of the template in ThemeChart. Series and tools joining later
// are restyled from that copy. Existing series take brush style and pen width but keep their
// palette colour, points and vertical axis.
TEST(Themes, TheChartKeepsTheTemplateAndSeriesAndToolsJoiningLaterTakeItsLook) {
  TTwoSeries dest;
  // B is moved to the right axis before the theme is applied, to show that restyling does not move
  // it back.
  dest.B->SetVertAxis(aRightAxis);
  auto origin = std::make_unique<TChart>(nullptr);
  // The model series belongs to the template chart and is what existing and later bar series are
  // styled from.
  auto* model = new TBarSeries(origin.get());
  origin->AddSeries(model);
  model->Brush()->SetStyle(bsDiagCross);
  model->Pen()->SetWidth(3);
  auto* cursorModel = new TCursorTool(origin.get());
  cursorModel->Pen()->SetColor(clRed);
  origin->Tools()->Add(cursorModel);

  TThemesList::Apply(*dest.Chart, *origin);
  // Existing series restyled; their own colour (the palette's), axes and points stay.
  ASSERT_NE(dest.Chart->ThemeChart(), nullptr);
  EXPECT_NE(dest.Chart->ThemeChart(), origin.get()) << "a copy of its own";
  for (TBarSeries* s : {dest.A, dest.B}) {
    EXPECT_EQ(s->Brush()->Style(), bsDiagCross);
    EXPECT_EQ(s->Pen()->Width(), 3);
    EXPECT_EQ(s->Count(), 2);
  }
  EXPECT_EQ(dest.A->SeriesColor(), dest.Chart->GetDefaultColor(0));
  EXPECT_EQ(dest.B->SeriesColor(), dest.Chart->GetDefaultColor(1));
  EXPECT_EQ(dest.B->VertAxis(), aRightAxis);

  // The caller's template may change or go: the chart's copy stays.
  model->Brush()->SetStyle(bsSolid);
  origin.reset();
  auto* later = new TBarSeries(&dest.Owner);
  dest.Chart->AddSeries(later);
  EXPECT_EQ(later->Brush()->Style(), bsDiagCross);
  EXPECT_EQ(later->Pen()->Width(), 3);
  // The later series takes the next palette colour rather than copying one from the template.
  EXPECT_NE(later->SeriesColor(), dest.A->SeriesColor()) << "a colour of its own";

  // A tool of a class the theme has takes its settings, but not its series; one the
  // theme has none of keeps its own.
  auto* cursor = new TCursorTool(&dest.Owner);
  // The series is set before the tool joins, to show that taking the template cursor's settings
  // leaves the tool's own series in place.
  cursor->SetSeries(dest.A);
  dest.Chart->Tools()->Add(cursor);
  EXPECT_EQ(cursor->Pen()->Color(), clRed);
  EXPECT_EQ(cursor->Series(), dest.A);
  // The template has no annotation tool, so this one keeps the lime pen it was given.
  auto* note = new TAnnotationTool(&dest.Owner);
  note->Pen()->SetColor(clLime);
  dest.Chart->Tools()->Add(note);
  EXPECT_EQ(note->Pen()->Color(), clLime);

  // Another theme replaces the kept template; its own marks settings reach a series of a
  // kind the chart shows, added later.
  ApplyByClass(*dest.Chart, QStringLiteral("TOperaTheme"));
  auto* after = new TBarSeries(&dest.Owner);
  dest.Chart->AddSeries(after);
  EXPECT_EQ(after->Marks()->Font()->Name(), QStringLiteral("Verdana"));
}

TEST(Themes, AThemeBuiltOnAnotherKeepsTheMarksTheFirstGave) {
  // Windows is Business (Default, then its template, then gradient marks) and then its own
  // template, which holds no series: the marks keep their gradient.
  TTwoSeries f;
  ApplyByClass(*f.Chart, QStringLiteral("TWindowsXPTheme"));
  for (TSeriesMarks* m : f.Marks()) {
    EXPECT_TRUE(m->Gradient()->Visible());
    EXPECT_EQ(m->Gradient()->StartColor(), Hex(0xC0C0C0));
  }
}

}  // namespace
}  // namespace plo

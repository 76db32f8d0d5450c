// The export dialog's window driven through Qt's own input on the offscreen platform:
// the format list and the Options page, the size boxes and the aspect ratio, the bitmap
// options and their preview, the tabs a plain panel has, and saving through an injected
// file dialog answer.
#include "export/ExportWindow.h"

#include "Initialize.h"
#include "chart/Chart.h"
#include "export/ExportOptions.h"
#include "filters/ColorFilters.h"
#include "filters/FilterEditor.h"
#include "filters/Filters.h"
#include "filters/ImageFiltered.h"
#include "platform/ComCtrls.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"
#include "series/BarSeries.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTest>
#include <QTimer>

namespace plo {
namespace {

// Dialog provider that the fixture installs for every test. A colour request is always cancelled.
// A save-file request gets back whatever Answer holds, so a test sets Answer before clicking Save;
// if Answer is left empty, the window receives nullopt, as if the user cancelled.
class TAnsweringDialogs : public TDialogProvider {
public:
  std::optional<TColor> ChooseColor(TColor, bool, std::vector<TColor>&) override { return std::nullopt; }
  std::optional<TSaveFileAnswer> SaveFileName(const TSaveFileRequest&) override { return Answer; }
  std::optional<TSaveFileAnswer> Answer;
};

// Desktop services that report no mail client and open no file, so nothing the window triggers
// reaches the real desktop.
class TNoDesktop : public TDesktopServices {
public:
  bool MailAvailable() override { return false; }
  int SendMail(const QString&, const QString&, const QString&) override { return 2; }
  bool OpenFile(const QString&) override { return false; }
};

// The chart is 400 x 250, so keeping the aspect ratio ties the sides at 8:5. For example, a width
// of 800 gives a height of 500, and a height of 100 gives a width of 160.
class ExportWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    PloEnsureInitialized();
    ASSERT_TRUE(Dir.isValid());
    // Clears the size that an earlier Escape may have stored, so each window opens at the chart's
    // own 400 x 250, as the size tests assert.
    TRegistrySettings(PloEditorKey).DeleteValue(QStringLiteral("ExportWidth"));
    TRegistrySettings(PloEditorKey).DeleteValue(QStringLiteral("ExportHeight"));
    Chart.SetCanvasName(QStringLiteral("TPloCanvas3D"));
    Chart.SetBounds(0, 0, 400, 250);
    Chart.SetView3D(false);
    auto* bars = new TBarSeries(&Owner);
    bars->SetTitle(QStringLiteral("Sales"));
    Chart.AddSeries(bars);
    for (double v : {30.0, 80.0, 55.0}) bars->Add(v);
    // Installed globally so the window's dialogs and desktop calls reach these fakes; TearDown
    // removes them.
    SetDialogProvider(&Dialogs);
    SetDesktopServices(&Desktop);
  }
  void TearDown() override {
    // The window goes first, while the fakes are still installed; then the globals are cleared so
    // no later test reaches this fixture's destroyed members.
    Window.reset();
    SetDialogProvider(nullptr);
    SetDesktopServices(nullptr);
  }

  TPloExportWindow& Open(TCustomPloPanel& panel) {
    // Replaces any earlier window: resetting the unique_ptr destroys it, so a reference that an
    // earlier Open returned must not be used afterwards.
    Window = std::make_unique<TPloExportWindow>(nullptr, panel);
    Window->Show();
    // The window is made active so that key clicks reach its focused control, and events are
    // processed so its first layout and handlers have run.
    QApplication::setActiveWindow(Window->Handle());
    QApplication::processEvents();
    return *Window;
  }
  static void Click(TWinControl& control) {
    QWidget* w = control.Handle();
    // Clicks at most 8 pixels from the left edge, at mid-height; a control narrower than 16 pixels
    // is clicked at its middle.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(std::min(8, w->width() / 2), w->height() / 2));
    QApplication::processEvents();
  }
  // The user picks item `index` of a closed list with the keyboard.
  static void Pick(TComboBox& list, int index) {
    list.SetFocus();
    // Home then Down keys move the selection one item at a time, firing the list's change handler
    // as a user's keys would; index 0 needs only Home.
    QTest::keyClick(list.Handle(), Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(list.Handle(), Qt::Key_Down);
    QApplication::processEvents();
  }
  // The user replaces an edit box's text by typing.
  static void Type(TEdit& edit, const QString& text) {
    edit.SetFocus();
    // Ctrl+A selects the whole text so the typed characters replace it. keyClicks sends them one
    // by one, so the box passes through every prefix of the text.
    QTest::keyClick(edit.Handle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit.Handle(), text);
    QApplication::processEvents();
  }

  QTemporaryDir Dir;
  TComponent Owner{nullptr};
  TChart Chart{&Owner};
  TAnsweringDialogs Dialogs;
  TNoDesktop Desktop;
  std::unique_ptr<TPloExportWindow> Window;
};

// Each format is found by its display name rather than by position, so the test does not depend on
// the order of the format list.
TEST_F(ExportWindowTest, PickingAFormatShowsItsOptionsOrTheSizePage) {
  TPloExportWindow& w = Open(Chart);
  const struct {
    const char* Format;
    const char* OptionsClass;  // null: the format has no options of its own
  } cases[] = {
      {"as PNG", nullptr},        {"as Bitmap", "TBMPOptions"}, {"as SVG", nullptr},
      {"as JPEG", "TJPEGOptions"}, {"as PDF", nullptr},         {"as Metafile", "TEMFOptions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format);
    const int index = int(w.Dialog().FormatNames().indexOf(QLatin1String(c.Format)));
    ASSERT_GE(index, 0);
    Pick(*w.FormatList, index);
    EXPECT_EQ(w.Dialog().FormatIndex(), index);
    EXPECT_EQ(w.OptionsPage->TabVisible(), c.OptionsClass != nullptr);
    if (c.OptionsClass) {
      EXPECT_EQ(w.PicturePages->ActivePage(), w.OptionsPage);
      ASSERT_EQ(w.OptionsPage->ControlCount(), 1);
      EXPECT_EQ(w.OptionsPage->Controls(0)->ClassName(), QLatin1String(c.OptionsClass));
      // The control on the Options page is the very object that the selected format returns as its
      // options.
      EXPECT_EQ(w.OptionsPage->Controls(0), w.Dialog().SelectedFormat().Options());
      EXPECT_TRUE(w.OptionsPage->Controls(0)->Showing());
    } else {
      EXPECT_EQ(w.PicturePages->ActivePage(), w.SizePage);
      EXPECT_EQ(w.OptionsPage->ControlCount(), 0);
    }
  }
}

TEST_F(ExportWindowTest, TypingASideRecomputesTheOtherWithTheAspectRatio) {
  const struct {
    const char* Name;
    bool Keep;
    bool TypeWidth;
    const char* Typed;
    QSize Expected;
  } cases[] = {
      {"width kept", true, true, "800", {800, 500}},
      {"height kept", true, false, "100", {160, 100}},
      {"width alone", false, true, "640", {640, 250}},
      {"out of range waits", true, true, "3001", {300, 188}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPloExportWindow& w = Open(Chart);
    ASSERT_EQ(w.WidthEdit->Text(), QStringLiteral("400"));
    ASSERT_EQ(w.HeightEdit->Text(), QStringLiteral("250"));
    w.PicturePages->SetActivePage(w.SizePage);
    // Keep aspect ratio starts checked, as the next line asserts; one click turns it off.
    if (!c.Keep) Click(*w.KeepAspectRatio);
    EXPECT_EQ(w.Dialog().KeepAspectRatio(), c.Keep);
    // Typing "3001" passes through "300" on the way. At 300 the height becomes 300 x 250 / 400 =
    // 187.5, shown as 188. The final 3001 is out of range, so the dialog keeps 300 x 188 while the
    // box still shows 3001.
    Type(c.TypeWidth ? *w.WidthEdit : *w.HeightEdit, QLatin1String(c.Typed));
    EXPECT_EQ(QSize(w.Dialog().PictureWidth(), w.Dialog().PictureHeight()), c.Expected);
    // The other box shows the dialog's value; the typed one keeps what was typed.
    TEdit& other = c.TypeWidth ? *w.HeightEdit : *w.WidthEdit;
    EXPECT_EQ(other.Text(), QString::number(c.TypeWidth ? c.Expected.height() : c.Expected.width()));
    EXPECT_EQ((c.TypeWidth ? w.WidthEdit : w.HeightEdit)->Text(), QLatin1String(c.Typed));
  }
}

// Whether every pixel of the picture is black or white.
bool BlackAndWhite(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // The mask drops the alpha byte so only the colour is compared. An image with no pixels
      // counts as black and white.
      const QRgb p = image.pixel(x, y) & 0xFFFFFF;
      if (p != 0 && p != 0xFFFFFF) return false;
    }
  return true;
}

TEST_F(ExportWindowTest, MonochromeDisablesTheColourListAndRedrawsThePreview) {
  TPloExportWindow& w = Open(Chart);
  Pick(*w.FormatList, int(w.Dialog().FormatNames().indexOf(QStringLiteral("as Bitmap"))));
  auto* options = dynamic_cast<TBMPOptions*>(w.Dialog().SelectedFormat().Options());
  ASSERT_NE(options, nullptr);
  auto& format = dynamic_cast<TBMPExportFormat&>(w.Dialog().SelectedFormat());
  // The colour list holds exactly one item per bitmap colour choice.
  EXPECT_EQ(options->Colors()->Items()->Count(), BitmapColorChoices().size());
  EXPECT_EQ(options->Colors()->Text(), QStringLiteral("Default"));
  const auto preview = [&] { return options->Preview()->Picture()->Bitmap()->Image(); };
  ASSERT_FALSE(preview().isNull());
  EXPECT_FALSE(BlackAndWhite(preview()));
  // The file size follows the bits per pixel.
  const auto fileSize = [&] { return QStringLiteral("%1 bytes").arg(w.Dialog().PictureFileSize()); };
  // The caption is the dialog's file size written as "N bytes". It must change with monochrome,
  // because fewer bits per pixel make a smaller file.
  const QString colourSize = w.PictureFileSize->Caption();
  EXPECT_EQ(colourSize, fileSize());

  Click(*options->Monochrome());
  EXPECT_TRUE(format.Monochrome());
  EXPECT_FALSE(options->Colors()->Enabled());
  EXPECT_TRUE(BlackAndWhite(preview()));
  EXPECT_EQ(w.PictureFileSize->Caption(), fileSize());
  EXPECT_NE(w.PictureFileSize->Caption(), colourSize);

  Click(*options->Monochrome());
  EXPECT_FALSE(format.Monochrome());
  EXPECT_TRUE(options->Colors()->Enabled());
  // The third colour choice is expected to select 4 bits per pixel.
  Pick(*options->Colors(), 2);
  EXPECT_EQ(format.PixelFormat(), pf4bit);
  Type(*options->DPI(), QStringLiteral("300"));
  EXPECT_EQ(format.DPI(), 300);
}

TEST_F(ExportWindowTest, TheDataTabIsAChartsOnly) {
  TCustomPloPanel plain(&Owner);
  plain.SetBounds(0, 0, 200, 100);
  {
    TPloExportWindow& w = Open(plain);
    EXPECT_FALSE(w.DataTab->TabVisible());
    EXPECT_FALSE(w.IncludeSeriesData->Visible());
    EXPECT_TRUE(w.NativeTab->TabVisible());
  }
  TPloExportWindow& w = Open(Chart);
  EXPECT_TRUE(w.DataTab->TabVisible());
  EXPECT_TRUE(w.IncludeSeriesData->Visible());
  // Two entries in the series list: "(all)", which is selected, and the one bar series.
  EXPECT_EQ(w.SeriesList->Items()->Count(), 2);
  EXPECT_EQ(w.SeriesList->Text(), QStringLiteral("(all)"));
}

TEST_F(ExportWindowTest, SaveWritesTheFileAtTheBoxesSize) {
  TPloExportWindow& w = Open(Chart);
  Pick(*w.FormatList, int(w.Dialog().FormatNames().indexOf(QStringLiteral("as PNG"))));
  // With the ratio kept, a width of 200 gives a height of 200 x 250 / 400 = 125, which is the
  // saved PNG's size.
  Type(*w.WidthEdit, QStringLiteral("200"));
  const QString path = Dir.filePath(QStringLiteral("chart.png"));
  Dialogs.Answer = TSaveFileAnswer{path, 1};
  Click(*w.SaveButton);
  const QImage saved(path, "PNG");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), QSize(200, 125));
  // Checks that the save raised no exception the application recorded.
  EXPECT_TRUE(Application->ExceptionMessages().isEmpty());
}

TEST_F(ExportWindowTest, TheFilterChainEditorAddsRemovesAndReorders) {
  TFilterItems chain;
  TFilterChainEditor editor(nullptr, chain);
  editor.Show();
  QApplication::processEvents();
  const auto classOf = [&](int i) { return chain.Item(i)->ClassName(); };
  const auto filterClass = [](int i) { return FilterClasses()[size_t(i)]->Name(); };
  ASSERT_GE(FilterClasses().size(), 3u);
  EXPECT_EQ(editor.NewFilter->Items()->Count(), int(FilterClasses().size()));
  EXPECT_FALSE(editor.RemoveButton->Enabled());

  // Filters are added in pick order, so the chain holds choice 1 and then choice 2.
  Pick(*editor.NewFilter, 1);
  Click(*editor.AddButton);
  Pick(*editor.NewFilter, 2);
  Click(*editor.AddButton);
  ASSERT_EQ(chain.Count(), 2);
  EXPECT_EQ(classOf(0), filterClass(1));
  EXPECT_EQ(classOf(1), filterClass(2));
  // The new filter is the one selected: the last one moves up, not down.
  EXPECT_EQ(editor.Chain->ItemIndex(), 1);
  EXPECT_FALSE(editor.DownButton->Enabled());
  // Moving the last filter up swaps the two and keeps it selected at index 0. Remove then takes
  // that filter away, leaving choice 1.
  Click(*editor.UpButton);
  EXPECT_EQ(classOf(0), filterClass(2));
  EXPECT_EQ(editor.Chain->ItemIndex(), 0);
  EXPECT_EQ(editor.Chain->Text(), chain.Item(0)->Description());
  EXPECT_FALSE(editor.UpButton->Enabled());
  Click(*editor.RemoveButton);
  ASSERT_EQ(chain.Count(), 1);
  EXPECT_EQ(classOf(0), filterClass(1));
  EXPECT_TRUE(editor.ChainChanged());
}

// The selected filter's settings show below the chain: changing one changes that filter and
// counts as a change of the chain, and Close stays below whatever is shown.
TEST_F(ExportWindowTest, TheFilterChainEditorEditsTheSelectedFiltersSettings) {
  TFilterItems chain;
  auto* blur = dynamic_cast<TBlurFilter*>(chain.Add(TBlurFilter::StaticClass()));
  chain.Add(TGrayScaleFilter::StaticClass());
  ASSERT_NE(blur, nullptr);
  TFilterChainEditor editor(nullptr, chain);
  editor.Show();
  QApplication::processEvents();
  // The editor opens with the last filter selected and shows that filter's settings.
  EXPECT_EQ(editor.Settings->Filter(), chain.Item(1)) << "the selected filter is the last one";
  const auto closeBelowSettings = [&] {
    EXPECT_GE(editor.CloseButton->Top(), editor.Settings->Top() + editor.Settings->Height());
    EXPECT_LE(editor.CloseButton->Top() + editor.CloseButton->Height(), editor.ClientHeight());
  };
  closeBelowSettings();

  Pick(*editor.Chain, 0);
  ASSERT_EQ(editor.Settings->Filter(), blur);
  closeBelowSettings();
  EXPECT_FALSE(editor.ChainChanged()) << "showing a filter changes nothing";
  auto* amount = dynamic_cast<TTrackBar*>(editor.Settings->EditorControl(QStringLiteral("Amount")));
  ASSERT_NE(amount, nullptr);
  amount->SetFocus();
  // One Right-key step on the Amount track bar sets the blur's amount to 2 and marks the chain as
  // changed.
  QTest::keyClick(amount->Handle(), Qt::Key_Right);
  EXPECT_EQ(blur->Amount(), 2);
  EXPECT_TRUE(editor.ChainChanged());

  // Two removals empty the chain; the settings panel then has no filter and hides, and Close must
  // still fit inside the window.
  Click(*editor.RemoveButton);
  Click(*editor.RemoveButton);
  ASSERT_EQ(chain.Count(), 0);
  EXPECT_EQ(editor.Settings->Filter(), nullptr);
  EXPECT_FALSE(editor.Settings->Visible());
  EXPECT_LE(editor.CloseButton->Top() + editor.CloseButton->Height(), editor.ClientHeight());
}

// The user clicks the tab of `page`.
void ClickTab(TPageControl& pages, TTabSheet& page) {
  // The tab is found by matching its text to the page's caption; if several tabs match, the last
  // one wins. Clicking the tab's centre runs the page control's change as a user's click would.
  auto* bar = pages.Handle()->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  int tab = -1;
  for (int i = 0; i < bar->count(); ++i)
    if (bar->tabText(i) == page.Caption()) tab = i;
  ASSERT_GE(tab, 0);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
  QApplication::processEvents();
}

// Runs `open` (which shows a modal text viewer) and returns the viewer's text, closing it
// with Escape.
QString ViewerText(const std::function<void()>& open) {
  QString text;
  // Queued before open() runs. The modal loop that open() enters processes this timer, and the
  // lambda takes the last modal form and the last memo on it. Escape then ends the loop so that
  // open() returns. With no modal form, the text stays empty.
  QTimer::singleShot(0, [&] {
    TCustomForm* viewer = nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (Screen->Forms(i)->Modal()) viewer = Screen->Forms(i);
    if (!viewer) return;
    for (int i = 0; i < viewer->ControlCount(); ++i)
      if (auto* memo = dynamic_cast<TMemo*>(viewer->Controls(i))) text = memo->Text();
    QTest::keyClick(viewer->Handle(), Qt::Key_Escape);
  });
  open();
  return text;
}

TEST_F(ExportWindowTest, TheNativeTabViewsItsTextForms) {
  TPloExportWindow& w = Open(Chart);
  ClickTab(*w.Tabs, *w.NativeTab);
  EXPECT_EQ(w.Dialog().Tab(), TExportTab::Native);
  EXPECT_EQ(w.NativeFileSize->Caption(), w.Dialog().NativeFileSizeText());
  // Binary: saved only.
  EXPECT_FALSE(w.ViewButton->Enabled());
  EXPECT_FALSE(w.CopyButton->Enabled());
  EXPECT_TRUE(w.SaveButton->Enabled());
  // Item button 2 selects the XML native format, which enables View and Copy.
  QTest::mouseClick(w.NativeFormat->ItemButton(2), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
  QApplication::processEvents();
  EXPECT_EQ(w.Dialog().NativeFormat(), TNativeFormat::XML);
  EXPECT_TRUE(w.ViewButton->Enabled());
  EXPECT_TRUE(w.CopyButton->Enabled());
  const QString shown = ViewerText([&] { Click(*w.ViewButton); });
  EXPECT_TRUE(shown.startsWith(QStringLiteral("<?xml"))) << shown.left(80).toStdString();
  // The memo holds the native text line by line.
  QStringList lines = QString::fromUtf8(w.Dialog().NativeBytes()).split(QRegularExpression(QStringLiteral("\r?\n")));
  while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  EXPECT_EQ(shown.split(QStringLiteral("\r\n")), lines);
}

TEST_F(ExportWindowTest, EscapeClosesAndStoresTheSize) {
  TPloExportWindow& w = Open(Chart);
  Type(*w.WidthEdit, QStringLiteral("800"));
  QTest::keyClick(w.WidthEdit->Handle(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(w.Visible());
  // Escape hides the window and stores the typed width, 800, together with the height derived from
  // it, 800 x 250 / 400 = 500.
  EXPECT_EQ(PloReadRegistryInteger(QStringLiteral("ExportWidth"), 0), 800);
  EXPECT_EQ(PloReadRegistryInteger(QStringLiteral("ExportHeight"), 0), 500);
}

}  // namespace
}  // namespace plo

// The export dialog driven as a user would, with the file dialog's answers and the mail
// program faked: the format list from the registry, the aspect ratio, the stored size,
// the file size without drawing at every keystroke, the data exporter built from the
// choices, the buttons' enabling, saving, sending and previewing.
#include "export/ExportDialog.h"

#include "Initialize.h"
#include "chart/Chart.h"
#include "panel/PloConst.h"
#include "platform/Clipboard.h"
#include "platform/Forms.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"
#include "series/BarSeries.h"
#include "store/ChartStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

namespace plo {
namespace {

// Answers the save dialog with the file and entry given, and remembers what it was asked.
class TAnsweringDialogs : public TDialogProvider {
public:
  // The colour chooser always declines; these tests only use the save-file answer.
  std::optional<TColor> ChooseColor(TColor, bool, std::vector<TColor>&) override { return std::nullopt; }
  // Every request is recorded before answering, so a test can check the filter, the preselected
  // entry and the default extension the dialog asked with. An empty Answer stands for the user
  // cancelling.
  std::optional<TSaveFileAnswer> SaveFileName(const TSaveFileRequest& request) override {
    Asked.push_back(request);
    return Answer;
  }
  std::optional<TSaveFileAnswer> Answer;
  std::vector<TSaveFileRequest> Asked;
};

// A mailer that answers `Result` and looks at the attachment while it exists.
class TFakeDesktop : public TDesktopServices {
public:
  // Counts each call so a test can check how often one dialog asks whether mail is available.
  bool MailAvailable() override {
    ++AvailabilityAsked;
    return Available;
  }
  // The attachment is read inside the call because the dialog may delete it as soon as sending is
  // cancelled or fails. A path that cannot be opened leaves the bytes empty.
  int SendMail(const QString& subject, const QString& path, const QString& name) override {
    Subject = subject;
    AttachmentPath = path;
    AttachmentName = name;
    QFile file(path);
    AttachmentBytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return Result;
  }
  // Only records the path, so preview tests can find the file the dialog wrote.
  bool OpenFile(const QString& path) override {
    Opened = path;
    return true;
  }
  bool Available = true;
  int AvailabilityAsked = 0;
  // 0 is the result the Send test treats as sent. The other codes it feeds in stand for cancelling
  // or an error.
  int Result = 0;
  QString Subject, AttachmentPath, AttachmentName, Opened;
  QByteArray AttachmentBytes;
};

// A picture format whose writing fails after it started, noting the cursor shown then.
class TFailingFormat : public TPloExportFormat {
  PLO_CLASS(TFailingFormat)
public:
  QString Description() const override { return QStringLiteral("as &Failing"); }
  QString FileExtension() const override { return QStringLiteral("png"); }
  QString FileFilter() const override { return QStringLiteral("Failing (*.png)|*.png"); }
  // Static so that the format instances the dialog creates itself report into the same list the
  // test reads.
  static inline std::vector<TCursor> CursorsWhileWriting;

protected:
  // Both ways of writing fail in the same way. Save, send, preview, copy and the file-size
  // measurement therefore all reach the same throw.
  void WritePicture(TStream&) override { Fail(); }
  void PutOnClipboard() override { Fail(); }

private:
  // Notes the screen cursor at the moment of failure, then throws the write error the test expects
  // to escape the dialog.
  static void Fail() {
    CursorsWhileWriting.push_back(Screen->Cursor());
    throw EWriteError(QStringLiteral("disk full"));
  }
};
PLO_PUBLISH(TFailingFormat, TPloExportFormat, table) {}

class ExportDialogTest : public ::testing::Test {
protected:
  // Removes any stored export size, so each new dialog starts from the chart's 400 by 250 pixels.
  // The chart is flat and gets two bar series. Bars is given a name and three points; Other is
  // given a title and one point.
  void SetUp() override {
    PloEnsureInitialized();
    ASSERT_TRUE(Dir.isValid());
    TRegistrySettings(PloEditorKey).DeleteValue(QStringLiteral("ExportWidth"));
    TRegistrySettings(PloEditorKey).DeleteValue(QStringLiteral("ExportHeight"));
    Chart.SetCanvasName(QStringLiteral("TPloCanvas3D"));
    Chart.SetBounds(0, 0, 400, 250);
    Chart.SetView3D(false);
    Bars = new TBarSeries(&Form);
    Bars->SetName(QStringLiteral("Sales"));
    Chart.AddSeries(Bars);
    for (double v : {30.0, 80.0, 55.0}) Bars->Add(v);
    Other = new TBarSeries(&Form);
    Other->SetTitle(QStringLiteral("Costs"));
    Chart.AddSeries(Other);
    Other->Add(10);
    // The fakes are installed globally. TearDown clears them so nothing later keeps pointers to
    // this fixture's members.
    SetDialogProvider(&Dialogs);
    SetDesktopServices(&Desktop);
  }
  void TearDown() override {
    SetDialogProvider(nullptr);
    SetDesktopServices(nullptr);
  }
  // Every file goes into the temporary folder, which is removed with the fixture.
  QString Path(const char* name) const { return Dir.filePath(QLatin1String(name)); }
  // Gives an empty array when the file cannot be opened, so a missing file fails the comparison
  // instead of aborting the test.
  static QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir Dir;
  // Form owns the series created in SetUp. Members are destroyed in reverse order, so Chart goes
  // before Form.
  TComponent Form{nullptr};
  TChart Chart{&Form};
  TBarSeries* Bars = nullptr;
  TBarSeries* Other = nullptr;
  TAnsweringDialogs Dialogs;
  TFakeDesktop Desktop;
};

// Names come sorted and without the ampersand a format's description may carry.
TEST_F(ExportDialogTest, FormatListComesFromTheRegistrySortedWithoutAmpersands) {
  {
    TPloExportDialog dialog(Chart);
    EXPECT_EQ(dialog.FormatNames(), (QStringList{QStringLiteral("as Bitmap"), QStringLiteral("as JPEG"),
                                                 QStringLiteral("as Metafile"), QStringLiteral("as PDF"),
                                                 QStringLiteral("as PNG"), QStringLiteral("as SVG")}));
    EXPECT_EQ(dialog.FormatIndex(), 0);
    // The first sorted name, the bitmap, is selected when the dialog opens.
    EXPECT_EQ(dialog.SelectedFormat().ClassName(), u"TBMPExportFormat");
    // Each format's filter index points at its own entry of the joined filter.
    const QStringList parts = dialog.PictureFilter().split(QLatin1Char('|'));
    for (int i = 0; i < int(dialog.FormatNames().size()); ++i) {
      dialog.SetFormatIndex(i);
      const TPloExportFormat& format = dialog.SelectedFormat();
      EXPECT_EQ(parts[2 * (format.FilterIndex() - 1)], format.FileFilter().section(QLatin1Char('|'), 0, 0));
    }
    // Index 6 is past the six formats, so it throws. The selection stays at 5, the last index the
    // loop set.
    EXPECT_THROW(dialog.SetFormatIndex(6), EListError);
    EXPECT_EQ(dialog.FormatIndex(), 5);
  }
  // The format list is built when a dialog is constructed. A dialog made while PDF is unregistered
  // lacks it, even after PDF is registered again.
  TPloExportFormats::Unregister(TPDFExportFormat::StaticClass());
  TPloExportDialog without(Chart);
  TPloExportFormats::Register(TPDFExportFormat::StaticClass());
  EXPECT_FALSE(without.FormatNames().contains(QStringLiteral("as PDF")));
  EXPECT_EQ(without.FormatNames().size(), 5);
}

// The ratio comes from the panel: 400 / 250 = 1.6. Width 333 gives 333 / 1.6 = 208.125, rounded to
// 208, and height 100 gives width 160. When the other side would pass 3000 it stays where it was,
// so height 3000 keeps width 3000 instead of 4800. Width 0 gives height 0.
TEST_F(ExportDialogTest, KeepAspectRatioRecomputesTheOtherSide) {
  const struct {
    const char* Name;
    bool Keep;
    bool SetWidth;
    int Value;
    QSize Expected;
  } cases[] = {
      {"width 800 on 400 x 250", true, true, 800, {800, 500}},
      {"height 100: width 160", true, false, 100, {160, 100}},
      {"width 333: height 208.125 rounded", true, true, 333, {333, 208}},
      {"width 3000: height 1875", true, true, 3000, {3000, 1875}},
      {"height 3000 would need width 4800: held at 3000", true, false, 3000, {3000, 3000}},
      {"without the ratio only the width", false, true, 800, {800, 250}},
      {"width 0", true, true, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPloExportDialog dialog(Chart);
    // Each dialog starts at the panel's size because SetUp cleared the stored size.
    ASSERT_EQ(QSize(dialog.PictureWidth(), dialog.PictureHeight()), QSize(400, 250)) << "the panel's size at the start";
    dialog.SetKeepAspectRatio(c.Keep);
    if (c.SetWidth) dialog.SetPictureWidth(c.Value);
    else dialog.SetPictureHeight(c.Value);
    EXPECT_EQ(QSize(dialog.PictureWidth(), dialog.PictureHeight()), c.Expected);
  }
  TPloExportDialog dialog(Chart);
  // -1 and 3001 lie outside 0..3000. Both are refused with an error, and both sides keep their
  // values.
  for (int refused : {-1, 3001}) {
    EXPECT_THROW(dialog.SetPictureWidth(refused), EPropertyError);
    EXPECT_THROW(dialog.SetPictureHeight(refused), EPropertyError);
  }
  EXPECT_EQ(QSize(dialog.PictureWidth(), dialog.PictureHeight()), QSize(400, 250));
}

// Only Close writes the size to the registry; destroying the dialog without it stores nothing.
TEST_F(ExportDialogTest, TheSizeIsStoredWhenTheDialogCloses) {
  {
    TPloExportDialog dialog(Chart);
    dialog.SetKeepAspectRatio(false);
    dialog.SetPictureWidth(640);
    dialog.SetPictureHeight(480);
  }
  EXPECT_EQ(TPloExportDialog(Chart).PictureWidth(), 400) << "not stored without Close";
  {
    TPloExportDialog dialog(Chart);
    dialog.SetKeepAspectRatio(false);
    dialog.SetPictureWidth(640);
    dialog.SetPictureHeight(480);
    dialog.Close();
  }
  EXPECT_EQ(PloReadRegistryInteger(QStringLiteral("ExportWidth"), 0), 640);
  TPloExportDialog next(Chart);
  EXPECT_EQ(QSize(next.PictureWidth(), next.PictureHeight()), QSize(640, 480));
  // The ratio is taken from the stored size, 640 / 480, not from the panel's 400 by 250.
  EXPECT_DOUBLE_EQ(next.AspectRatio(), 640.0 / 480);
  // A stored size beyond the fields' range is held within it.
  PloWriteRegistryInteger(QStringLiteral("ExportWidth"), 99999);
  PloWriteRegistryInteger(QStringLiteral("ExportHeight"), -7);
  TPloExportDialog held(Chart);
  EXPECT_EQ(QSize(held.PictureWidth(), held.PictureHeight()), QSize(3000, 0));
}

// OnAfterDraw counts chart drawings, which shows which size measurements need a drawing.
TEST_F(ExportDialogTest, FileSizeNeedsNoDrawingPerKeystroke) {
  int draws = 0;
  Chart.OnAfterDraw = [&](TPersistent*) { ++draws; };
  TPloExportDialog dialog(Chart);
  // The bitmap's size follows from its header and rows alone.
  const int64_t bmp = dialog.PictureFileSize();
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(bmp, int64_t(dialog.SelectedFormat().SaveToBytes().size()));
  draws = 0;

  dialog.SetFormatIndex(int(dialog.FormatNames().indexOf(QStringLiteral("as PNG"))));
  // PNG is measured once by drawing. Later sizes scale that measurement by pixel count: with the
  // ratio kept, width 800 gives 800 by 500, which is 400000 pixels, four times the 100000 of 400
  // by 250.
  const int64_t first = dialog.PictureFileSize();
  EXPECT_EQ(draws, 1) << "one drawing measures the format";
  for (int width : {401, 450, 500, 640, 800}) dialog.SetPictureWidth(width);
  const int64_t atDouble = dialog.PictureFileSize();
  EXPECT_EQ(draws, 1) << "typing a size draws nothing";
  EXPECT_EQ(atDouble, first * 4) << "800 x 500 has four times the pixels";

  // Switching format costs one drawing, and changing a format's setting such as JPEG quality costs
  // another.
  dialog.SetFormatIndex(int(dialog.FormatNames().indexOf(QStringLiteral("as JPEG"))));
  const int64_t quality95 = dialog.PictureFileSize();
  EXPECT_EQ(draws, 2);
  SetPropValue(dialog.SelectedFormat(), QStringLiteral("Quality"), 10);
  const int64_t quality10 = dialog.PictureFileSize();
  EXPECT_EQ(draws, 3) << "another setting is measured again";
  EXPECT_LT(quality10, quality95);
  Chart.OnAfterDraw = nullptr;
}

// Each case sets some data choices on a fresh dialog. It then checks the class and fields of the
// exporter built from them.
TEST_F(ExportDialogTest, DataExporterFollowsTheChoices) {
  using TCheck = std::function<void(TSeriesData&)>;
  const struct {
    const char* Name;
    std::function<void(TPloExportDialog&)> Choose;
    TCheck Check;
  } cases[] = {
      {"text with commas and quotes",
       [](TPloExportDialog& d) {
         d.Data.Delimiter = TDataDelimiter::Comma;
         d.Data.TextQuotes = QStringLiteral("\"");
       },
       [](TSeriesData& e) {
         // A dynamic_cast to a reference throws if the exporter is not a text exporter, which
         // fails the case.
         auto& text = dynamic_cast<TSeriesDataText&>(e);
         EXPECT_EQ(text.TextDelimiter, QLatin1Char(','));
         EXPECT_EQ(text.TextQuotes, u"\"");
         EXPECT_EQ(text.FileEncoding, TPloTextEncoding::Ansi);
       }},
      {"colon writes a semicolon", [](TPloExportDialog& d) { d.Data.Delimiter = TDataDelimiter::Colon; },
       [](TSeriesData& e) { EXPECT_EQ(dynamic_cast<TSeriesDataText&>(e).TextDelimiter, QLatin1Char(';')); }},
      {"custom: its first character",
       [](TPloExportDialog& d) {
         // Only the first character of a custom delimiter is used. An empty custom delimiter, in
         // the next case, becomes a blank.
         d.Data.Delimiter = TDataDelimiter::Custom;
         d.Data.CustomDelimiter = QStringLiteral("|x");
       },
       [](TSeriesData& e) { EXPECT_EQ(dynamic_cast<TSeriesDataText&>(e).TextDelimiter, QLatin1Char('|')); }},
      {"custom and empty: a blank", [](TPloExportDialog& d) { d.Data.Delimiter = TDataDelimiter::Custom; },
       [](TSeriesData& e) { EXPECT_EQ(dynamic_cast<TSeriesDataText&>(e).TextDelimiter, QLatin1Char(' ')); }},
      {"XML in UTF-8, written as big-endian UTF-16",
       [](TPloExportDialog& d) {
         // The declared XML encoding and the file's byte encoding are set separately. Here the
         // document declares UTF-8 while the file is written as big-endian UTF-16.
         d.Data.Format = TDataFormat::XML;
         d.Data.XMLEncoding = QStringLiteral("UTF-8");
         d.Data.Encoding = TDataEncoding::BigEndianUnicode;
       },
       [](TSeriesData& e) {
         EXPECT_EQ(dynamic_cast<TSeriesDataXML&>(e).Encoding, u"UTF-8");
         EXPECT_EQ(e.FileEncoding, TPloTextEncoding::UTF16BE);
       }},
      {"HTML", [](TPloExportDialog& d) { d.Data.Format = TDataFormat::HTML; },
       [](TSeriesData& e) { EXPECT_NE(dynamic_cast<TSeriesDataHTML*>(&e), nullptr); }},
      {"Excel has no text encoding", [](TPloExportDialog& d) { d.Data.Format = TDataFormat::Excel; },
       [](TSeriesData& e) {
         // The Excel exporter gets no text encoding, so FileEncoding stays empty.
         EXPECT_NE(dynamic_cast<TSeriesDataXLS*>(&e), nullptr);
         EXPECT_FALSE(e.FileEncoding.has_value());
       }},
      {"JSON time stamps",
       [](TPloExportDialog& d) {
         d.Data.Format = TDataFormat::JSON;
         d.Data.JSONDateTimeFormat = jdTimeStamp;
       },
       [](TSeriesData& e) { EXPECT_EQ(dynamic_cast<TSeriesDataJSON&>(e).DateTimeFormat, jdTimeStamp); }},
      {"one series, the boxes and a value format",
       [](TPloExportDialog& d) {
         // Index 0 is "(all)", so index 2 picks Other, the second series.
         d.SetSeriesIndex(2);
         d.Data.IncludeIndex = true;
         d.Data.IncludeLabels = false;
         d.Data.IncludeHeader = false;
         d.Data.IncludeColors = true;
         d.Data.UseSeriesFormat = false;
         d.Data.ValueFormat = QStringLiteral("0.00");
       },
       [this](TSeriesData& e) {
         EXPECT_EQ(e.Series, Other);
         EXPECT_TRUE(e.IncludeIndex);
         EXPECT_FALSE(e.IncludeLabels);
         EXPECT_FALSE(e.IncludeHeader);
         EXPECT_TRUE(e.IncludeColors);
         EXPECT_FALSE(e.UseSeriesFormat);
         EXPECT_EQ(e.ValueFormat, u"0.00");
       }},
      {"(all) and the defaults", [](TPloExportDialog&) {},
       [](TSeriesData& e) {
         // With nothing chosen, Series is null (all series), the delimiter is a tab, and labels
         // and the header are included.
         EXPECT_EQ(e.Series, nullptr);
         EXPECT_FALSE(e.IncludeIndex);
         EXPECT_TRUE(e.IncludeLabels);
         EXPECT_TRUE(e.IncludeHeader);
         EXPECT_FALSE(e.IncludeColors);
         EXPECT_EQ(dynamic_cast<TSeriesDataText&>(e).TextDelimiter, QLatin1Char('\t'));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPloExportDialog dialog(Chart);
    // "(all)" comes first, then each series as shown: Bars by the name it was given and Other by
    // its title.
    EXPECT_EQ(dialog.SeriesNames(), (QStringList{QStringLiteral("(all)"), QStringLiteral("Sales"), QStringLiteral("Costs")}));
    c.Choose(dialog);
    const std::unique_ptr<TSeriesData> exporter = dialog.CreateDataExporter();
    c.Check(*exporter);
    // The preview must equal the exporter's own text; the Excel case is left out of this
    // comparison.
    if (dialog.Data.Format != TDataFormat::Excel) {
      EXPECT_EQ(dialog.DataPreviewText(), exporter->AsString());
    }
  }
}

// The save dialog always gets the fixed data filter. Its preselected entry follows the current
// format and delimiter. The entry the user picks then sets both: entry 8 turns text into Excel,
// and entry 1 turns XML into space-delimited text.
TEST_F(ExportDialogTest, DataSaveDialogEntriesMapToTheFormat) {
  const struct {
    const char* Name;
    TDataFormat Format;
    TDataDelimiter Delimiter;
    int Preselected;
    int Chosen;
    TDataFormat Written;
    TDataDelimiter WrittenDelimiter;
  } cases[] = {
      {"comma preselects entry 3 and keeps Text", TDataFormat::Text, TDataDelimiter::Comma, 3, 3, TDataFormat::Text,
       TDataDelimiter::Comma},
      {"entry 8 is Excel", TDataFormat::Text, TDataDelimiter::Tab, 2, 8, TDataFormat::Excel, TDataDelimiter::Tab},
      {"XML preselects 6; entry 1 is space-delimited text", TDataFormat::XML, TDataDelimiter::Tab, 6, 1, TDataFormat::Text,
       TDataDelimiter::Space},
      {"JSON preselects 9", TDataFormat::JSON, TDataDelimiter::Tab, 9, 9, TDataFormat::JSON, TDataDelimiter::Tab},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPloExportDialog dialog(Chart);
    dialog.SetTab(TExportTab::Data);
    dialog.Data.Format = c.Format;
    dialog.Data.Delimiter = c.Delimiter;
    const QString file = Path("data.out");
    // Removed first so that a file left by an earlier case cannot pass the comparison.
    QFile::remove(file);
    Dialogs.Answer = TSaveFileAnswer{file, c.Chosen};
    Dialogs.Asked.clear();
    ASSERT_TRUE(dialog.Save());
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0].FilterIndex, c.Preselected);
    EXPECT_EQ(Dialogs.Asked[0].Filter, TPloExportDialog::DataFilter());
    EXPECT_EQ(dialog.Data.Format, c.Written);
    EXPECT_EQ(dialog.Data.Delimiter, c.WrittenDelimiter);
    // The file must hold exactly what a fresh exporter writes once the dialog has taken over the
    // picked entry's format.
    TMemoryStream expected;
    dialog.CreateDataExporter()->SaveToStream(expected);
    EXPECT_EQ(ReadFile(file), expected.Data());
  }
}

// Send is enabled in every case exactly when Save is. Native viewing is enabled only for the text
// and XML forms.
TEST_F(ExportDialogTest, ButtonsFollowTheTabAndTheFormat) {
  const struct {
    const char* Name;
    TExportTab Tab;
    TNativeFormat Native;
    TDataFormat Data;
    bool Copy, Save, Preview;
  } cases[] = {
      {"picture", TExportTab::Picture, TNativeFormat::Binary, TDataFormat::Text, true, true, true},
      {"native binary: save only", TExportTab::Native, TNativeFormat::Binary, TDataFormat::Text, false, true, false},
      {"native text", TExportTab::Native, TNativeFormat::Text, TDataFormat::Text, true, true, true},
      {"native XML", TExportTab::Native, TNativeFormat::XML, TDataFormat::Text, true, true, true},
      {"data text", TExportTab::Data, TNativeFormat::Binary, TDataFormat::Text, true, true, true},
      {"data Excel: no copy, still saved", TExportTab::Data, TNativeFormat::Binary, TDataFormat::Excel, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPloExportDialog dialog(Chart);
    dialog.SetTab(c.Tab);
    dialog.SetNativeFormat(c.Native);
    dialog.Data.Format = c.Data;
    EXPECT_EQ(dialog.CopyEnabled(), c.Copy);
    EXPECT_EQ(dialog.SaveEnabled(), c.Save);
    EXPECT_EQ(dialog.SendEnabled(), c.Save);
    EXPECT_EQ(dialog.PreviewEnabled(), c.Preview);
    EXPECT_EQ(dialog.NativeViewEnabled(), c.Native != TNativeFormat::Binary);
  }
  // Without mail Send stays off, and the desktop is asked once per dialog.
  Desktop.Available = false;
  // The count is reset so that only this dialog's questions are counted.
  Desktop.AvailabilityAsked = 0;
  TPloExportDialog dialog(Chart);
  EXPECT_FALSE(dialog.SendEnabled());
  dialog.SetTab(TExportTab::Native);
  EXPECT_FALSE(dialog.SendEnabled());
  // Availability is asked once, when the dialog is made, and reused after the tab changes.
  EXPECT_EQ(Desktop.AvailabilityAsked, 1);
  // With no mail available, Send passes nothing to the desktop.
  dialog.Send();
  EXPECT_TRUE(Desktop.AttachmentPath.isEmpty());
}

// A known extension on the chosen file decides the format, whatever format was selected or entry
// picked. Only an unknown extension falls back to the picked entry's format. The request still
// proposes the selected format's extension and filter entry.
TEST_F(ExportDialogTest, SavingAPicturePicksTheFormatByTheFilesExtension) {
  const struct {
    const char* Name;
    const char* File;
    const char* SelectedFormat;
    const char* ChosenEntryOf;  // the format whose first filter entry the user picked
    const char* Written;        // the class that wrote the file
    QByteArray Magic;
  } cases[] = {
      {"png by its extension", "chart.PNG", "as Bitmap", "as Bitmap", "TPNGExportFormat", "\x89PNG"},
      {"jpeg by its extension", "chart.jpeg", "as PNG", "as PNG", "TJPEGExportFormat", "\xFF\xD8\xFF"},
      {"unknown extension: the entry picked", "chart.dat", "as PNG", "as PDF", "TPDFExportFormat", "%PDF"},
      {"svg", "chart.svg", "as Bitmap", "as Bitmap", "TSVGExportFormat", "<?xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPloExportDialog dialog(Chart);
    // The entry of the format the user will pick is found first. Another format is then selected
    // so that the two differ.
    dialog.SetFormatIndex(int(dialog.FormatNames().indexOf(QLatin1String(c.ChosenEntryOf))));
    const int entry = dialog.SelectedFormat().FilterIndex();
    dialog.SetFormatIndex(int(dialog.FormatNames().indexOf(QLatin1String(c.SelectedFormat))));
    // With the ratio kept, width 200 gives height 125, which is checked on the PNG after the loop.
    dialog.SetPictureWidth(200);
    const QString proposed = dialog.SelectedFormat().FileExtension();
    const int proposedEntry = dialog.SelectedFormat().FilterIndex();
    const QString file = Path(c.File);
    Dialogs.Answer = TSaveFileAnswer{file, entry};
    Dialogs.Asked.clear();
    ASSERT_TRUE(dialog.Save());
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0].DefaultExtension, proposed) << "the selected format's extension proposed";
    EXPECT_EQ(Dialogs.Asked[0].FilterIndex, proposedEntry);
    EXPECT_EQ(Dialogs.Asked[0].Filter, dialog.PictureFilter());
    EXPECT_EQ(dialog.SelectedFormat().ClassName(), QLatin1String(c.Written));
    // The file must start with the bytes this case's Magic gives for the format that wrote it.
    EXPECT_TRUE(ReadFile(file).startsWith(c.Magic));
  }
  // A raster picture at the fields' size.
  EXPECT_EQ(QImage(Path("chart.PNG")).size(), QSize(200, 125));
  // Old-style metafile by the extension, enhanced by the filter's first entry.
  TPloExportDialog dialog(Chart);
  // The metafile's first filter entry is found first. A ".WMF" file saved through that entry comes
  // out old-style. A name without an extension picked through the following entry does too.
  const int metafileEntry = [&] {
    dialog.SetFormatIndex(int(dialog.FormatNames().indexOf(QStringLiteral("as Metafile"))));
    return dialog.SelectedFormat().FilterIndex();
  }();
  dialog.SetFormatIndex(0);
  Dialogs.Answer = TSaveFileAnswer{Path("chart.WMF"), metafileEntry};
  ASSERT_TRUE(dialog.Save());
  EXPECT_EQ(dialog.SelectedFormat().FileExtension(), u"wmf");
  Dialogs.Answer = TSaveFileAnswer{Path("chart-no-extension"), metafileEntry + 1};
  dialog.SetFormatIndex(0);
  ASSERT_TRUE(dialog.Save());
  EXPECT_EQ(dialog.SelectedFormat().FileExtension(), u"wmf") << "the second entry is the old-style metafile";
  // Cancelled: nothing written.
  Dialogs.Answer.reset();
  EXPECT_FALSE(dialog.Save());
}

// The answered name ends in .bin, but the file is written with the native form's own extension:
// plo, txt or xml.
TEST_F(ExportDialogTest, NativeSaveWritesTheChosenFormWithItsExtension) {
  const struct {
    TNativeFormat Format;
    const char* Written;
    QByteArray Start;
  } cases[] = {
      {TNativeFormat::Binary, "native.plo", ""},
      {TNativeFormat::Text, "native.txt", "object : TChart"},
      {TNativeFormat::XML, "native.xml", "<?xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Written);
    TPloExportDialog dialog(Chart);
    dialog.SetTab(TExportTab::Native);
    dialog.SetNativeFormat(c.Format);
    Dialogs.Answer = TSaveFileAnswer{Path("native.bin"), 1};
    ASSERT_TRUE(dialog.Save());
    const QByteArray written = ReadFile(Path(c.Written));
    // The saved file equals NativeBytes, and the size text counts those same bytes.
    EXPECT_EQ(written, dialog.NativeBytes());
    EXPECT_TRUE(written.startsWith(c.Start)) << written.left(20).constData();
    EXPECT_EQ(dialog.NativeFileSizeText(), QStringLiteral("%1 bytes").arg(written.size()));
    // The file loads back into a chart with its points.
    if (c.Format != TNativeFormat::XML) {
      TComponent owner(nullptr);  // the series' names are taken in Form
      TChart loaded(&owner);
      ReadChartFromFile(&loaded, Path(c.Written));
      ASSERT_EQ(loaded.SeriesCount(), 2);
      EXPECT_EQ(loaded.Series(0)->Count(), 3);
    }
  }
  TPloExportDialog dialog(Chart);
  dialog.SetTab(TExportTab::Native);
  dialog.SetIncludeSeriesData(false);
  // Turning off series data makes the output smaller than that of a default dialog, which includes
  // the points.
  EXPECT_LT(dialog.NativeBytes().size(), TPloExportDialog(Chart).NativeBytes().size()) << "without the points";
}

// Result 0 keeps the attachment until the dialog is freed. Any other result deletes it at once;
// codes 3 and 104 also raise an error with the message shown, and 1 stays silent. In every case
// the file and its own folder are gone once the dialog is destroyed.
TEST_F(ExportDialogTest, SendAttachesFromAPrivateFolderAndReportsFailures) {
  const struct {
    const char* Name;
    int Result;
    QString Error;  // empty: silent
    bool FileKept;  // until the dialog is freed
  } cases[] = {
      {"sent", 0, QString(), true},
      {"cancelled", 1, QString(), false},
      {"cannot log in", 3, QStringLiteral("Can not email Plotwise. Mail Error: 3 (Cannot Login)"), false},
      {"helper failed", 104, QStringLiteral("Can not email Plotwise. Mail Error: 104"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Desktop.Result = c.Result;
    Desktop.AttachmentPath.clear();
    QString path;
    {
      TPloExportDialog dialog(Chart);
      dialog.SetFormatIndex(int(dialog.FormatNames().indexOf(QStringLiteral("as PNG"))));
      // Only the failing codes may throw. A silent case that throws has its message compared with
      // an empty string and fails.
      try {
        dialog.Send();
        EXPECT_TRUE(c.Error.isEmpty()) << "no error raised";
      } catch (const EExportError& e) {
        EXPECT_EQ(e.Message(), c.Error);
      }
      path = Desktop.AttachmentPath;
      EXPECT_EQ(Desktop.Subject, u"Plotwise");
      EXPECT_EQ(Desktop.AttachmentName, u"Plotwise.png");
      EXPECT_EQ(QFileInfo(path).fileName(), u"Plotwise.png");
      // The attachment's folder must differ from the shared temporary folder.
      EXPECT_NE(QFileInfo(path).absolutePath(), QDir(QDir::tempPath()).absolutePath()) << "a private folder, not the shared one";
      EXPECT_TRUE(Desktop.AttachmentBytes.startsWith("\x89PNG"));
      EXPECT_EQ(QFile::exists(path), c.FileKept);
    }
    // Checked after the block has ended and the dialog is destroyed.
    EXPECT_FALSE(QFile::exists(path)) << "gone with the dialog";
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath())) << "and its folder";
  }
}

// Preview writes the current data export to a file named with the format's extension. It hands
// that file to the desktop to open, and the file goes with the dialog.
TEST_F(ExportDialogTest, PreviewOpensAFileThatGoesWithTheDialog) {
  QString opened;
  {
    TPloExportDialog dialog(Chart);
    dialog.SetTab(TExportTab::Data);
    dialog.Data.Delimiter = TDataDelimiter::Comma;
    dialog.Preview();
    opened = Desktop.Opened;
    EXPECT_EQ(QFileInfo(opened).fileName(), u"Plotwise.csv");
    // The previewed file holds exactly what a fresh exporter for the same choices writes.
    EXPECT_EQ(ReadFile(opened), [&] {
      TMemoryStream s;
      dialog.CreateDataExporter()->SaveToStream(s);
      return s.Data();
    }());
  }
  EXPECT_FALSE(QFile::exists(opened));
}

TEST_F(ExportDialogTest, CopyPutsTheCurrentExportOnTheClipboard) {
  TPloExportDialog dialog(Chart);
  dialog.SetPictureWidth(100);
  // Copy puts whatever the current tab exports on the clipboard: a picture at the fields' size,
  // then the data text, then the native text.
  dialog.Copy();
  EXPECT_EQ(Clipboard()->Image().size(), QSize(100, 62)) << "100 / 1.6 = 62.5, halves to the even neighbour";
  dialog.SetTab(TExportTab::Data);
  dialog.Copy();
  EXPECT_EQ(Clipboard()->AsText(), dialog.DataPreviewText());
  dialog.SetTab(TExportTab::Native);
  dialog.SetNativeFormat(TNativeFormat::Text);
  dialog.Copy();
  EXPECT_EQ(Clipboard()->AsText(), QString::fromUtf8(dialog.NativeBytes()));
}

TEST_F(ExportDialogTest, WritingShowsTheBusyCursorAndRestoresItWhenTheWriterFails) {
  // The format is registered only while the dialog is built. The dialog keeps it in its list after
  // it is unregistered.
  TPloExportFormats::Register(TFailingFormat::StaticClass());
  TPloExportDialog dialog(Chart);
  TPloExportFormats::Unregister(TFailingFormat::StaticClass());
  dialog.SetFormatIndex(int(dialog.FormatNames().indexOf(QStringLiteral("as Failing"))));
  ASSERT_EQ(dialog.SelectedFormat().ClassName(), u"TFailingFormat");
  Dialogs.Answer = TSaveFileAnswer{Path("picture.png"), 1};
  const struct {
    const char* Name;
    std::function<void()> Write;
  } cases[] = {
      {"save", [&] { dialog.Save(); }},
      {"send", [&] { dialog.Send(); }},
      {"preview", [&] { dialog.Preview(); }},
      {"copy", [&] { dialog.Copy(); }},
      {"file size", [&] { dialog.PictureFileSize(); }},
  };
  // The cursor the program showed before (not the default) is the one that comes back.
  Screen->SetCursor(crCross);
  // Each way of writing must show the hourglass while writing and propagate the error. Afterwards
  // it must bring back the cross cursor set before, including the application's override cursor,
  // not the default.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFailingFormat::CursorsWhileWriting.clear();
    EXPECT_THROW(c.Write(), EWriteError);
    EXPECT_EQ(TFailingFormat::CursorsWhileWriting, std::vector<TCursor>{crHourGlass});
    EXPECT_EQ(Screen->Cursor(), crCross);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
  }
  Screen->SetCursor(crDefault);
  // The failed save leaves no file behind.
  EXPECT_FALSE(QFileInfo::exists(Path("picture.png")));
}

}  // namespace
}  // namespace plo

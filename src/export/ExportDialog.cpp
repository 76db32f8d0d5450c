/*
 * Holds the export dialog's state for one panel and carries out its buttons. The constructor reads
 * the stored picture size and makes one instance of every registered picture format for the panel.
 * It sorts those formats by description and numbers their save-dialog filter entries. Each of the
 * Picture, Native and Data tabs has setters and a way to produce its bytes. CurrentExtension and
 * WriteCurrentTo switch on the current tab, and Copy, Save, Send and Preview go through them after
 * checking their Enabled predicate. The dialog owns the temporary folders used for mail and
 * preview, and Close stores the size fields.
 */
#include "export/ExportDialog.h"

#include "chart/Chart.h"
#include "panel/PloConst.h"
#include "panel/PloPanel.h"
#include "platform/BusyCursor.h"
#include "platform/Clipboard.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/PlatformConsts.h"
#include "platform/Settings.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "store/ChartStore.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>

namespace plo {

namespace {

// Setting names under which Close stores the picture size fields and the constructor reads them
// back.
const QString ExportWidthName = QStringLiteral("ExportWidth");
const QString ExportHeightName = QStringLiteral("ExportHeight");
// First entry of SeriesNames; index 0 stands for no single series, and CreateDataExporter passes a
// null series for it.
const QString AllSeries = QStringLiteral("(all)");
// The data save dialog: the five delimiters' entries, then one per other format.
constexpr int DelimiterEntries = 5;

// Strips accelerator marks so descriptions sort and display as plain text, e.g. "&PNG picture"
// gives "PNG picture".
QString WithoutAmpersand(QString text) { return text.remove(QLatin1Char('&')); }

// Raises EPropertyError naming the field and the range 0 to MaxPictureSize; callers run it before
// assigning, so a bad value changes nothing.
void CheckPictureSize(const char* name, int value) {
  if (value < 0 || value > TPloExportDialog::MaxPictureSize)
    throw EPropertyError(PlatformConsts::SPropertyOutOfRange.arg(QLatin1String(name), QString::number(value), QStringLiteral("0"),
                                                                 QString::number(TPloExportDialog::MaxPictureSize)));
}

// Maps the encoding list's choice to the text writer's encoding; Default has no case of its own
// and reaches the fallback below.
TPloTextEncoding TextEncodingOf(TDataEncoding encoding) {
  switch (encoding) {
    case TDataEncoding::Ascii: return TPloTextEncoding::Ascii;
    case TDataEncoding::BigEndianUnicode: return TPloTextEncoding::UTF16BE;
    case TDataEncoding::Unicode: return TPloTextEncoding::UTF16LE;
    case TDataEncoding::UTF7: return TPloTextEncoding::UTF7;
    case TDataEncoding::UTF8: return TPloTextEncoding::UTF8;
    case TDataEncoding::Default: break;
  }
  return TPloTextEncoding::Ansi;  // the ANSI code page of exported files
}

// The delimiter character written for text data; Custom uses only the first character of the
// custom text, so "; x" writes ';', and an empty custom text writes a space.
QChar DelimiterChar(TDataDelimiter delimiter, const QString& custom) {
  switch (delimiter) {
    case TDataDelimiter::Space: return QLatin1Char(' ');
    case TDataDelimiter::Tab: return QLatin1Char('\t');
    case TDataDelimiter::Comma: return QLatin1Char(',');
    case TDataDelimiter::Colon: return QLatin1Char(';');  // the list's "Colon" has always written a semicolon
    case TDataDelimiter::Custom: break;
  }
  return custom.isEmpty() ? QLatin1Char(' ') : custom.front();
}

}  // namespace

// FChart is null for a panel that is not a chart, which hides the Data tab and makes the native
// stream a plain component stream.
TPloExportDialog::TPloExportDialog(TCustomPloPanel& panel) : FPanel(panel), FChart(dynamic_cast<TCustomChart*>(&panel)) {
  // Stored sizes from another session may be anything: kept within the fields' range.
  FWidth = std::clamp(PloReadRegistryInteger(ExportWidthName, panel.Width()), 0, MaxPictureSize);
  FHeight = std::clamp(PloReadRegistryInteger(ExportHeightName, panel.Height()), 0, MaxPictureSize);
  // Ratio taken once from the starting size, e.g. 800 by 600 gives 1.333; a zero height falls back
  // to 1 so the setters never divide by zero.
  FAspectRatio = FHeight > 0 ? double(FWidth) / FHeight : 1.0;

  for (const TClassInfo* formatClass : TPloExportFormats::Classes()) {
    // Each format instance is owned by FFormats and already bound to the panel, so later exports
    // need no SetPanel.
    FFormats.push_back(TPloExportFormats::Create(*formatClass));
    FFormats.back()->SetPanel(&panel);
  }
  // Sorted by description ignoring "&" and case; the sort is stable, so equal descriptions keep
  // their registration order.
  std::stable_sort(FFormats.begin(), FFormats.end(), [](const auto& a, const auto& b) {
    return WithoutAmpersand(a->Description()).compare(WithoutAmpersand(b->Description()), Qt::CaseInsensitive) < 0;
  });
  std::vector<TPloExportFormat*> formats;
  for (const auto& format : FFormats) formats.push_back(format.get());
  // JoinFilters numbers each format's filter entries in this sorted order, and Save relies on that
  // to map the chosen filter index back to a format.
  FPictureFilter = JoinFilters(formats);
  // The default XML encoding is the ANSI name, which XMLEncodings always lists.
  Data.XMLEncoding = EncodingName(TPloTextEncoding::Ansi);
}

TPloExportDialog::~TPloExportDialog() = default;

// ---- Picture tab -------------------------------------------------------------------------------

QStringList TPloExportDialog::FormatNames() const {
  QStringList names;
  for (const auto& format : FFormats) names << WithoutAmpersand(format->Description());
  return names;
}

void TPloExportDialog::SetFormatIndex(int index) {
  // Rejects indices outside FFormats, so SelectedFormat can index without checking.
  if (index < 0 || index >= int(FFormats.size())) throw EListError(PlatformConsts::SListIndexError.arg(index));
  FFormatIndex = index;
}

void TPloExportDialog::SetPictureWidth(int value) {
  CheckPictureSize("Width", value);
  FWidth = value;
  // The other side follows the starting ratio and is clamped, e.g. width 400 at 1.333 gives height
  // 300, while width 3000 at ratio 0.5 would give 6000 and is clamped to 3000.
  if (FKeepAspectRatio && FAspectRatio > 0) FHeight = std::clamp(int(Round(value / FAspectRatio)), 0, MaxPictureSize);
}

void TPloExportDialog::SetPictureHeight(int value) {
  CheckPictureSize("Height", value);
  FHeight = value;
  // Height times the ratio, e.g. 300 at 1.333 gives 400, clamped the same way.
  if (FKeepAspectRatio) FWidth = std::clamp(int(Round(value * FAspectRatio)), 0, MaxPictureSize);
}

const std::vector<float>& TPloExportDialog::ScaleChoices() {
  // Only these exact values are accepted, because SetPictureScale compares floats for equality.
  static const std::vector<float> choices = {0.25f, 0.5f, 1, 2, 3, 4, 5, 10};
  return choices;
}

void TPloExportDialog::SetPictureScale(float value) {
  const auto& choices = ScaleChoices();
  const auto at = std::find(choices.begin(), choices.end(), value);
  // A value not in the list raises with the list-index message and leaves FScale unchanged.
  if (at == choices.end()) throw EListError(PlatformConsts::SListIndexError.arg(double(value)));
  FScale = value;
}

// Pushes the dialog's size and scale into the selected format before any export; PictureFileSize
// also calls it to restore them after sampling.
TPloExportFormat& TPloExportDialog::PreparedFormat() const {
  TPloExportFormat& format = SelectedFormat();
  format.SetWidth(FWidth);
  format.SetHeight(FHeight);
  format.SetScale(FScale);
  return format;
}

int64_t TPloExportDialog::PictureFileSize() {
  TPloExportFormat& format = PreparedFormat();
  // A format that can compute its size without drawing answers here, and nothing is drawn.
  if (const std::optional<int64_t> known = format.KnownFileSize()) return *known;
  // The format's settings other than the size say what one drawing measures.
  QString key = format.ClassName();
  // The key is the class name plus every published property except the size, e.g. scale, DPI or
  // quality. Changing any of these takes a new sample, while typing a new size reuses the old one.
  for (const TPropInfo* prop : format.ClassType().Properties())
    if (prop->Name != u"Width" && prop->Name != u"Height")
      key += QLatin1Char('|') + prop->Name + QLatin1Char('=') + GetPropValue(format, prop->Name).toString();
  auto* raster = dynamic_cast<TRasterExportFormat*>(&format);
  // The filters are not a property string, so their count is added to the key.
  if (raster) key += QStringLiteral("|filters=%1").arg(raster->Filters().Count());
  auto sample = FSampledSizes.find(key);
  if (sample == FSampledSizes.end()) {
    const TBusyCursor busy;
    format.SetWidth(0);  // the panel's own size
    format.SetHeight(0);
    // Drawn once at the panel's size; pixels is kept at 1 or more so the scaling below never
    // divides by zero.
    const int64_t bytes = format.SaveToBytes().size();
    const int64_t pixels = std::max<int64_t>(1, int64_t(FPanel.Width()) * FPanel.Height());
    PreparedFormat();  // the fields' size again
    sample = FSampledSizes.emplace(key, std::make_pair(bytes, pixels)).first;
  }
  const auto [bytes, pixels] = sample->second;
  if (!raster) return bytes;  // a drawing's records do not grow with the picture
  // Raster bytes scale with the pixel count, e.g. 60000 bytes sampled at 400 by 300 (120000
  // pixels) estimate 240000 bytes at 800 by 600.
  return Round(double(bytes) * (double(FWidth) * FHeight) / double(pixels));
}

// ---- Native tab --------------------------------------------------------------------------------

QString TPloExportDialog::NativeFileExtension() const {
  switch (FNativeFormat) {
    case TNativeFormat::Text: return QStringLiteral("txt");
    case TNativeFormat::XML: return QStringLiteral("xml");
    case TNativeFormat::Binary: break;
  }
  // Binary uses the native extension from PloConst.
  return PloConst::NativeFileExtension;
}

QByteArray TPloExportDialog::NativeBytes() const {
  TMemoryStream stream;
  // A panel that is not a chart is written as a component; a chart is written in the XML, text or
  // binary form, each honouring Include Series data.
  if (!FChart) WriteComponentToStream(&FPanel, stream);
  else if (FNativeFormat == TNativeFormat::XML) WriteChartToXMLStream(FChart, stream, FIncludeSeriesData, true);
  else WriteChartToStream(FChart, stream, FIncludeSeriesData, FNativeFormat == TNativeFormat::Text);
  return stream.Data();
}

QString TPloExportDialog::NativeFileSizeText() const {
  // Builds the whole native stream only to measure it.
  return Format(QStringLiteral("%d bytes"), {int(NativeBytes().size())});
}

// ---- Data tab ----------------------------------------------------------------------------------

QStringList TPloExportDialog::SeriesNames() const {
  QStringList names{AllSeries};
  if (FChart)
    for (int i = 0; i < FChart->SeriesCount(); ++i) {
      const TChartSeries* series = FChart->Series(i);
      // A blank or all-space title falls back to the series' component name.
      names << (series->Title().trimmed().isEmpty() ? series->Name() : series->Title());
    }
  return names;
}

void TPloExportDialog::SetSeriesIndex(int index) {
  // Bounds come from SeriesNames, so the valid range is 0 to the series count, with 0 meaning
  // "(all)".
  if (index < 0 || index >= int(SeriesNames().size())) throw EListError(PlatformConsts::SListIndexError.arg(index));
  FSeriesIndex = index;
}

const QStringList& TPloExportDialog::XMLEncodings() {
  static const QStringList encodings = [] {
    QStringList names{QStringLiteral("windows-1252"), QStringLiteral("ISO-8859-1"), QStringLiteral("UTF-8"),
                      QStringLiteral("UTF-16")};
    // Adds the ANSI encoding's name only when it is not already one of the four, so the list has
    // no duplicates; the list is built once, on the first call.
    if (!names.contains(EncodingName(TPloTextEncoding::Ansi))) names << EncodingName(TPloTextEncoding::Ansi);
    return names;
  }();
  return encodings;
}

std::unique_ptr<TSeriesData> TPloExportDialog::CreateDataExporter() const {
  // Callers must check DataTabVisible first; without a chart this assertion fails.
  PloAssert(FChart != nullptr, QStringLiteral("The data of a panel that is not a chart"));
  // Index 0 or any index beyond the series count gives a null series; any other index i exports
  // series i-1, e.g. index 2 is the second series.
  TChartSeries* series = FSeriesIndex > 0 && FSeriesIndex <= FChart->SeriesCount() ? FChart->Series(FSeriesIndex - 1) : nullptr;
  std::unique_ptr<TSeriesData> exporter;
  switch (Data.Format) {
    case TDataFormat::Text: {
      auto text = std::make_unique<TSeriesDataText>(FChart, series);
      text->TextDelimiter = DelimiterChar(Data.Delimiter, Data.CustomDelimiter);
      text->TextQuotes = Data.TextQuotes;
      exporter = std::move(text);
      break;
    }
    case TDataFormat::XML: {
      auto xml = std::make_unique<TSeriesDataXML>(FChart, series);
      xml->Encoding = Data.XMLEncoding;
      exporter = std::move(xml);
      break;
    }
    case TDataFormat::HTML: exporter = std::make_unique<TSeriesDataHTML>(FChart, series); break;
    case TDataFormat::Excel: exporter = std::make_unique<TSeriesDataXLS>(FChart, series); break;
    case TDataFormat::JSON: {
      auto json = std::make_unique<TSeriesDataJSON>(FChart, series);
      json->DateTimeFormat = Data.JSONDateTimeFormat;
      exporter = std::move(json);
      break;
    }
  }
  // Only the three text-based formats take the Encoding choice; Excel and JSON keep the exporter's
  // own file encoding.
  if (Data.Format == TDataFormat::Text || Data.Format == TDataFormat::XML || Data.Format == TDataFormat::HTML)
    exporter->FileEncoding = TextEncodingOf(Data.Encoding);
  exporter->IncludeLabels = Data.IncludeLabels;
  exporter->IncludeIndex = Data.IncludeIndex;
  exporter->IncludeHeader = Data.IncludeHeader;
  exporter->IncludeColors = Data.IncludeColors;
  exporter->UseSeriesFormat = Data.UseSeriesFormat;
  // A custom value format applies only when the series' own format is off; otherwise the
  // exporter's ValueFormat stays as made.
  if (!Data.UseSeriesFormat) exporter->ValueFormat = Data.ValueFormat;
  return exporter;
}

QString TPloExportDialog::DataPreviewText() const {
  // Excel has no text preview, and no exporter is built for it.
  return Data.Format == TDataFormat::Excel ? QString() : CreateDataExporter()->AsString();
}

QString TPloExportDialog::DataFilter() {
  // Entries 1 to 5 are the delimiters in TDataDelimiter order and entries 6 to 9 are XML, HTML,
  // Excel and JSON, matching DataFilterIndex and ChooseDataFilterIndex.
  return QStringLiteral(
      "Space delimited text files (*.txt)|*.txt|Tab delimited text files (*.txt)|*.txt|"
      "Comma delimited text files (*.csv)|*.csv|Colon delimited text files (*.txt)|*.txt|"
      "Custom delimited text files (*.txt)|*.txt|XML files (*.xml)|*.xml|HTML files (*.htm)|*.htm|"
      "Microsoft Excel files (*.xls)|*.xls|JSON files (*.json)|*.json");
}

int TPloExportDialog::DataFilterIndex() const {
  // One-based, e.g. Text with Comma gives 2 + 1 = 3, XML gives 1 + 5 = 6 and JSON gives 4 + 5 = 9.
  return Data.Format == TDataFormat::Text ? int(Data.Delimiter) + 1 : int(Data.Format) + DelimiterEntries;
}

void TPloExportDialog::ChooseDataFilterIndex(int index) {
  // Reverse of DataFilterIndex: entries 6 to 9 choose a format (8 gives Excel), entries 1 to 5
  // choose Text with delimiter index-1, and any other index changes nothing.
  if (index > DelimiterEntries && index <= DelimiterEntries + int(TDataFormat::JSON)) {
    Data.Format = TDataFormat(index - DelimiterEntries);
  } else if (index >= 1 && index <= DelimiterEntries) {
    Data.Format = TDataFormat::Text;
    Data.Delimiter = TDataDelimiter(index - 1);
  }
}

// ---- buttons -----------------------------------------------------------------------------------

bool TPloExportDialog::CopyEnabled() const {
  switch (FTab) {
    case TExportTab::Picture: return true;
    // Data is copied only as text, so it needs a chart and a format other than Excel.
    case TExportTab::Data: return FChart && Data.Format != TDataFormat::Excel;
    // Only the text and XML native forms can go to the clipboard as text.
    case TExportTab::Native: return FNativeFormat != TNativeFormat::Binary;
  }
  return false;
}

bool TPloExportDialog::SaveEnabled() const {
  // Save also allows what Copy cannot: binary native files and Excel data.
  return CopyEnabled() || FTab == TExportTab::Native || (FTab == TExportTab::Data && FChart);
}

bool TPloExportDialog::SendEnabled() {
  // The desktop is asked on the first call only; the cached answer, true or false, is reused after
  // that.
  if (!FMailAvailable) FMailAvailable = DesktopServices().MailAvailable();
  return *FMailAvailable && SaveEnabled();
}

bool TPloExportDialog::PreviewEnabled() const {
  if (!CopyEnabled()) return false;
  if (FTab != TExportTab::Picture) return true;
  // The desktop has a program for the type only when it knows the extension.
  return !QMimeDatabase().mimeTypeForFile(QStringLiteral("picture.") + SelectedFormat().FileExtension(),
                                          QMimeDatabase::MatchExtension).isDefault();
}

QString TPloExportDialog::CurrentExtension() const {
  switch (FTab) {
    case TExportTab::Picture: return SelectedFormat().FileExtension();
    case TExportTab::Native: return NativeFileExtension();
    case TExportTab::Data: break;
  }
  // Indexed by TDataFormat in its declared order: Text, XML, HTML, Excel, JSON.
  static const char* const extensions[] = {"txt", "xml", "htm", "xls", "json"};
  // Comma-delimited text is saved as csv, matching its filter entry.
  if (Data.Format == TDataFormat::Text && Data.Delimiter == TDataDelimiter::Comma) return QStringLiteral("csv");
  return QLatin1String(extensions[int(Data.Format)]);
}

void TPloExportDialog::WriteCurrentTo(const QString& fileName) {
  const TBusyCursor busy;
  switch (FTab) {
    // Picture export goes through the prepared format, so the size fields and scale apply.
    case TExportTab::Picture: PreparedFormat().SaveToFile(fileName); return;
    case TExportTab::Native: {
      const QByteArray bytes = NativeBytes();
      // The native bytes are built before the file is opened, so a failure while streaming does
      // not touch the file.
      TFileStream file(fileName, fmCreate);
      file.WriteBuffer(bytes.constData(), bytes.size());
      return;
    }
    case TExportTab::Data: CreateDataExporter()->SaveToFile(fileName); return;
  }
}

void TPloExportDialog::Copy() {
  if (!CopyEnabled()) return;
  const TBusyCursor busy;
  switch (FTab) {
    case TExportTab::Picture: PreparedFormat().CopyToClipboard(); return;
    // Native text and XML forms are read back as UTF-8 text; CopyEnabled keeps the binary form
    // out.
    case TExportTab::Native: Clipboard()->SetAsText(QString::fromUtf8(NativeBytes())); return;
    case TExportTab::Data: Clipboard()->SetAsText(CreateDataExporter()->AsString()); return;
  }
}

bool TPloExportDialog::Save() {
  if (!SaveEnabled()) return false;
  TSaveFileRequest request;
  switch (FTab) {
    case TExportTab::Picture: {
      const TPloExportFormat& format = SelectedFormat();
      // Entries and FilterIndex come from JoinFilters, so the selected format's own entry is
      // preselected.
      request.Filter = FPictureFilter;
      request.FilterIndex = format.FilterIndex();
      request.DefaultExtension = format.FileExtension();
      break;
    }
    case TExportTab::Native: {
      const QString ext = NativeFileExtension();
      // The native filter has a single entry named after the current extension.
      request.Filter = QStringLiteral("Plotwise files (*.%1)|*.%1").arg(ext);
      request.DefaultExtension = ext;
      break;
    }
    case TExportTab::Data:
      request.Filter = DataFilter();
      request.FilterIndex = DataFilterIndex();
      request.DefaultExtension = CurrentExtension();
      break;
  }
  // The suggested name is the mail subject text plus the extension, the same name Send and Preview
  // use.
  request.FileName = PloConst::PloMsgEmailSubject + QLatin1Char('.') + request.DefaultExtension;
  const std::optional<TSaveFileAnswer> answer = DialogProvider().SaveFileName(request);
  // No answer means the user cancelled, and nothing is written.
  if (!answer) return false;
  QString fileName = answer->FileName;
  switch (FTab) {
    case TExportTab::Picture: {
      // The file's extension picks the format; else the filter entry chosen; else the selection.
      const QString ext = QFileInfo(fileName).suffix();
      auto byExtension = std::find_if(FFormats.begin(), FFormats.end(), [&](const auto& f) { return f->HandlesExtension(ext); });
      auto byFilter = std::find_if(FFormats.begin(), FFormats.end(),
                                   [&](const auto& f) { return f->WantsFilterIndex(answer->FilterIndex); });
      // The format owning the chosen filter entry learns which of its entries was picked, even
      // when the extension names a different format.
      if (byFilter != FFormats.end()) (*byFilter)->ChooseFilterIndex(answer->FilterIndex);
      // E.g. "chart.png" with the PDF entry chosen picks PNG; a name without a known extension
      // falls back to the filter's format, then to the current selection.
      const auto chosen = byExtension != FFormats.end() ? byExtension : byFilter != FFormats.end() ? byFilter : FFormats.begin() + FFormatIndex;
      // The chosen format becomes the selection, so WriteCurrentTo's PreparedFormat uses it.
      FFormatIndex = int(chosen - FFormats.begin());
      break;
    }
    case TExportTab::Native: {
      const QFileInfo info(fileName);
      // Whatever extension was typed is replaced, e.g. "plot.dat" with the XML form becomes
      // "plot.xml".
      fileName = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + NativeFileExtension();
      break;
    }
    // The chosen entry sets the format and delimiter before writing, so the file matches the entry
    // rather than the earlier choices.
    case TExportTab::Data: ChooseDataFilterIndex(answer->FilterIndex); break;
  }
  WriteCurrentTo(fileName);
  return true;
}

void TPloExportDialog::Send() {
  if (!SendEnabled()) return;
  // Each send gets its own temporary folder.
  auto folder = std::make_unique<QTemporaryDir>();
  if (!folder->isValid()) throw EFCreateError(PlatformConsts::SFCreateError.arg(folder->path()));
  const QString name = PloConst::PloMsgEmailSubject + QLatin1Char('.') + CurrentExtension();
  const QString path = folder->filePath(name);
  WriteCurrentTo(path);
  const int result = DesktopServices().SendMail(PloConst::PloMsgEmailSubject, path, name);
  // On 0 the folder is kept until the dialog goes, because the mail program may still read the
  // file.
  if (result == 0) {
    FSentFolders.push_back(std::move(folder));
    return;
  }
  // The folder and its file go now: the message was not sent.
  folder.reset();
  // A result of 1 returns quietly; any other value raises EExportError with the code, and 3 also
  // adds the login message.
  if (result == 1) return;
  QString message = Format(PloConst::PloMsgCannotEmail, {result});
  if (result == 3) message += PloConst::PloMsgCannotLogin;
  throw EExportError(message);
}

void TPloExportDialog::Preview() {
  if (!PreviewEnabled()) return;
  // One preview folder is made on first use and reused, so a later preview of the same type
  // overwrites its file.
  if (!FPreviewFolder) FPreviewFolder = std::make_unique<QTemporaryDir>();
  if (!FPreviewFolder->isValid()) throw EFCreateError(PlatformConsts::SFCreateError.arg(FPreviewFolder->path()));
  const QString path = FPreviewFolder->filePath(PloConst::PloMsgEmailSubject + QLatin1Char('.') + CurrentExtension());
  WriteCurrentTo(path);
  // The file stays until the dialog, and with it the folder, is destroyed.
  DesktopServices().OpenFile(path);
}

void TPloExportDialog::Close() {
  // Only the size fields are stored; scale, format and data choices are not.
  PloWriteRegistryInteger(ExportWidthName, FWidth);
  PloWriteRegistryInteger(ExportHeightName, FHeight);
}

}  // namespace plo

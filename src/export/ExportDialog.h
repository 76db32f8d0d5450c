#pragma once
// The export dialog's state and its buttons: a panel's picture in any registered format,
// a chart in the native format, or a chart's data, copied, saved, sent by e-mail or
// previewed. Everything a user answers (the file to save to) goes through the dialog
// provider (platform/Dialogs.h), and mail and opening files through the desktop services
// (platform/Desktop.h), so a program shows it with any widgets and a test drives it with
// injected answers. Writing (Copy, Save, Send, Preview and the one drawing that measures a
// file size) shows the busy cursor.
//
// The picture size fields are kept per user as "ExportWidth" and "ExportHeight" of the
// editor key (platform/Settings.h): read when the dialog is made, written by Close.
#include "export/ExportFormats.h"
#include "export/SeriesData.h"

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace plo {

class TCustomChart;
class TCustomPloPanel;

enum class TExportTab { Picture, Native, Data };
enum class TNativeFormat { Binary, Text, XML };
enum class TDataFormat { Text, XML, HTML, Excel, JSON };
enum class TDataDelimiter { Space, Tab, Comma, Colon, Custom };
// "&Encoding:" in its list's order.
enum class TDataEncoding { Ascii, BigEndianUnicode, Default, Unicode, UTF7, UTF8 };

class TPloExportDialog {
public:
  // The panel must outlive the dialog. Every registered picture format is made for it.
  explicit TPloExportDialog(TCustomPloPanel& panel);
  ~TPloExportDialog();
  TPloExportDialog(const TPloExportDialog&) = delete;
  TPloExportDialog& operator=(const TPloExportDialog&) = delete;

  TCustomPloPanel& Panel() const { return FPanel; }
  // The panel as a chart with axes, else null (no Data tab, no "Include Series data").
  TCustomChart* Chart() const { return FChart; }
  bool DataTabVisible() const { return FChart != nullptr; }

  TExportTab Tab() const { return FTab; }
  void SetTab(TExportTab tab) { FTab = tab; }

  // ---- Picture tab
  // The formats' descriptions without "&", sorted; the first is selected at the start.
  QStringList FormatNames() const;
  int FormatIndex() const { return FFormatIndex; }
  // Raises EListError with the list-index message for an index outside FormatNames.
  void SetFormatIndex(int index);
  TPloExportFormat& SelectedFormat() const { return *FFormats[size_t(FFormatIndex)]; }
  // The joined filter of the picture save dialog (formats in FormatNames' order).
  const QString& PictureFilter() const { return FPictureFilter; }

  int PictureWidth() const { return FWidth; }
  int PictureHeight() const { return FHeight; }
  // 0 to MaxPictureSize; others raise EPropertyError and change nothing. With
  // KeepAspectRatio the other side follows, rounded, at the ratio taken at the start.
  void SetPictureWidth(int value);
  void SetPictureHeight(int value);
  static constexpr int MaxPictureSize = 3000;
  bool KeepAspectRatio() const { return FKeepAspectRatio; }
  void SetKeepAspectRatio(bool value) { FKeepAspectRatio = value; }
  double AspectRatio() const { return FAspectRatio; }
  // "Sc&ale:" entries and the selected one (the format's Scale follows it).
  static const std::vector<float>& ScaleChoices();
  float PictureScale() const { return FScale; }
  void SetPictureScale(float value);
  // Bytes of the file the selected format would write at the fields' size: exact when the
  // format knows it without drawing, else measured from one drawing at the panel's size
  // per format and settings (kept between calls) and, for pictures of pixels, scaled by
  // the number of pixels. Typing a size never draws the panel.
  int64_t PictureFileSize();

  // ---- Native tab
  bool IncludeSeriesData() const { return FIncludeSeriesData; }
  void SetIncludeSeriesData(bool value) { FIncludeSeriesData = value; }
  TNativeFormat NativeFormat() const { return FNativeFormat; }
  void SetNativeFormat(TNativeFormat value) { FNativeFormat = value; }
  // The native stream (a chart in its file form, another panel as a component stream).
  QByteArray NativeBytes() const;
  // "&File size:": "%d bytes".
  QString NativeFileSizeText() const;
  // "&View..." is for the text forms only.
  bool NativeViewEnabled() const { return FNativeFormat != TNativeFormat::Binary; }
  QString NativeFileExtension() const;  // "plo", "txt" or "xml"

  // ---- Data tab
  // "(all)" and then each series' title.
  QStringList SeriesNames() const;
  int SeriesIndex() const { return FSeriesIndex; }
  void SetSeriesIndex(int index);
  // The Data tab's controls, as plain values: a control's state is its field.
  struct TDataChoices {
    TDataFormat Format = TDataFormat::Text;
    bool IncludeIndex = false;
    bool IncludeLabels = true;
    bool IncludeHeader = true;
    bool IncludeColors = false;
    TDataDelimiter Delimiter = TDataDelimiter::Tab;
    QString CustomDelimiter;  // its first character; a blank when empty
    QString TextQuotes;
    TDataEncoding Encoding = TDataEncoding::Default;
    QString XMLEncoding;  // one of XMLEncodings
    bool UseSeriesFormat = true;
    QString ValueFormat;
    TJSONDateTimeFormat JSONDateTimeFormat = jdJavaScript;
  };
  TDataChoices Data;
  // "&XML Encoding:" entries; the default encoding's name is among them.
  static const QStringList& XMLEncodings();
  // Which data controls are enabled for the format chosen.
  bool DelimiterEnabled() const { return Data.Format == TDataFormat::Text; }
  bool CustomDelimiterEnabled() const { return DelimiterEnabled() && Data.Delimiter == TDataDelimiter::Custom; }
  bool EncodingEnabled() const { return Data.Format != TDataFormat::Excel; }
  bool XMLEncodingEnabled() const { return Data.Format == TDataFormat::XML; }
  bool ValueFormatEnabled() const { return !Data.UseSeriesFormat; }
  bool JSONPageVisible() const { return Data.Format == TDataFormat::JSON; }
  // The exporter the choices describe (Chart must be set).
  std::unique_ptr<TSeriesData> CreateDataExporter() const;
  // "&Preview": the export text (none for Excel).
  QString DataPreviewText() const;
  // The data save dialog's filter and the entry preselected for the choices.
  static QString DataFilter();
  int DataFilterIndex() const;
  // The entry the user chose in the data save dialog: above 5 a format, else Text with
  // that entry's delimiter.
  void ChooseDataFilterIndex(int index);

  // ---- buttons
  bool CopyEnabled() const;
  bool SaveEnabled() const;
  // Like Save, and never again once the desktop says mail is missing (asked once).
  bool SendEnabled();
  bool PreviewEnabled() const;
  void Copy();
  // Asks for the file through the dialog provider; false when the user cancelled.
  bool Save();
  // Writes the current export into a private temporary folder as "Plotwise.<ext>" and
  // starts a message with it attached. Raises EExportError with PloMsgCannotEmail for a
  // failure; a cancelled message leaves no file.
  void Send();
  // Writes the picture into the dialog's private temporary folder and opens it with the
  // desktop's program for its type (the file stays until the dialog is freed).
  void Preview();
  // Stores the picture size fields.
  void Close();

private:
  // The file extension and bytes of the current tab's export.
  QString CurrentExtension() const;
  QByteArray CurrentBytes();
  // The selected format with the fields' size and scale.
  TPloExportFormat& PreparedFormat() const;
  void WriteCurrentTo(const QString& fileName);

  TCustomPloPanel& FPanel;
  TCustomChart* FChart = nullptr;
  TExportTab FTab = TExportTab::Picture;
  std::vector<std::unique_ptr<TPloExportFormat>> FFormats;  // in FormatNames' order
  QString FPictureFilter;
  int FFormatIndex = 0;
  int FWidth = 0;
  int FHeight = 0;
  double FAspectRatio = 1;
  bool FKeepAspectRatio = true;
  float FScale = 1;
  // Measured file sizes by format and settings: bytes and the pixels drawn for them.
  std::map<QString, std::pair<int64_t, int64_t>> FSampledSizes;
  bool FIncludeSeriesData = true;
  TNativeFormat FNativeFormat = TNativeFormat::Binary;
  int FSeriesIndex = 0;
  std::optional<bool> FMailAvailable;
  // Preview files; removed with the dialog.
  std::unique_ptr<QTemporaryDir> FPreviewFolder;
  // Folders of files handed to the mail program, which may read them after Send returns.
  std::vector<std::unique_ptr<QTemporaryDir>> FSentFolders;
};

}  // namespace plo

#pragma once
// The export dialog's window: the form "Export Dialog" with the tabs "Picture", "Native"
// and "Data" and the buttons "&Copy", "&Save...", "S&end...", "&Preview..." and "Close",
// built in code over the dialog's state (TPloExportDialog). The state is kept in one
// place: a control the user changes writes to the dialog (or, on the Options page, to the
// selected format through its options panel), and then every control is set again from
// the dialog, enabling and visibility included (ReadState).
#include "export/ExportDialog.h"
#include "platform/StdCtrls.h"

#include <memory>

namespace plo {

class TPageControl;
class TTabSheet;
class TUpDown;

class TPloExportWindow : public TForm {
  PLO_CLASS(TPloExportWindow)
public:
  // A window for `panel`, which must outlive it; hidden until shown.
  TPloExportWindow(TComponent* owner, TCustomPloPanel& panel);
  ~TPloExportWindow() override;

  TPloExportDialog& Dialog() const { return *FDialog; }

  // ---- the controls (owned by the window)
  TPageControl* Tabs = nullptr;
  TTabSheet* PictureTab = nullptr;
  TTabSheet* NativeTab = nullptr;
  TTabSheet* DataTab = nullptr;
  TButton* CopyButton = nullptr;
  TButton* SaveButton = nullptr;
  TButton* SendButton = nullptr;
  TButton* PreviewButton = nullptr;
  TButton* CloseButton = nullptr;

  // Picture tab
  TComboBox* FormatList = nullptr;
  TPageControl* PicturePages = nullptr;
  TTabSheet* OptionsPage = nullptr;
  TTabSheet* SizePage = nullptr;
  TEdit* WidthEdit = nullptr;
  TUpDown* WidthUpDown = nullptr;
  TEdit* HeightEdit = nullptr;
  TUpDown* HeightUpDown = nullptr;
  TCheckBox* KeepAspectRatio = nullptr;
  TLabel* PictureFileSize = nullptr;
  TComboBox* ScaleList = nullptr;

  // Native tab
  TCheckBox* IncludeSeriesData = nullptr;
  TRadioGroup* NativeFormat = nullptr;
  TLabel* NativeFileSize = nullptr;
  TButton* ViewButton = nullptr;

  // Data tab
  TLabel* SeriesCaption = nullptr;
  TComboBox* SeriesList = nullptr;
  TComboBox* DataFormatList = nullptr;
  TPageControl* DataPages = nullptr;
  TTabSheet* IncludePage = nullptr;
  TTabSheet* DataOptionsPage = nullptr;
  TTabSheet* FormatPage = nullptr;
  TTabSheet* JSONPage = nullptr;
  TCheckBox* IncludeIndex = nullptr;
  TCheckBox* IncludeLabels = nullptr;
  TCheckBox* IncludeHeader = nullptr;
  TCheckBox* IncludeColors = nullptr;
  TComboBox* DelimiterList = nullptr;
  TEdit* CustomDelimiter = nullptr;
  TEdit* TextQuotes = nullptr;
  TComboBox* EncodingList = nullptr;
  TComboBox* XMLEncodingList = nullptr;
  TCheckBox* UseSeriesFormat = nullptr;
  TEdit* ValueFormat = nullptr;
  TButton* ValueFormatButton = nullptr;
  TRadioGroup* JSONDateTimeFormat = nullptr;
  TButton* DataPreviewButton = nullptr;

  // Sets every control from the dialog's state.
  void ReadState();

protected:
  void DoShow() override;
  // Hidden by Close or at the end of ShowModal: the dialog stores the picture size.
  void DoHide() override;

private:
  void BuildPictureTab();
  void BuildNativeTab();
  void BuildDataTab();
  void BuildButtons();
  // The user changed a control: `change` writes it to the dialog, then the controls
  // follow the dialog.
  void Changed(const std::function<void()>& change);
  // The selected format's options panel on the Options page, or the Size page alone.
  void ShowFormatOptions();
  // Turns to the Options page when the selected format has one, else to the Size page.
  void ShowFormatPage();
  void SizeTyped(TEdit& edit, bool width);

  std::unique_ptr<TPloExportDialog> FDialog;
  bool FReading = false;
};

// Shows the export dialog for `panel` modally; the picture size is stored when it closes.
void ShowExportDialog(TCustomPloPanel& panel);

// A modal window titled `title` showing `text` read-only in a memo (the native text's
// "&View..." and the data's "&Preview").
void ShowTextViewer(const QString& title, const QString& text);

}  // namespace plo

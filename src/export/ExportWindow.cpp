/*
 * Builds the export window's controls in code and keeps them in step with the TPloExportDialog it
 * owns. Each control's handler passes a closure to Changed, which runs it against the dialog and
 * then calls ReadState to set every control from the dialog again. FReading is set for the whole
 * of that pass, so a handler reached while ReadState is setting controls does not write back into
 * the dialog. The selected picture format's options panel is borrowed from the format:
 * ShowFormatOptions puts it on the Options page, and the destructor takes it off again.
 * ShowTextViewer is a plain modal memo window used by the View and Preview buttons.
 */
#include "export/ExportWindow.h"

#include "export/ExportOptions.h"
#include "export/ValueFormatEditor.h"
#include "panel/PloPanel.h"
#include "platform/ComCtrls.h"
#include "platform/SysUtils.h"

namespace plo {

namespace {

// The window's layout, in pixels at 96 pixels per inch.
constexpr int Margin = 8;
constexpr int RowHeight = 28;
constexpr int ButtonWidth = 80, ButtonHeight = 25;
// The outer page control's size, from which the form's client area is derived: 470 + 2 × 8 = 486
// wide, and 300 + 3 × 8 + 25 = 349 high, with one margin above the tabs, one between the tabs and
// the buttons, and one below.
constexpr int TabsWidth = 470, TabsHeight = 300;
constexpr int EditHeight = 21;

// Passes `parent` to the constructor and also sets it as the parent before placing the control, so
// each builder below needs only one call per control and keeps the returned pointer in a member.
template <class T>
T* Add(TWinControl* parent, int left, int top, int width, int height) {
  auto* control = new T(parent);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

TLabel* AddLabel(TWinControl* parent, const QString& caption, int left, int top) {
  // The 3-pixel drop lines a label's text up with a 21-pixel edit or list placed at the same top
  // on its row.
  auto* label = Add<TLabel>(parent, left, top + 3, 0, 0);
  label->SetCaption(caption);
  return label;
}

// A check box is 17 pixels high; the width defaults to 180 so that long captions are not cut.
TCheckBox* AddCheckBox(TWinControl* parent, const QString& caption, int left, int top, int width = 180) {
  auto* box = Add<TCheckBox>(parent, left, top, width, 17);
  box->SetCaption(caption);
  return box;
}

TButton* AddButton(TWinControl* parent, const QString& caption, int left, int top, int width = ButtonWidth) {
  auto* button = Add<TButton>(parent, left, top, width, ButtonHeight);
  button->SetCaption(caption);
  return button;
}

// csDropDownList lets the user choose but not type. Handlers cast ItemIndex straight to enums such
// as TDataFormat or TDataDelimiter, so the order of `items` must match those enums.
TComboBox* AddList(TWinControl* parent, const QStringList& items, int left, int top, int width) {
  auto* list = Add<TComboBox>(parent, left, top, width, EditHeight);
  list->SetStyle(csDropDownList);
  for (const QString& item : items) list->Items()->Add(item);
  return list;
}

TRadioGroup* AddRadioGroup(TWinControl* parent, const QString& caption, const QStringList& items, int left, int top,
                           int width, int height) {
  auto* group = Add<TRadioGroup>(parent, left, top, width, height);
  group->SetCaption(caption);
  for (const QString& item : items) group->Items()->Add(item);
  return group;
}

// Each new sheet is added after the existing ones, so the order of calls gives the order of the
// tabs.
TTabSheet* AddPage(TPageControl* pages, const QString& caption) {
  auto* page = new TTabSheet(pages);
  page->SetPageControl(pages);
  page->SetCaption(caption);
  return page;
}

// A whole number typed in an edit box, when it is one.
std::optional<int> TypedNumber(const TEdit& edit) {
  // Blanks around the text are trimmed first: " 12 " gives 12, while "" or "12px" gives no value.
  bool ok = false;
  const int value = edit.Text().trimmed().toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// Sets an edit box's text only when it differs, so that the caret of the box being
// typed in stays where it is.
void ShowText(TEdit& edit, const QString& text) {
  if (edit.Text() != text) edit.SetText(text);
}

void ShowNumber(TEdit& edit, int value) {
  // Compares values, not text. If the dialog wants 640 and "0640" is typed, the box is left alone;
  // if "64" is typed, it is rewritten to "640". An empty or non-numeric box always differs from a
  // number, so it is filled in.
  if (TypedNumber(edit) != value) ShowText(edit, QString::number(value));
}

// Shows at most two decimals and drops trailing zeros, so a scale of 1 shows as 1 and 0.5 keeps
// its one decimal.
QString ScaleText(float scale) { return FormatFloat(QStringLiteral("0.##"), scale); }

}  // namespace

PLO_PUBLISH(TPloExportWindow, TForm, table) {}

// The dialog is made before any control so that the lists can be filled from it. Every build step
// runs before ReadState because ReadState touches every control. ShowFormatPage comes last, so the
// Picture tab opens on the page that ReadState left visible.
TPloExportWindow::TPloExportWindow(TComponent* owner, TCustomPloPanel& panel)
    : TForm(owner), FDialog(std::make_unique<TPloExportDialog>(panel)) {
  SetCaption(QStringLiteral("Export Dialog"));
  SetClientWidth(TabsWidth + 2 * Margin);
  SetClientHeight(TabsHeight + 3 * Margin + ButtonHeight);
  SetPosition(poScreenCenter);
  Tabs = Add<TPageControl>(this, Margin, Margin, TabsWidth, TabsHeight);
  PictureTab = AddPage(Tabs, QStringLiteral("Picture"));
  NativeTab = AddPage(Tabs, QStringLiteral("Native"));
  DataTab = AddPage(Tabs, QStringLiteral("Data"));
  // Switching tabs is a change of the dialog's state like any other. The active sheet is mapped
  // back to a TExportTab, with Picture for anything that is not Native or Data.
  Tabs->OnChange = [this](TPersistent*) {
    Changed([this] {
      const TTabSheet* page = Tabs->ActivePage();
      FDialog->SetTab(page == NativeTab ? TExportTab::Native : page == DataTab ? TExportTab::Data : TExportTab::Picture);
    });
  };
  BuildPictureTab();
  BuildNativeTab();
  BuildDataTab();
  BuildButtons();
  ReadState();
  ShowFormatPage();
}

// The loop never increments i: each SetParent(nullptr) takes the control out of OptionsPage's
// list, so index 0 names the next one until none are left.
TPloExportWindow::~TPloExportWindow() {
  // The options panels belong to the formats: they leave the window before it goes.
  for (int i = 0; i < OptionsPage->ControlCount();) OptionsPage->Controls(i)->SetParent(nullptr);
}

void TPloExportWindow::BuildPictureTab() {
  FormatList = AddList(PictureTab, FDialog->FormatNames(), Margin, Margin, 180);
  // ShowFormatPage is called outside the Changed closure, so picking a format turns to that
  // format's Options page, or to Size when the format has no panel.
  FormatList->OnChange = [this](TPersistent*) {
    Changed([this] { FDialog->SetFormatIndex(FormatList->ItemIndex()); });
    ShowFormatPage();
  };

  const int pagesTop = Margin + RowHeight + 4;
  // With pagesTop = 8 + 28 + 4 = 40, the inner pages are 470 − 32 = 438 wide and 300 − 40 − 32 − 8
  // = 220 high.
  PicturePages = Add<TPageControl>(PictureTab, Margin, pagesTop, TabsWidth - 4 * Margin, TabsHeight - pagesTop - 4 * Margin - 8);
  OptionsPage = AddPage(PicturePages, QStringLiteral("Options"));
  SizePage = AddPage(PicturePages, QStringLiteral("Size"));

  constexpr int field = 90;
  AddLabel(SizePage, QStringLiteral("&Width:"), Margin, Margin);
  WidthEdit = Add<TEdit>(SizePage, field, Margin, 60, EditHeight);
  WidthUpDown = Add<TUpDown>(SizePage, field + 60, Margin, 17, EditHeight);
  // The up-down stops at the dialog's largest picture size; SizeTyped applies the same bound to
  // typed text.
  WidthUpDown->SetMax(TPloExportDialog::MaxPictureSize);
  WidthUpDown->SetAssociate(WidthEdit);
  // Width and height share SizeTyped; the flag tells it which dialog setter receives the number.
  WidthEdit->OnChange = [this](TPersistent*) { SizeTyped(*WidthEdit, true); };

  AddLabel(SizePage, QStringLiteral("&Height:"), Margin, Margin + RowHeight);
  HeightEdit = Add<TEdit>(SizePage, field, Margin + RowHeight, 60, EditHeight);
  HeightUpDown = Add<TUpDown>(SizePage, field + 60, Margin + RowHeight, 17, EditHeight);
  HeightUpDown->SetMax(TPloExportDialog::MaxPictureSize);
  HeightUpDown->SetAssociate(HeightEdit);
  HeightEdit->OnChange = [this](TPersistent*) { SizeTyped(*HeightEdit, false); };

  KeepAspectRatio = AddCheckBox(SizePage, QStringLiteral("&Keep aspect ratio"), Margin, Margin + 2 * RowHeight);
  KeepAspectRatio->OnClick = [this](TPersistent*) {
    Changed([this] { FDialog->SetKeepAspectRatio(KeepAspectRatio->Checked()); });
  };

  AddLabel(SizePage, QStringLiteral("&File size:"), Margin, Margin + 3 * RowHeight);
  PictureFileSize = AddLabel(SizePage, QString(), field, Margin + 3 * RowHeight);

  QStringList scales;
  for (float scale : TPloExportDialog::ScaleChoices()) scales << ScaleText(scale);
  AddLabel(SizePage, QStringLiteral("Sc&ale:"), Margin, Margin + 4 * RowHeight);
  ScaleList = AddList(SizePage, scales, field, Margin + 4 * RowHeight, 60);
  ScaleList->OnChange = [this](TPersistent*) {
    // ItemIndex indexes ScaleChoices directly, so the list must keep the choices' order as it was
    // filled above.
    Changed([this] { FDialog->SetPictureScale(TPloExportDialog::ScaleChoices()[size_t(ScaleList->ItemIndex())]); });
  };
}

void TPloExportWindow::SizeTyped(TEdit& edit, bool width) {
  // Checked here as well as in Changed, so nothing is parsed while ReadState is rewriting the box.
  if (FReading) return;
  // A box being typed in may hold no number yet, or one out of range: the dialog keeps
  // its size until the box holds one it takes.
  const std::optional<int> value = TypedNumber(edit);
  if (!value || *value < 0 || *value > TPloExportDialog::MaxPictureSize) return;
  // ReadState then rewrites both boxes from the dialog. ShowNumber leaves this box untouched when
  // the dialog kept the typed value, so the caret does not jump.
  Changed([&] { width ? FDialog->SetPictureWidth(*value) : FDialog->SetPictureHeight(*value); });
}

void TPloExportWindow::BuildNativeTab() {
  IncludeSeriesData = AddCheckBox(NativeTab, QStringLiteral("&Include Series data"), Margin, Margin);
  IncludeSeriesData->OnClick = [this](TPersistent*) {
    Changed([this] { FDialog->SetIncludeSeriesData(IncludeSeriesData->Checked()); });
  };
  // The items Binary, Text and XML are cast by position to TNativeFormat in the click handler, so
  // their order must match that enum.
  NativeFormat = AddRadioGroup(NativeTab, QStringLiteral("Format:"),
                               {QStringLiteral("&Binary"), QStringLiteral("&Text"), QStringLiteral("&XML")}, Margin,
                               Margin + RowHeight, 150, 90);
  NativeFormat->OnClick = [this](TPersistent*) {
    Changed([this] { FDialog->SetNativeFormat(TNativeFormat(NativeFormat->ItemIndex())); });
  };
  // The row below the 90-pixel radio group is at 8 + 28 + 90 + 8 = 134.
  const int row = Margin + RowHeight + 90 + Margin;
  AddLabel(NativeTab, QStringLiteral("&File size:"), Margin, row);
  NativeFileSize = AddLabel(NativeTab, QString(), 90, row);
  ViewButton = AddButton(NativeTab, QStringLiteral("&View..."), Margin, row + RowHeight);
  ViewButton->OnClick = [this](TPersistent*) {
    // The native file's bytes are read as UTF-8 for display only; the dialog's state is not
    // touched, so this handler skips Changed.
    ShowTextViewer(Caption(), QString::fromUtf8(FDialog->NativeBytes()));
  };
}

void TPloExportWindow::BuildDataTab() {
  constexpr int field = 70;
  SeriesCaption = AddLabel(DataTab, QStringLiteral("Se&ries:"), Margin, Margin);
  SeriesList = AddList(DataTab, FDialog->SeriesNames(), field, Margin, 160);
  SeriesList->OnChange = [this](TPersistent*) { Changed([this] { FDialog->SetSeriesIndex(SeriesList->ItemIndex()); }); };

  AddLabel(DataTab, QStringLiteral("&Format:"), Margin, Margin + RowHeight);
  DataFormatList = AddList(DataTab,
                           {QStringLiteral("Text"), QStringLiteral("XML"), QStringLiteral("HTML Table"),
                            QStringLiteral("Excel"), QStringLiteral("JSON")},
                           field, Margin + RowHeight, 160);
  DataFormatList->OnChange = [this](TPersistent*) {
    // Writes straight into the dialog's Data choices. The items Text, XML, HTML Table, Excel and
    // JSON are cast by position to TDataFormat.
    Changed([this] { FDialog->Data.Format = TDataFormat(DataFormatList->ItemIndex()); });
  };
  DataPreviewButton = AddButton(DataTab, QStringLiteral("&Preview"), field + 160 + 2 * Margin, Margin + RowHeight - 2);
  DataPreviewButton->OnClick = [this](TPersistent*) { ShowTextViewer(Caption(), FDialog->DataPreviewText()); };

  const int pagesTop = Margin + 2 * RowHeight + 4;
  DataPages = Add<TPageControl>(DataTab, Margin, pagesTop, TabsWidth - 4 * Margin, TabsHeight - pagesTop - 4 * Margin - 8);
  IncludePage = AddPage(DataPages, QStringLiteral("Include"));
  DataOptionsPage = AddPage(DataPages, QStringLiteral("Options"));
  FormatPage = AddPage(DataPages, QStringLiteral("Format"));
  JSONPage = AddPage(DataPages, QStringLiteral("JSON"));

  // The stored handler outlives this call and the helper's parameters, so it copies what it needs:
  // `this`, the `data` accessor, the box itself and the member pointer. That lets one helper wire
  // all four boxes, each to its own bool in TDataChoices.
  auto data = [this] { return &FDialog->Data; };
  const auto checkBox = [&](TCheckBox*& box, const QString& caption, int row, bool TPloExportDialog::TDataChoices::*field) {
    // Rows on the Include page are 22 pixels apart, tighter than RowHeight.
    box = AddCheckBox(IncludePage, caption, Margin, Margin + row * 22);
    TCheckBox* self = box;
    box->OnClick = [this, data, self, field](TPersistent*) { Changed([&] { data()->*field = self->Checked(); }); };
  };
  checkBox(IncludeIndex, QStringLiteral("Point &Index"), 0, &TPloExportDialog::TDataChoices::IncludeIndex);
  checkBox(IncludeLabels, QStringLiteral("Point &Labels"), 1, &TPloExportDialog::TDataChoices::IncludeLabels);
  checkBox(IncludeHeader, QStringLiteral("&Header"), 2, &TPloExportDialog::TDataChoices::IncludeHeader);
  checkBox(IncludeColors, QStringLiteral("Point &Colors"), 3, &TPloExportDialog::TDataChoices::IncludeColors);

  constexpr int optionField = 110;
  AddLabel(DataOptionsPage, QStringLiteral("&Delimiter:"), Margin, Margin);
  DelimiterList = AddList(DataOptionsPage,
                          {QStringLiteral("Space"), QStringLiteral("Tab"), QStringLiteral("Comma"),
                           QStringLiteral("Colon"), QStringLiteral("Custom")},
                          optionField, Margin, 90);
  DelimiterList->OnChange = [this](TPersistent*) {
    Changed([this] { FDialog->Data.Delimiter = TDataDelimiter(DelimiterList->ItemIndex()); });
  };
  CustomDelimiter = Add<TEdit>(DataOptionsPage, optionField + 90 + Margin, Margin, 30, EditHeight);
  // Limited to one character, since the box holds a single delimiter; TextQuotes below is limited
  // the same way.
  CustomDelimiter->SetMaxLength(1);
  CustomDelimiter->OnChange = [this](TPersistent*) {
    Changed([this] { FDialog->Data.CustomDelimiter = CustomDelimiter->Text(); });
  };
  AddLabel(DataOptionsPage, QStringLiteral("Text &Quotes:"), Margin, Margin + RowHeight);
  TextQuotes = Add<TEdit>(DataOptionsPage, optionField, Margin + RowHeight, 30, EditHeight);
  TextQuotes->SetMaxLength(1);
  TextQuotes->OnChange = [this](TPersistent*) {
    Changed([this] { FDialog->Data.TextQuotes = TextQuotes->Text(); });
  };
  AddLabel(DataOptionsPage, QStringLiteral("&Encoding:"), Margin, Margin + 2 * RowHeight);
  EncodingList = AddList(DataOptionsPage,
                         {QStringLiteral("Ascii"), QStringLiteral("Big Endian Unicode"), QStringLiteral("Default"),
                          QStringLiteral("Unicode"), QStringLiteral("UTF-7"), QStringLiteral("UTF-8")},
                         optionField, Margin + 2 * RowHeight, 150);
  EncodingList->OnChange = [this](TPersistent*) {
    Changed([this] { FDialog->Data.Encoding = TDataEncoding(EncodingList->ItemIndex()); });
  };
  AddLabel(DataOptionsPage, QStringLiteral("&XML Encoding:"), Margin, Margin + 3 * RowHeight);
  // The XML encoding is stored as the list's text, not its index; ReadState maps it back with
  // indexOf.
  XMLEncodingList = AddList(DataOptionsPage, TPloExportDialog::XMLEncodings(), optionField, Margin + 3 * RowHeight, 150);
  XMLEncodingList->OnChange = [this](TPersistent*) {
    Changed([this] { FDialog->Data.XMLEncoding = XMLEncodingList->Text(); });
  };

  UseSeriesFormat = AddCheckBox(FormatPage, QStringLiteral("Use Series Format"), Margin, Margin);
  UseSeriesFormat->OnClick = [this](TPersistent*) {
    Changed([this] { FDialog->Data.UseSeriesFormat = UseSeriesFormat->Checked(); });
  };
  AddLabel(FormatPage, QStringLiteral("&Value Format:"), Margin, Margin + RowHeight);
  ValueFormat = Add<TEdit>(FormatPage, optionField, Margin + RowHeight, 150, EditHeight);
  ValueFormat->OnChange = [this](TPersistent*) {
    Changed([this] { FDialog->Data.ValueFormat = ValueFormat->Text(); });
  };
  ValueFormatButton = AddButton(FormatPage, QStringLiteral("..."), optionField + 150 + 4, Margin + RowHeight - 2, 25);
  ValueFormatButton->OnClick = [this](TPersistent*) {
    // The edit's change handler takes the mask into the dialog.
    if (const std::optional<QString> mask = EditValueFormat(ValueFormat->Text())) ValueFormat->SetText(*mask);
  };

  JSONDateTimeFormat = AddRadioGroup(JSONPage, QStringLiteral("&Date Time format:"),
                                     {QStringLiteral("Timestamp"), QStringLiteral("JavaScript")}, Margin, Margin, 200, 70);
  JSONDateTimeFormat->OnClick = [this](TPersistent*) {
    Changed([this] { FDialog->Data.JSONDateTimeFormat = TJSONDateTimeFormat(JSONDateTimeFormat->ItemIndex()); });
  };
}

// Lays out four buttons from the left, each 80 + 8 pixels after the previous one, and puts Close
// at the right.
void TPloExportWindow::BuildButtons() {
  const int top = TabsHeight + 2 * Margin;
  CopyButton = AddButton(this, QStringLiteral("&Copy"), Margin, top);
  CopyButton->OnClick = [this](TPersistent*) { FDialog->Copy(); };
  SaveButton = AddButton(this, QStringLiteral("&Save..."), Margin + (ButtonWidth + Margin), top);
  // Only Save goes through Changed, so only Save is followed by a ReadState of every control.
  SaveButton->OnClick = [this](TPersistent*) { Changed([this] { FDialog->Save(); }); };
  SendButton = AddButton(this, QStringLiteral("S&end..."), Margin + 2 * (ButtonWidth + Margin), top);
  SendButton->OnClick = [this](TPersistent*) { FDialog->Send(); };
  PreviewButton = AddButton(this, QStringLiteral("&Preview..."), Margin + 3 * (ButtonWidth + Margin), top);
  PreviewButton->OnClick = [this](TPersistent*) { FDialog->Preview(); };
  // Close's right edge is at 470 + 8 = 478, lined up with the tabs' right edge.
  CloseButton = AddButton(this, QStringLiteral("Close"), TabsWidth + Margin - ButtonWidth, top);
  CloseButton->OnClick = [this](TPersistent*) { Close(); };
  SetActiveControl(CloseButton);
  // Close is the default and the cancel button: Escape closes the window, and so does
  // Enter unless a button has the focus (Enter presses that one).
  SetKeyPreview(true);
  OnKeyDown = [this](TPersistent*, int& key, TShiftState) {
    if (key == VK_ESCAPE || (key == VK_RETURN && !dynamic_cast<TButton*>(Screen->ActiveControl()))) {
      // The key is zeroed so that it goes no further once it has closed the window.
      key = 0;
      Close();
    }
  };
}

// Does nothing while FReading is set, so a handler reached while ReadState is setting controls
// cannot write the value back or start another ReadState inside the current one.
void TPloExportWindow::Changed(const std::function<void()>& change) {
  if (FReading) return;
  change();
  ReadState();
}

// Reads the state again just before showing, so a window made earlier shows the dialog as it is
// now.
void TPloExportWindow::DoShow() {
  ReadState();
  TForm::DoShow();
}

void TPloExportWindow::DoHide() {
  FDialog->Close();
  TForm::DoHide();
}

// Removes every control on the Options page except the selected format's panel. The loop advances
// only past the kept panel, because each removal shifts the rest down. The tab is hidden when the
// format has no panel, and the panel is adopted the first time it shows here. A format with no
// panel gives nullptr, which matches no control, so the page is emptied.
void TPloExportWindow::ShowFormatOptions() {
  TPloFormatOptions* options = FDialog->SelectedFormat().Options();
  for (int i = 0; i < OptionsPage->ControlCount();) {
    TControl* shown = OptionsPage->Controls(i);
    if (shown == options) ++i;
    else shown->SetParent(nullptr);
  }
  OptionsPage->SetTabVisible(options != nullptr);
  if (options && options->Parent() != OptionsPage) {
    options->SetParent(OptionsPage);
    // The panel has already written its setting to the format, so its OnChange needs only
    // ReadState, not Changed. Assigning the handler here replaces any handler the panel had
    // before.
    options->SetAlign(alClient);
    // The file size and the buttons follow the format's settings.
    options->OnChange = [this](TPersistent*) { ReadState(); };
  }
  // The Options tab may just have been hidden while it was the active page; in that case this
  // falls back to Size.
  if (!PicturePages->ActivePage() || !PicturePages->ActivePage()->TabVisible()) ShowFormatPage();
}

void TPloExportWindow::ShowFormatPage() { PicturePages->SetActivePage(OptionsPage->TabVisible() ? OptionsPage : SizePage); }

// FReading covers the whole pass and is cleared on both the normal and the exception path (the
// catch rethrows), so a failure while setting controls does not leave the window ignoring later
// input.
void TPloExportWindow::ReadState() {
  FReading = true;
  try {
    TPloExportDialog& d = *FDialog;
    // Even the active tab is set from the dialog's state, not left as the user clicked it.
    Tabs->SetActivePage(d.Tab() == TExportTab::Native ? NativeTab : d.Tab() == TExportTab::Data ? DataTab : PictureTab);
    DataTab->SetTabVisible(d.DataTabVisible());
    IncludeSeriesData->SetVisible(d.DataTabVisible());

    // Picture
    FormatList->SetItemIndex(d.FormatIndex());
    ShowFormatOptions();
    ShowNumber(*WidthEdit, d.PictureWidth());
    ShowNumber(*HeightEdit, d.PictureHeight());
    KeepAspectRatio->SetChecked(d.KeepAspectRatio());
    // The scale's position in ScaleChoices. A scale that is not among them gives an index equal to
    // the number of choices.
    ScaleList->SetItemIndex(int(std::find(TPloExportDialog::ScaleChoices().begin(), TPloExportDialog::ScaleChoices().end(),
                                          d.PictureScale()) -
                                TPloExportDialog::ScaleChoices().begin()));
    // File sizes are worked out only for the tab on show, so each size label keeps its last text
    // while another tab is active.
    if (d.Tab() == TExportTab::Picture) PictureFileSize->SetCaption(Format(QStringLiteral("%d bytes"), {d.PictureFileSize()}));

    // Native
    IncludeSeriesData->SetChecked(d.IncludeSeriesData());
    NativeFormat->SetItemIndex(int(d.NativeFormat()));
    if (d.Tab() == TExportTab::Native) NativeFileSize->SetCaption(d.NativeFileSizeText());
    ViewButton->SetEnabled(d.NativeViewEnabled());

    // Data
    if (d.DataTabVisible()) {
      const TPloExportDialog::TDataChoices& data = d.Data;
      SeriesList->SetItemIndex(d.SeriesIndex());
      DataFormatList->SetItemIndex(int(data.Format));
      IncludeIndex->SetChecked(data.IncludeIndex);
      IncludeLabels->SetChecked(data.IncludeLabels);
      IncludeHeader->SetChecked(data.IncludeHeader);
      IncludeColors->SetChecked(data.IncludeColors);
      DelimiterList->SetItemIndex(int(data.Delimiter));
      DelimiterList->SetEnabled(d.DelimiterEnabled());
      ShowText(*CustomDelimiter, data.CustomDelimiter);
      CustomDelimiter->SetEnabled(d.CustomDelimiterEnabled());
      ShowText(*TextQuotes, data.TextQuotes);
      EncodingList->SetItemIndex(int(data.Encoding));
      EncodingList->SetEnabled(d.EncodingEnabled());
      // Looks the stored name up in the XML encoding list; a name that is not in the list gives
      // −1.
      XMLEncodingList->SetItemIndex(int(TPloExportDialog::XMLEncodings().indexOf(data.XMLEncoding)));
      XMLEncodingList->SetEnabled(d.XMLEncodingEnabled());
      UseSeriesFormat->SetChecked(data.UseSeriesFormat);
      ShowText(*ValueFormat, data.ValueFormat);
      ValueFormat->SetEnabled(d.ValueFormatEnabled());
      ValueFormatButton->SetEnabled(d.ValueFormatEnabled());
      JSONPage->SetTabVisible(d.JSONPageVisible());
      JSONDateTimeFormat->SetItemIndex(int(data.JSONDateTimeFormat));
      // The Excel format has no text preview, so the button is off for it.
      DataPreviewButton->SetEnabled(data.Format != TDataFormat::Excel);
    }

    CopyButton->SetEnabled(d.CopyEnabled());
    SaveButton->SetEnabled(d.SaveEnabled());
    SendButton->SetEnabled(d.SendEnabled());
    PreviewButton->SetEnabled(d.PreviewEnabled());
  } catch (...) {
    FReading = false;
    throw;
  }
  FReading = false;
}

void ShowExportDialog(TCustomPloPanel& panel) {
  // The window has no owner and lives on the stack. It is destroyed when ShowModal returns, after
  // DoHide has closed the dialog.
  TPloExportWindow window(nullptr, panel);
  window.ShowModal();
}

// Close's modal result ends ShowModal, and Escape closes the window through key preview. The memo
// leaves room for the button row: 400 − 24 − 25 = 351 pixels high.
void ShowTextViewer(const QString& title, const QString& text) {
  TForm viewer(nullptr);
  viewer.SetCaption(title);
  viewer.SetClientWidth(520);
  viewer.SetClientHeight(400);
  viewer.SetPosition(poScreenCenter);
  auto* close = AddButton(&viewer, QStringLiteral("Close"), 520 - Margin - ButtonWidth, 400 - Margin - ButtonHeight);
  close->SetModalResult(mrCancel);
  auto* memo = Add<TMemo>(&viewer, Margin, Margin, 520 - 2 * Margin, 400 - 3 * Margin - ButtonHeight);
  memo->SetReadOnly(true);
  memo->SetScrollBars(sbBoth);
  memo->SetWordWrap(false);
  memo->Lines()->SetText(text);
  viewer.SetKeyPreview(true);
  viewer.OnKeyDown = [&viewer](TPersistent*, int& key, TShiftState) {
    if (key == VK_ESCAPE) {
      key = 0;
      viewer.Close();
    }
  };
  viewer.ShowModal();
}

}  // namespace plo

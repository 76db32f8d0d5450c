/*
 * Builds the settings panels that export formats show: a base panel with a preview image, panels
 * for BMP, EMF and JPEG settings, and a modal editor for a raster format's filter chain. Each
 * control's handler writes its value into the format, then calls SettingChanged, which reads the
 * format back into the controls, redraws the preview and fires OnChange. The base preview writes
 * the picture to memory at the preview's size and loads it back, so colours and filters show as
 * they will be written. The EMF panel draws the panel's recording instead. Each derived
 * constructor calls ReadSettings last, after every control it reads exists.
 */
#include "export/ExportOptions.h"

#include "export/ExportFormats.h"
#include "filters/FilterEditor.h"
#include "filters/Filters.h"
#include "filters/ImageFiltered.h"
#include "panel/PanelExport.h"
#include "panel/PloPanel.h"
#include "platform/ComCtrls.h"
#include "platform/Metafile.h"
#include "platform/Streams.h"


#include <algorithm>

namespace plo {

namespace {

// Rows of the panels, in pixels at 96 pixels per inch.
constexpr int PanelMargin = 8;
constexpr int PanelRowHeight = 28;
constexpr int FieldLeft = 80;

// The preview column starts right of the fields column (FieldLeft plus 130 pixels) and two
// margins: 80 + 130 + 16 = 226.
constexpr int PreviewLeft = FieldLeft + 130 + 2 * PanelMargin;

// The label is placed 3 pixels below `top`, the top of the control it names in the same row.
TLabel* AddCaption(TWinControl* parent, const QString& caption, int left, int top) {
  auto* label = new TLabel(parent);
  label->SetParent(parent);
  label->SetCaption(caption);
  label->SetLeft(left);
  label->SetTop(top + 3);
  return label;
}

// An edit box for a whole number from `min` to `max` with its up-down beside it.
TEdit* AddNumberField(TWinControl* parent, int top, int min, int max, TUpDown*& upDown) {
  auto* edit = new TEdit(parent);
  edit->SetParent(parent);
  edit->SetBounds(FieldLeft, top, 56, 21);
  upDown = new TUpDown(parent);
  upDown->SetParent(parent);
  upDown->SetBounds(FieldLeft + 56, top, 17, 21);
  upDown->SetMin(min);
  upDown->SetMax(max);
  upDown->SetAssociate(edit);
  return edit;
}

// The whole number typed in `edit` when it is one from `min` to `max`.
std::optional<int> NumberInRange(const TEdit& edit, int min, int max) {
  // Empty or non-numeric text fails toInt and gives none. For example, " 300 " is trimmed to 300
  // and passes for DPI, while "3001" is out of range.
  bool ok = false;
  const int value = edit.Text().trimmed().toInt(&ok);
  if (!ok || value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace

// Entry i stands for TPixelFormat(i): TBMPOptions casts the item index to the pixel format and
// back, so this order must follow the enumeration's.
const QStringList& BitmapColorChoices() {
  static const QStringList choices{QStringLiteral("Default"),         QStringLiteral("2 (1 bit)"),
                                   QStringLiteral("16 (4 bit)"),      QStringLiteral("256 (8 bit)"),
                                   QStringLiteral("32768 (15 bit)"),  QStringLiteral("65536 (16 bit)"),
                                   QStringLiteral("16M (24 bit)"),    QStringLiteral("16M (32 bit)")};
  return choices;
}

// ---- TPloFormatOptions -------------------------------------------------------------------------

PLO_PUBLISH(TPloFormatOptions, TCustomPanel, table) {}

TPloFormatOptions::TPloFormatOptions(TPloExportFormat& format) : TCustomPanel(nullptr), FFormat(format) {
  SetBevelOuter(bvNone);
  // The panel's width holds the preview column plus a margin. Its height is a margin, the 20-pixel
  // caption row, the preview and a margin.
  SetBounds(0, 0, PreviewLeft + PreviewWidth + PanelMargin, PanelMargin + 20 + PreviewHeight + PanelMargin);
  FPreviewCaption = AddCaption(this, QStringLiteral("Preview:"), PreviewLeft, PanelMargin);
  FPreview = new TImageFiltered(this);
  FPreview->SetParent(this);
  FPreview->SetBounds(PreviewLeft, PanelMargin + 20, PreviewWidth, PreviewHeight);
  FPreview->SetStretch(true);
}

TPloFormatOptions::~TPloFormatOptions() = default;

void TPloFormatOptions::UpdatePreview() {
  TPicture picture;
  // Without a panel, the preview is set to an empty picture instead of letting SaveToBytes raise
  // EExportError.
  if (FFormat.Panel()) DrawPreview(picture);
  FPreview->SetPicture(picture);
}

void TPloFormatOptions::DrawPreview(TPicture& picture) {
  // The file as the format writes it (colours, filters) at a size that keeps the panel's
  // shape inside the preview; the format's own size and scale come back after.
  const TSize size = PreviewSize();
  const int width = FFormat.Width(), height = FFormat.Height();
  const float scale = FFormat.Scale();
  FFormat.SetWidth(size.cx);
  FFormat.SetHeight(size.cy);
  // Scale 1 draws the preview directly at its small size, without supersampling.
  FFormat.SetScale(1);
  QByteArray bytes;
  // A failed write restores the user's size and scale before the error goes on, so the preview
  // never leaves its own settings on the format.
  try {
    bytes = FFormat.SaveToBytes();
  } catch (...) {
    FFormat.SetWidth(width);
    FFormat.SetHeight(height);
    FFormat.SetScale(scale);
    throw;
  }
  FFormat.SetWidth(width);
  FFormat.SetHeight(height);
  FFormat.SetScale(scale);
  TMemoryStream stream;
  stream.WriteBuffer(bytes.constData(), bytes.size());
  // The stream is rewound after writing, so the load reads from the first byte.
  stream.SetPosition(0);
  picture.LoadFromStream(stream);
}

TSize TPloFormatOptions::PreviewSize() const {
  const TSize picture = FFormat.ExportSize();
  // The smaller of the two ratios keeps the picture's shape inside the preview. For example, a
  // preview of 160 × 120 and a picture of 800 × 400 give fit = min(0.2, 0.3) = 0.2, or 160 × 80.
  // The max(1, …) guards against dividing by zero and never returns 0, which SetWidth would take
  // as "follow the panel".
  const double fit = std::min(double(PreviewWidth) / std::max(1, picture.cx), double(PreviewHeight) / std::max(1, picture.cy));
  return TSize{std::max(1, int(picture.cx * fit)), std::max(1, int(picture.cy * fit))};
}

void TPloFormatOptions::SettingChanged() {
  // Settings are read back before the redraw, so dependent controls, such as Colors greyed while
  // monochrome, match the format. OnChange comes last, after the preview is current.
  ReadSettings();
  UpdatePreview();
  OnChange(this);
}

// ---- TBMPOptions -------------------------------------------------------------------------------

PLO_PUBLISH(TBMPOptions, TPloFormatOptions, table) {}

TBMPOptions::TBMPOptions(TBMPExportFormat& format) : TPloFormatOptions(format) {
  AddCaption(this, QStringLiteral("&Colors:"), PanelMargin, PanelMargin);
  FColors = new TComboBox(this);
  FColors->SetParent(this);
  FColors->SetStyle(csDropDownList);
  FColors->SetBounds(FieldLeft, PanelMargin, 120, 21);
  for (const QString& choice : BitmapColorChoices()) FColors->Items()->Add(choice);
  FColors->OnChange = [this](TPersistent*) {
    // ItemIndex is -1 when nothing is selected; the pixel format is then left as it was.
    if (FColors->ItemIndex() >= 0) Bitmap().SetPixelFormat(TPixelFormat(FColors->ItemIndex()));
    SettingChanged();
  };

  FMonochrome = new TCheckBox(this);
  FMonochrome->SetParent(this);
  FMonochrome->SetCaption(QStringLiteral("&Monochrome"));
  FMonochrome->SetBounds(FieldLeft, PanelMargin + PanelRowHeight, 120, 17);
  FMonochrome->OnClick = [this](TPersistent*) {
    Bitmap().SetMonochrome(FMonochrome->Checked());
    SettingChanged();
  };

  AddCaption(this, QStringLiteral("&DPI:"), PanelMargin, PanelMargin + 2 * PanelRowHeight);
  FDPI = AddNumberField(this, PanelMargin + 2 * PanelRowHeight, 0, TRasterExportFormat::MaxDPI, FDPIUpDown);
  // Partial or invalid text typed into the field leaves the DPI untouched. Text equal to the
  // format's value causes no redraw.
  FDPI->OnChange = [this](TPersistent*) {
    const std::optional<int> dpi = NumberInRange(*FDPI, 0, TRasterExportFormat::MaxDPI);
    if (dpi && *dpi != Bitmap().DPI()) {
      Bitmap().SetDPI(*dpi);
      SettingChanged();
    }
  };

  FFilters = new TButton(this);
  FFilters->SetParent(this);
  FFilters->SetCaption(QStringLiteral("&Filters..."));
  FFilters->SetBounds(FieldLeft, PanelMargin + 3 * PanelRowHeight, 80, 25);
  FFilters->OnClick = [this](TPersistent*) {
    // The preview is redrawn only when the editor reports a change to the chain.
    if (EditFilterChain(Bitmap().Filters())) SettingChanged();
  };
  ReadSettings();
}

TBMPExportFormat& TBMPOptions::Bitmap() const { return static_cast<TBMPExportFormat&>(Format()); }

void TBMPOptions::ReadSettings() {
  FColors->SetItemIndex(int(Bitmap().PixelFormat()));
  // Monochrome overrides PixelFormat when the picture is written, so the colour list is disabled
  // while it is set.
  FColors->SetEnabled(!Bitmap().Monochrome());
  FMonochrome->SetChecked(Bitmap().Monochrome());
  // The text is rewritten only when it does not already read as the format's value. For example,
  // empty text gives none, which differs from 0, so "0" is written; "0300" reads as 300 and is
  // kept.
  if (NumberInRange(*FDPI, 0, TRasterExportFormat::MaxDPI) != Bitmap().DPI()) FDPI->SetText(QString::number(Bitmap().DPI()));
}

// ---- TEMFOptions -------------------------------------------------------------------------------

PLO_PUBLISH(TEMFOptions, TPloFormatOptions, table) {}

TEMFOptions::TEMFOptions(TEMFExportFormat& format) : TPloFormatOptions(format) {
  FEnhanced = new TCheckBox(this);
  FEnhanced->SetParent(this);
  FEnhanced->SetCaption(QStringLiteral("&Enhanced"));
  FEnhanced->SetBounds(PanelMargin, PanelMargin, 120, 17);
  FEnhanced->OnClick = [this](TPersistent*) {
    Metafile().SetEnhanced(FEnhanced->Checked());
    SettingChanged();
  };
  ReadSettings();
}

TEMFExportFormat& TEMFOptions::Metafile() const { return static_cast<TEMFExportFormat&>(Format()); }

void TEMFOptions::ReadSettings() { FEnhanced->SetChecked(Metafile().Enhanced()); }

void TEMFOptions::DrawPreview(TPicture& picture) {
  // The panel's recording of the kind chosen, laid out at the preview's size.
  const TSize size = PreviewSize();
  const std::unique_ptr<TMetafile> recording =
      CreatePanelMetafile(*Format().Panel(), Metafile().Enhanced(), TRect(0, 0, size.cx, size.cy));
  picture.SetGraphic(recording.get());
}

// ---- TJPEGOptions ------------------------------------------------------------------------------

PLO_PUBLISH(TJPEGOptions, TPloFormatOptions, table) {}

TJPEGOptions::TJPEGOptions(TJPEGExportFormat& format) : TPloFormatOptions(format) {
  AddCaption(this, QStringLiteral("&Quality:"), PanelMargin, PanelMargin);
  FQuality = AddNumberField(this, PanelMargin, 1, 100, FQualityUpDown);
  FQuality->OnChange = [this](TPersistent*) {
    const std::optional<int> quality = NumberInRange(*FQuality, 1, 100);
    if (quality && *quality != Jpeg().Quality()) {
      Jpeg().SetQuality(*quality);
      SettingChanged();
    }
  };
  ReadSettings();
}

TJPEGExportFormat& TJPEGOptions::Jpeg() const { return static_cast<TJPEGExportFormat&>(Format()); }

void TJPEGOptions::ReadSettings() {
  // Same rule as the DPI field: text that already reads as the current quality is kept as typed.
  if (NumberInRange(*FQuality, 1, 100) != Jpeg().Quality()) FQuality->SetText(QString::number(Jpeg().Quality()));
}

// ---- TFilterChainEditor ------------------------------------------------------------------------

PLO_PUBLISH(TFilterChainEditor, TForm, table) {}

TFilterChainEditor::TFilterChainEditor(TComponent* owner, TFilterItems& chain) : TForm(owner), FChain(chain) {
  SetCaption(QStringLiteral("Filters"));
  SetClientWidth(340);
  // This is only a starting height; ShowChain sets the final one from where the Close button
  // lands.
  SetClientHeight(4 * PanelRowHeight + 2 * PanelMargin + 25);
  SetPosition(poScreenCenter);
  const auto button = [this](const QString& caption, int left, int top) {
    auto* b = new TButton(this);
    b->SetParent(this);
    b->SetCaption(caption);
    b->SetBounds(left, top, 75, 25);
    return b;
  };
  const auto list = [this](int top) {
    auto* l = new TComboBox(this);
    l->SetParent(this);
    l->SetStyle(csDropDownList);
    l->SetBounds(FieldLeft + 8, top, 160, 21);
    return l;
  };
  AddCaption(this, QStringLiteral("&Filters:"), PanelMargin, PanelMargin);
  Chain = list(PanelMargin);
  Chain->OnChange = [this](TPersistent*) { ShowChain(Chain->ItemIndex()); };
  RemoveButton = button(QStringLiteral("&Remove"), FieldLeft + 8, PanelMargin + PanelRowHeight);
  UpButton = button(QStringLiteral("&Up"), FieldLeft + 8 + 80, PanelMargin + PanelRowHeight);
  DownButton = button(QStringLiteral("&Down"), FieldLeft + 8 + 160, PanelMargin + PanelRowHeight);
  RemoveButton->OnClick = [this](TPersistent*) {
    const int index = Chain->ItemIndex();
    // The chain is edited in place. After a deletion, the same position stays selected, or the new
    // last entry. For example, deleting index 2 of 3 selects min(2, 1) = 1, and deleting the only
    // filter leaves -1, with nothing selected.
    FChain.Delete(index);
    FChanged = true;
    ShowChain(std::min(index, FChain.Count() - 1));
  };
  UpButton->OnClick = [this](TPersistent*) { Move(-1); };
  DownButton->OnClick = [this](TPersistent*) { Move(1); };

  AddCaption(this, QStringLiteral("&New filter:"), PanelMargin, PanelMargin + 2 * PanelRowHeight + 8);
  NewFilter = list(PanelMargin + 2 * PanelRowHeight + 8);
  // This temporary chain makes one instance of each filter class only to read its description. The
  // list's order matches FilterClasses(), which the Add handler indexes by position.
  TFilterItems samples;
  for (const TClassInfo* filterClass : FilterClasses()) NewFilter->Items()->Add(samples.Add(*filterClass)->Description());
  NewFilter->SetItemIndex(0);
  AddButton = button(QStringLiteral("&Add"), FieldLeft + 8 + 170, PanelMargin + 2 * PanelRowHeight + 6);
  AddButton->OnClick = [this](TPersistent*) {
    if (NewFilter->ItemIndex() < 0) return;
    FChain.Add(*FilterClasses()[size_t(NewFilter->ItemIndex())]);
    FChanged = true;
    ShowChain(FChain.Count() - 1);
  };
  Settings = new TFilterEditor(this);
  Settings->SetParent(this);
  Settings->SetBounds(PanelMargin, PanelMargin + 3 * PanelRowHeight + 8, ClientWidth() - 2 * PanelMargin, 0);
  CloseButton = button(QStringLiteral("Close"), ClientWidth() - PanelMargin - 75, Settings->Top());
  CloseButton->SetModalResult(mrOk);
  // The editor opens on the last filter, or on none (-1) when the chain is empty.
  ShowChain(FChain.Count() - 1);
}

void TFilterChainEditor::ShowChain(int selected) {
  // The list is rebuilt from the chain on every change. The index is then read back from the list,
  // so the button states and the settings editor follow what is actually selected.
  Chain->Items()->Clear();
  for (int i = 0; i < FChain.Count(); ++i) Chain->Items()->Add(FChain.Item(i)->Description());
  Chain->SetItemIndex(selected);
  const int index = Chain->ItemIndex();
  RemoveButton->SetEnabled(index >= 0);
  UpButton->SetEnabled(index > 0);
  // Up is disabled on the first entry and Down on the last; this keeps Move's target inside the
  // chain.
  DownButton->SetEnabled(index >= 0 && index < FChain.Count() - 1);
  Settings->Edit(index >= 0 ? FChain.Item(index) : nullptr, [this](TPersistent*) { FChanged = true; });
  Settings->SetVisible(index >= 0);
  // The Close button sits below the filter's settings when they are shown, else at their top. The
  // form's height then follows the button.
  CloseButton->SetTop(Settings->Top() + (index >= 0 ? Settings->Height() : 0));
  SetClientHeight(CloseButton->Top() + CloseButton->Height() + PanelMargin);
}

void TFilterChainEditor::Move(int by) {
  const int index = Chain->ItemIndex();
  // SetIndex moves the item within the collection, and the selection follows it. For example, Down
  // on index 0 of 3 moves the filter to 1 and selects 1.
  FChain.Item(index)->SetIndex(index + by);
  FChanged = true;
  ShowChain(index + by);
}

// Additions, removals, moves and setting edits all take effect at once, since Close is the only
// button. The result tells whether any of them happened.
bool EditFilterChain(TFilterItems& chain) {
  TFilterChainEditor editor(nullptr, chain);
  editor.ShowModal();
  return editor.ChainChanged();
}

}  // namespace plo

/*
 * Builds a modal dialog for editing a number-format mask. It holds an editable drop-down filled
 * with common masks and starting at the given mask, a label showing SampleValue formatted with the
 * current text, and OK and Cancel buttons that end the modal loop. Every change to the combo's
 * text calls ShowSample, so the sample follows the mask as it is typed. EditValueFormat creates
 * the dialog, shows it modally, and reads the mask only when the dialog closes with mrOk.
 */
#include "export/ValueFormatEditor.h"

#include "platform/SysUtils.h"

namespace plo {

namespace {

constexpr int FormatMargin = 8;
constexpr int MaskLeft = 70;

// Whole numbers, fixed decimals, thousands, scientific, and the shortest form.
const char* const CommonValueMasks[] = {"0", "0.0", "0.00", "0.###", "#,##0", "#,##0.00", "0.00E+00", "#.##"};

TLabel* AddFormatCaption(TForm& form, const QString& caption, int top) {
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetCaption(caption);
  label->SetLeft(FormatMargin);
  // The 3-pixel drop matches Sample's own +3, so each row's caption and value sit on the same
  // line.
  label->SetTop(top + 3);
  return label;
}

}  // namespace

TValueFormatEditor::TValueFormatEditor(TComponent* owner, const QString& mask) : TForm(owner) {
  SetCaption(QStringLiteral("Value Format"));
  SetClientWidth(280);
  // Room for three 28-pixel rows, both margins and the 25-pixel buttons. The buttons are placed
  // from ClientHeight, so the height must be set before they are made.
  SetClientHeight(3 * 28 + 2 * FormatMargin + 25);
  SetPosition(poScreenCenter);

  TLabel* maskCaption = AddFormatCaption(*this, QStringLiteral("&Format:"), FormatMargin);
  Mask = new TComboBox(this);
  Mask->SetParent(this);
  Mask->SetStyle(csDropDown);
  Mask->SetBounds(MaskLeft, FormatMargin, ClientWidth() - MaskLeft - FormatMargin, 21);
  for (const char* common : CommonValueMasks) Mask->Items()->Add(QString::fromLatin1(common));
  // The text is set after Items is filled, so a mask that is not one of the common ones still
  // shows as typed text.
  Mask->SetText(mask);
  Mask->OnChange = [this](TPersistent*) { ShowSample(); };
  maskCaption->SetFocusControl(Mask);

  AddFormatCaption(*this, QStringLiteral("Sample:"), FormatMargin + 28);
  Sample = new TLabel(this);
  Sample->SetParent(this);
  Sample->SetLeft(MaskLeft);
  Sample->SetTop(FormatMargin + 28 + 3);

  const auto button = [this](const QString& caption, int left, TModalResult result) {
    auto* b = new TButton(this);
    b->SetParent(this);
    b->SetCaption(caption);
    b->SetBounds(left, ClientHeight() - FormatMargin - 25, 75, 25);
    b->SetModalResult(result);
    return b;
  };
  // OK sits two button widths plus two margins from the right edge and Cancel one; at width 280
  // that puts them at x 114 and 197.
  OkButton = button(QStringLiteral("OK"), ClientWidth() - 2 * (75 + FormatMargin), mrOk);
  CancelButton = button(QStringLiteral("Cancel"), ClientWidth() - 75 - FormatMargin, mrCancel);
  // SetText ran before OnChange was assigned, so the starting mask gets its sample only from this
  // call.
  ShowSample();
}

void TValueFormatEditor::ShowSample() {
  // An empty mask writes values in the general format, as the exporter does.
  const QString mask = Mask->Text();
  Sample->SetCaption(mask.isEmpty() ? FloatToStr(SampleValue) : FormatFloat(mask, SampleValue));
}

std::optional<QString> EditValueFormat(const QString& mask) {
  // The dialog has no owner and lives on the stack, so it is destroyed on return, and the mask is
  // read from it before then.
  TValueFormatEditor editor(nullptr, mask);
  if (editor.ShowModal() != mrOk) return std::nullopt;
  return editor.Mask->Text();
}

PLO_PUBLISH(TValueFormatEditor, TForm, table) {}

}  // namespace plo

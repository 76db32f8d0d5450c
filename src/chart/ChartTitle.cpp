/*
 * Keeps a title's text in two forms, a list of lines and the text shape's single string, and lays
 * chart titles out along the plot. TStringsShape rebuilds each form from the other in LinesChanged
 * and ShapeTextChanged, and IChangingText stops the rebuilt form from rewriting the first.
 * TChartTitle::DrawTitle measures the text with AutoSize forced on and lets PlaceBox put the box
 * at the top or bottom of ChartRect. It then draws the box and hands the panel a chart rectangle
 * shrunk by the box, so a title drawn later, or the plot, sits beyond it. A foot title is the same
 * class placed along the bottom with its own default font.
 */
#include "chart/ChartTitle.h"

#include "panel/PloPanel.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace plo {

namespace {

// The lines joined as the shape draws them: each line followed by CR LF, then one trailing
// CR LF taken off when the text is longer than two characters.
QString JoinedTitleText(const TStrings& lines) {
  const QString lineBreak = QStringLiteral("\r\n");
  QString text = lines.Text();
  // For the lines "A" and "B", Text() gives "A\r\nB\r\n" (six characters), which is chopped to
  // "A\r\nB". A single empty line gives exactly "\r\n", two characters, which is kept.
  if (text.size() > 2 && text.endsWith(lineBreak)) text.chop(lineBreak.size());
  return text;
}

}  // namespace

// ---- TStringsShape ---------------------------------------------------------------------------

TStringsShape::TStringsShape(TCustomPloPanel* parent)
    : TTextShape(parent), FTitleText(std::make_unique<TStringList>()) {
  // The lambda captures this, and the list it is attached to is owned by the shape, so the handler
  // cannot outlive it.
  FTitleText->OnChange = [this](TStringList&) { LinesChanged(); };
}

TStringsShape::~TStringsShape() = default;

void TStringsShape::SetText(const TStrings* value) {
  // The list's change handler then carries the new lines into the shape's string.
  if (value) FTitleText->Assign(*value);
}

// Only the first line of a multi-line title is returned.
QString TStringsShape::Caption() const { return FTitleText->Count() > 0 ? FTitleText->Strings(0) : QString(); }

void TStringsShape::SetCaption(const QString& value) {
  // Clearing, rather than setting an empty string, leaves no empty line in the list, so
  // DrawTitle's Count() check then skips the title.
  if (value.isEmpty())
    FTitleText->Clear();
  else
    FTitleText->SetText(value);
}

void TStringsShape::LinesChanged() {
  // The flag makes ShapeTextChanged return at once if setting the string reaches it, so the lines
  // are not rebuilt from their own joined form.
  if (IChangingText) return;
  IChangingText = true;
  TCustomTextShape::SetText(JoinedTitleText(*FTitleText));
  IChangingText = false;
}

void TStringsShape::ShapeTextChanged() {
  if (IChangingText) return;
  IChangingText = true;
  // With the flag set, the list's change handler does not join the new lines and write them back
  // over FText.
  FTitleText->SetText(FText);
  IChangingText = false;
}

void TStringsShape::Assign(const TPersistent& source) {
  const auto* s = dynamic_cast<const TStringsShape*>(&source);
  // The lines are copied before the base Assign, and the change handler updates the string from
  // them. The base copy then sets the shape's own fields from the source.
  if (s) FTitleText->Assign(*s->FTitleText);
  TTextShape::Assign(source);
  // Another text shape brings only its string: the lines follow it.
  if (!s && dynamic_cast<const TCustomTextShape*>(&source)) {
    // The flag stops the list's change handler from joining the new lines and writing the string
    // back over the one just copied.
    IChangingText = true;
    FTitleText->SetText(FText);
    IChangingText = false;
  }
}

PLO_PUBLISH(TStringsShape, TTextShape, table) {
  using S = TStringsShape;
  table.Object("Text", [](S& s) -> TPersistent* { return s.Text(); }).Stored([](const S& s) {
    // An empty list of lines is not written to the stream.
    return s.Text()->Count() > 0;
  });
}

// ---- TChartTitle -----------------------------------------------------------------------------

TChartTitle::TChartTitle(TCustomPloPanel* parent) : TChartTitle(parent, true) {}

TChartTitle::TChartTitle(TCustomPloPanel* parent, bool onTop) : TStringsShape(parent), IOnTop(onTop) {
  // PlaceBox reads FAlignment to place a fitted box; the text alignment places the text inside a
  // spanning box.
  FAlignment = taCenter;
  SetDefaultTextAlignment(taCenter);
  SetDefaultTransparent(true);
  // Blue is the title's default colour; TChartFootTitle replaces it with red.
  FFont->SetDefaultColor(clBlue);
  // Flat even in a 3D chart.
  SetForce2D(true);
}

void TChartTitle::SetAdjustFrame(bool value) { SetAndNotify(FAdjustFrame, value, [this] { Repaint(); }); }
void TChartTitle::SetVertMargin(int value) {
  SetAndNotify(FVertMargin, CheckedInteger("VertMargin", value), [this] { Repaint(); });
}

void TChartTitle::PlaceBox(int halfFrame) {
  TCustomPloPanel& panel = *FParentChart;
  const TRect bounds = panel.ChartBounds();
  const TRect chart = panel.ChartRect();
  // The title keeps clear of the panel's frame and of 2 % of its width.
  const int edge = panel.FrameWidth() + int(Round(bounds.Width() * 0.02));
  const int w = Width(), h = Height();
  // A top title hangs from ChartRect's top and a foot title stands on its bottom, each kept
  // halfFrame pixels in, so a thick frame stays inside the chart rectangle.
  const int y = IOnTop ? chart.Top + halfFrame : chart.Bottom - h - halfFrame;
  if (!FAdjustFrame) {
    // Without AdjustFrame the box spans the chart less `edge` on each side, whatever the measured
    // width.
    FShapeBounds = TRect(bounds.Left + edge, y, bounds.Right - edge, y + h);
    return;
  }
  int x;
  switch (FAlignment) {
    case taLeftJustify: x = bounds.Left + edge; break;
    case taRightJustify: x = bounds.Right - edge - w; break;
    // A centred box whose left side would pass the margin is held at it. With a centre of 250, a
    // width of 600 and an edge at 11, 250 − 300 = −50 becomes 11.
    default: x = std::max(bounds.Left + edge, panel.ChartXCenter() - w / 2); break;
  }
  FShapeBounds = TRect(x, y, x + w, y + h);
}

void TChartTitle::DrawTitle() {
  if (!Visible() || Text()->Count() == 0 || !FParentChart || !FParentChart->Canvas()) return;
  TCustomPloPanel& panel = *FParentChart;
  // A visible frame 3 pixels wide gives 1, and a 1-pixel frame gives 0.
  const int halfFrame = FFrame->Visible() && FFrame->Width() > 1 ? FFrame->Width() / 2 : 0;
  const bool custom = CustomPosition();
  {
    // The box is sized by its text while it is measured; a box spanning the chart then
    // clips its text. The user's AutoSize is left as it was, also when drawing throws.
    struct TRestoreAutoSize {
      bool& Value;
      const bool Saved;
      ~TRestoreAutoSize() { Value = Saved; }
    } restore{FAutoSize, FAutoSize};
    FAutoSize = true;
    CalcBounds(*panel.Canvas());
    if (!custom) {
      // After measuring, Draw runs with AutoSize equal to AdjustFrame. A fitted box stays sized by
      // its text, and a spanning box keeps the bounds PlaceBox gave it.
      FAutoSize = FAdjustFrame;
      PlaceBox(halfFrame);
    }
    Draw();
  }
  // A title placed by the user leaves ChartRect as it was.
  if (custom) return;
  TRect chart = panel.ChartRect();
  // With the box's bottom at 40, halfFrame 1 and VertMargin 5, the plot's top becomes 46.
  if (IOnTop)
    chart.Top = FShapeBounds.Bottom + halfFrame + FVertMargin;
  else
    chart.Bottom = FShapeBounds.Top - (halfFrame + FVertMargin);
  // The panel takes the new rectangle, so the next title's PlaceBox, which reads ChartRect again,
  // starts below this one.
  panel.PlaceChartRect(chart);
}

void TChartTitle::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TChartTitle*>(&source)) {
    // IOnTop is not copied, so a foot title stays at the bottom when it is given a top title's
    // settings.
    FAdjustFrame = s->FAdjustFrame;
    FVertMargin = s->FVertMargin;
  }
  TStringsShape::Assign(source);
}

PLO_PUBLISH(TChartTitle, TStringsShape, table) {
  using T = TChartTitle;
  // These defaults match the field initializers and the constructor, so a fresh title stores none
  // of these three properties.
  table.Bool("AdjustFrame", &T::AdjustFrame, &T::SetAdjustFrame, true);
  table.Enum("Alignment", &T::Alignment, &T::SetAlignment, taCenter);
  table.Integer("VertMargin", &T::VertMargin, &T::SetVertMargin, 5);
}

// ---- TChartFootTitle -------------------------------------------------------------------------

TChartFootTitle::TChartFootTitle(TCustomPloPanel* parent) : TChartTitle(parent, false) {
  FFont->SetDefaultColor(clRed);
  // The italic style and the red colour are the foot's defaults in place of the title's blue.
  FFont->SetDefaultStyle(TFontStyles{fsItalic});
}

PLO_PUBLISH(TChartFootTitle, TChartTitle, table) {}

void RegisterChartTitles() {
  RegisterClasses(
      {&TStringsShape::StaticClass(), &TChartTitle::StaticClass(), &TChartFootTitle::StaticClass()});
}

}  // namespace plo

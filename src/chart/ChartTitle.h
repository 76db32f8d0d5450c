#pragma once
// The chart's titles: Title and SubTitle along the top of the plot, Foot and SubFoot along
// its bottom. A title is a multi-line text shape that places itself against the chart's
// edge, draws, and takes its height from the chart rectangle (ChartRect), unless the user
// gave it a position of its own.
#include "engine/TextShape.h"
#include "platform/Strings.h"

namespace plo {

// A text shape whose text is also kept as lines. The lines are the stored form; the shape's
// single string follows them (the lines joined with CR LF, less one trailing CR LF when the
// joined text is longer than two characters) and the lines follow the string when it is
// set directly.
class TStringsShape : public TTextShape {
  PLO_CLASS(TStringsShape)
public:
  explicit TStringsShape(TCustomPloPanel* parent = nullptr);
  ~TStringsShape() override;

  TStrings* Text() const { return FTitleText.get(); }
  // Copies the lines (null leaves them).
  void SetText(const TStrings* value);
  using TCustomTextShape::SetText;
  // The shape's single string.
  QString ShapeText() const { return FText; }

  // The first line, or empty.
  QString Caption() const;
  // Replaces the lines by `value` split at line breaks; empty clears them.
  void SetCaption(const QString& value);
  void Clear() { SetCaption(QString()); }

  void Assign(const TPersistent& source) override;

protected:
  void ShapeTextChanged() override;

private:
  void LinesChanged();

  std::unique_ptr<TStringList> FTitleText;
  // Set while one form of the text is being rebuilt from the other.
  bool IChangingText = false;
};

class TChartTitle : public TStringsShape {
  PLO_CLASS(TChartTitle)
public:
  explicit TChartTitle(TCustomPloPanel* parent = nullptr);

  // True: the box fits the text; False: it spans the chart and TextAlignment places the
  // text inside it.
  bool AdjustFrame() const { return FAdjustFrame; }
  void SetAdjustFrame(bool value);
  // Pixels between the title and the plot.
  int VertMargin() const { return FVertMargin; }
  void SetVertMargin(int value);
  // True for the titles along the top.
  bool OnTop() const { return IOnTop; }

  // Visible and (x, y) inside the bounds, edges included.
  bool Clicked(int x, int y) const { return Visible() && TTextShape::Clicked(x, y); }
  bool Clicked(TPoint p) const { return Clicked(p.X, p.Y); }
  TRect TitleRect() const { return ShapeBounds(); }

  // Only when visible with at least one line: measures the text, places the box against the
  // chart's edge (unless CustomPosition), draws it on the parent's canvas and, unless
  // CustomPosition, takes its height, the frame's half width and VertMargin from the top
  // (or the bottom, for a foot) of the parent's ChartRect. Needs a paint in progress.
  void DrawTitle();

  void Assign(const TPersistent& source) override;

protected:
  // For the foot titles.
  TChartTitle(TCustomPloPanel* parent, bool onTop);

private:
  // Moves the measured box to its place along the chart's edge.
  void PlaceBox(int halfFrame);

  bool FAdjustFrame = true;
  int FVertMargin = 5;
  bool IOnTop = true;
};

// A title along the bottom of the plot, red and italic.
class TChartFootTitle : public TChartTitle {
  PLO_CLASS(TChartFootTitle)
public:
  explicit TChartFootTitle(TCustomPloPanel* parent = nullptr);
};

void RegisterChartTitles();

}  // namespace plo

// A demo of the drawing primitives under the charts: chart panels on both canvases (plain
// and anti-aliased) showing gradient backgrounds, shapes with callouts, HTML text, every
// point symbol flat and solid, and 3D solids.
#include <Plotwise.h>

#include <QApplication>

namespace {

using namespace plo;

// The depth band a row of symbols stands in, as a series would give it.
class TSymbolRow : public IPointerSeries {
public:
  // Keeps a reference to the canvas, not a copy, so the row must not outlive it; DrawSymbols
  // builds one on its stack for each paint.
  explicit TSymbolRow(TCanvas3D& canvas) : FCanvas(canvas) {}
  TCanvas3D* PointerCanvas() override { return &FCanvas; }
  bool PointerView3D() const override { return true; }
  int SeriesStartZ() const override { return 0; }
  // Gives the pointer a band of depth from 0 to 24 with its middle at 12, the values a series
  // would report.
  int SeriesMiddleZ() const override { return 12; }
  int SeriesEndZ() const override { return 24; }
  // One pixel per unit, rounded: a size of 7.6 gives 8 pixels.
  int VertAxisSizeToPixels(double size) const override { return int(Round(size)); }

private:
  TCanvas3D& FCanvas;
};

// What one demo panel shows inside its background.
enum class TDemoContent { ShapesAndText, SymbolsAndSolids };

class TDemoPanel : public TCustomPloPanelExtended {
public:
  // Sets a vertical gradient from pale blue to white as the background, then adds the paint stage
  // that draws the content over it.
  TDemoPanel(TComponent* owner, const QString& canvasName, TDemoContent content)
      : TCustomPloPanelExtended(owner), FContent(content) {
    SetCanvasName(canvasName);
    // Text blocks and callouts are flat; the symbols and solids show the 3D view.
    SetView3D(content == TDemoContent::SymbolsAndSolids);
    TPloGradient* g = Gradient();
    g->SetVisible(true);
    g->SetDirection(gdTopBottom);
    g->SetStartColor(RGB(0xE8, 0xEE, 0xF8));
    g->SetEndColor(clWhite);
    // The stage ignores its rectangle because DrawContent reads ChartRect itself.
    PaintStages().Add(QStringLiteral("Demo"), [this](const TRect&) { DrawContent(); });
  }

private:
  // The caption and the demo's content, inside ChartRect, over the background.
  void DrawContent() {
    TCanvas3D& canvas = *Canvas();
    // Read once, so the caption and the content share the same corner.
    const TRect r = ChartRect();
    DrawCaption(canvas, r);
    if (FContent == TDemoContent::ShapesAndText)
      DrawShapes(canvas, r);
    else
      DrawSymbols(canvas, r);
  }

  void DrawCaption(TCanvas3D& canvas, const TRect& r) {
    TTextShape title(this);
    title.SetTextFormat(ttfHtml);
    // Only the canvas name TGDIPlusCanvas reads "Anti-aliased"; any other name, TPloCanvas3D
    // included, reads "Plain".
    title.SetText(QStringLiteral("<b>%1</b> canvas").arg(CanvasName() == QLatin1String("TGDIPlusCanvas")
                                                              ? QStringLiteral("Anti-aliased")
                                                              : QStringLiteral("Plain")));
    title.SetTransparent(true);
    title.Font()->SetSize(12);
    // CalcBounds must come before Width and Height, which size the drawing rectangle 8 pixels in
    // from the left and 4 down from the top.
    title.CalcBounds(canvas);
    title.Draw(canvas, TRect(r.Left + 8, r.Top + 4, r.Left + 8 + title.Width(), r.Top + 4 + title.Height()));
  }

  void DrawShapes(TCanvas3D& canvas, const TRect& r) {
    TTextShape note(this);
    note.SetTextFormat(ttfHtml);
    note.SetText(QStringLiteral("<font size=+2><b>HTML</b> text</font><br><i>italic</i>, <u>underlined</u>, "
                                "<font color=#C00000>red</font><br>x<super>2</super> + H<sub>2</sub>O"));
    note.SetShapeStyle(fosRoundRectangle);
    note.Gradient()->SetVisible(true);
    note.Gradient()->SetStartColor(RGB(0xFF, 0xF4, 0xC8));
    note.Gradient()->SetEndColor(clWhite);
    note.Shadow()->SetSize(5);
    note.Font()->SetSize(11);
    note.CalcBounds(canvas);
    // The callout, ellipse and rectangle are all placed from this corner and the note's measured
    // size, so a larger note text moves them too.
    const int left = r.Left + 24, top = r.Top + 48;
    note.Draw(canvas, TRect(left, top, left + note.Width(), top + note.Height()));

    TTextShape callout(this);
    callout.SetText(QStringLiteral("A callout points\nat what it names"));
    callout.SetColor(RGB(0xD8, 0xF0, 0xD8));
    callout.ShapeCallout()->SetSide(csLeft);
    callout.CalcBounds(canvas);
    // The callout starts 60 pixels right of the note's edge and 10 below its top.
    const int cx = left + note.Width() + 60, cy = top + 10;
    callout.Draw(canvas, TRect(cx, cy, cx + callout.Width(), cy + callout.Height()));

    TPloShape ellipse(this);
    ellipse.SetShapeStyle(fosEllipse);
    ellipse.Gradient()->SetVisible(true);
    ellipse.Gradient()->SetDirection(gdRadial);
    ellipse.Gradient()->SetStartColor(RGB(0x44, 0x66, 0xA3));
    ellipse.Gradient()->SetEndColor(RGB(0xC8, 0xE6, 0xFA));
    // An ellipse 180 by 100 pixels, 30 below the note.
    ellipse.Draw(canvas, TRect(left, top + note.Height() + 30, left + 180, top + note.Height() + 130));

    TPloShape turned(this);
    turned.SetColor(RGB(0xF3, 0x9C, 0x35));
    turned.SetShapeStyle(fosRoundRectangle);
    // A rectangle 130 by 70 pixels, 40 below the note, starting 50 pixels past the ellipse's right
    // end.
    turned.Draw(canvas, TRect(left + 230, top + note.Height() + 40, left + 360, top + note.Height() + 110), 20);
  }

  void DrawSymbols(TCanvas3D& canvas, const TRect& r) {
    TSymbolRow row3D(canvas);
    // With no series, the pointer takes its canvas and depth band from row3D.
    TSeriesPointer pointer(nullptr, &row3D);
    const TEnumInfo& styles = EnumInfo(TSeriesPointerStyle{});
    // With 20 styles and a width of 900, the step is (900 - 40) / 20 = 43; the floor of 24 keeps
    // symbols apart on a narrow panel, and max(1, …) avoids dividing by zero.
    const int step = std::max(24, (r.Width() - 40) / std::max(1, styles.Count()));
    for (int row = 0; row < 2; ++row) {
      // Row 0 is drawn flat and row 1 solid, 46 pixels lower.
      pointer.SetDraw3D(row == 1);
      for (int i = 0; i < styles.Count(); ++i) {
        const TColor color = PaletteColor(ColorPalettes().Palette(13), i);
        const int x = r.Left + 28 + i * step, y = r.Top + 60 + row * 46;
        pointer.PrepareCanvas(canvas, color);
        // TSeriesPointerStyle(i) assumes the styles are numbered 0 to Count - 1 in the order
        // EnumInfo counts them.
        pointer.DrawPointer(canvas, row == 1, x, y, 8, 8, color, TSeriesPointerStyle(i));
      }
    }
    // Solids in the panel's 3D view.
    const int base = r.Top + 170;
    // Each solid is filled with the brush colour set just before it.
    canvas.Brush()->SetColor(RGB(0x4E, 0x97, 0xA8));
    canvas.Cube(r.Left + 30, r.Left + 110, base, base + 90, 0, 40, true, 0);
    canvas.Brush()->SetColor(RGB(0xF1, 0x4C, 0x14));
    canvas.Cylinder(true, r.Left + 150, base, r.Left + 220, base + 90, 0, 40, true);
    canvas.Brush()->SetColor(RGB(0x5D, 0xB7, 0x9E));
    canvas.Pyramid(true, r.Left + 260, base, r.Left + 340, base + 90, 0, 40, true);
    canvas.Brush()->SetColor(RGB(0xF2, 0xC0, 0x5D));
    canvas.Sphere(r.Left + 410, base + 45, 20, 42);
    canvas.Brush()->SetColor(RGB(0x1D, 0x7B, 0x63));
    canvas.Pie3D(r.Left + 540, base + 45, 70, 40, 0, 30, 0.4, 2.2, true, true, 30, nullptr, 20);
  }

  TDemoContent FContent;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication qtApp(argc, argv);
  // The form is created and owned by the application object.
  TForm* form = Application->CreateForm<TForm>();
  form->SetCaption(QStringLiteral("Plotwise - demo of the chart panel, shapes, HTML text, symbols and solids"));
  form->SetBounds(40, 40, 1500, 880);

  // Two rows, one per canvas; in each, shapes and text on the left, symbols on the right.
  const QString canvases[] = {QStringLiteral("TPloCanvas3D"), QStringLiteral("TGDIPlusCanvas")};
  for (int row = 0; row < 2; ++row) {
    // The strip, like both panels, is owned by the form but placed inside its parent.
    auto* strip = new TCustomPanel(form);
    strip->SetParent(form);
    strip->SetBevelOuter(bvNone);
    strip->SetHeight(430);
    // The first strip is 430 pixels high at the top; the second fills the rest, so its height has
    // no effect.
    strip->SetAlign(row == 0 ? alTop : alClient);
    auto* shapes = new TDemoPanel(form, canvases[row], TDemoContent::ShapesAndText);
    shapes->SetParent(strip);
    // The shapes panel is 560 pixels wide on the left, and the symbols panel takes the rest of the
    // strip.
    shapes->SetWidth(560);
    shapes->SetAlign(alLeft);
    auto* symbols = new TDemoPanel(form, canvases[row], TDemoContent::SymbolsAndSolids);
    symbols->SetParent(strip);
    symbols->SetAlign(alClient);
  }
  // Runs the event loop until the window closes.
  Application->Run();
  return 0;
}

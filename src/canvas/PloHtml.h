#pragma once
// The small HTML renderer used by titles, legends, marks and annotations whose text format
// is HTML, and by TPloCanvas::TextOut(x, y, text, true). It understands a fixed set of tags
// (bold, italic, underline, strike-out, big/small, headings, sub- and superscript,
// preformatted, centred, font, horizontal rule, image, line breaks) and the entities
// &lt; &gt; &amp; &quot;. There is no layout beyond lines.
//
// Every call owns its state: the font stack, the tag stack and the position live in the
// call, and the canvas's font and text alignment are given back exactly as they were when
// the call returns, also when it fails. A text with unbalanced tags therefore cannot change
// how the next text is drawn.
#include "canvas/Canvas3D.h"
#include "platform/Exceptions.h"

#include <QString>

namespace plo {

class TPloCanvas;

// A malformed FONT tag (an unknown attribute, weight or size).
class EHtmlError : public Exception {
  using Exception::Exception;
};

// The renderer's limits. Larger sizes in a text are clamped to them, so every position and
// measured size is exact integer arithmetic however many tags a text holds.
inline constexpr double HtmlMaxFontSize = 1000;  // points: FONT SIZE, BIG, headings
inline constexpr int HtmlMaxImageSize = 10000;   // pixels: an IMG's width and height each
inline constexpr int HtmlMaxExtent = 1 << 24;    // pixels: positions drawn at, measured sizes
// Pixels do not come from files larger than this (bytes); they are a placeholder instead.
inline constexpr qint64 HtmlMaxImageFileBytes = qint64(64) << 20;

// The font attributes the tags change, saved and restored as they are (never through
// text, so faces with spaces and combined styles survive a round trip).
struct THtmlFontState {
  QString Name;
  double Size = 0;  // points, fractions allowed
  TColor Color = clBlack;
  TFontStyles Style;
  bool operator==(const THtmlFontState&) const = default;

  static THtmlFontState From(const TPloCanvas& canvas);
  void ApplyTo(TPloCanvas& canvas) const;
};

// The size of `text` drawn with the canvas's current font: the widest line and the total
// height (each <BR> or <P> adds the font height plus 2 pixels).
TSize HtmlTextSize(TPloCanvas& canvas, const QString& text);

// Draws `text` with its top-left at (x, y). With a centred or right text alignment the text
// is measured first and drawn from x − width/2 or x − width; the alignment is restored.
void HtmlTextOut(TPloCanvas& canvas, int x, int y, const QString& text);

// The local file an IMG SRC value names: a path as it is, or a file: URL decoded. Empty when
// the value names another machine (another URL scheme, a file: URL with a host other than
// localhost, or a path that starts with two separators after decoding, a network share):
// drawing a text never opens a connection.
QString HtmlLocalImagePath(const QString& source);

// "&lt;", "&gt;", "&amp;" and "&quot;" replaced in one pass (so "&amp;lt;" gives "&lt;").
QString HtmlDecodeEntities(const QString& text);

// The colour of a FONT COLOR value: the names BLACK, RED, BLUE, YELLOW, WHITE, GREEN
// (#008000) and LIME (#00FF00), "#RRGGBB", a colour identifier such as "clNavy", or a
// decimal number; anything else is black.
TColor HtmlColor(const QString& value);

}  // namespace plo

#include "canvas/PloHtml.h"

#include "canvas/CanvasConst.h"
#include "platform/SysUtils.h"

#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace plo {

// ---- font state ----------------------------------------------------------------------------

THtmlFontState THtmlFontState::From(const TPloCanvas& canvas) {
  const TPloFont& f = *canvas.Font();
  return {f.Name(), f.SizeFloat(), f.Color(), f.Style()};
}

void THtmlFontState::ApplyTo(TPloCanvas& canvas) const {
  TPloFont& f = *canvas.Font();
  f.SetName(Name);
  f.SetSizeFloat(Size);
  f.SetColor(Color);
  f.SetStyle(Style);
}

// ---- helpers -------------------------------------------------------------------------------

QString HtmlDecodeEntities(const QString& text) {
  if (!text.contains(u'&')) return text;
  static const struct {
    QLatin1StringView Entity;
    QChar Char;
  } Entities[] = {{QLatin1StringView("&lt;"), u'<'},
                  {QLatin1StringView("&gt;"), u'>'},
                  {QLatin1StringView("&amp;"), u'&'},
                  {QLatin1StringView("&quot;"), u'"'}};
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == u'&') {
      for (const auto& e : Entities) {
        if (QStringView(text).sliced(i).startsWith(e.Entity, Qt::CaseInsensitive)) {
          out += e.Char;
          i += e.Entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

TColor HtmlColor(const QString& value) {
  const QString v = value.trimmed();
  const QString u = v.toUpper();
  static const struct {
    const char* Name;
    TColor Color;  // 0x00BBGGRR
  } Named[] = {{"BLACK", 0x000000}, {"RED", 0x0000FF},   {"BLUE", 0xFF0000}, {"YELLOW", 0x00FFFF},
               {"WHITE", 0xFFFFFF}, {"GREEN", 0x008000}, {"LIME", 0x00FF00}};
  for (const auto& n : Named)
    if (u == QLatin1StringView(n.Name)) return n.Color;
  if (v.size() == 7 && v[0] == u'#') {
    bool ok = false;
    const uint rgb = v.mid(1).toUInt(&ok, 16);
    if (ok) return TColor(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  }
  int ident = 0;
  if (IdentToColor(v, ident)) return TColor(ident);
  bool ok = false;
  const int number = v.toInt(&ok);
  if (ok) return TColor(number);
  return clBlack;
}

namespace {

// The URL scheme that starts `src` ("http" in "http://host/a.png"), or empty. A one-letter
// scheme is a drive letter ("C:\pictures\a.png"), not a scheme.
QString UrlScheme(const QString& src) {
  const qsizetype colon = src.indexOf(u':');
  if (colon <= 1 || !src[0].isLetter()) return {};
  for (qsizetype i = 0; i < colon; ++i) {
    const QChar ch = src[i];
    if (!(ch.isLetterOrNumber() || ch == u'+' || ch == u'-' || ch == u'.')) return {};
  }
  return src.left(colon);
}

}  // namespace

QString HtmlLocalImagePath(const QString& source) {
  QString path = source;
  const QString scheme = UrlScheme(source);
  if (!scheme.isEmpty()) {
    if (scheme.compare(QLatin1StringView("file"), Qt::CaseInsensitive) != 0) return {};
    QUrl url(source);
    if (!url.isValid()) return {};
    if (url.host().compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0) url.setHost(QString());
    if (!url.host().isEmpty()) return {};
    path = url.toLocalFile();
  }
  // Two leading separators name a share on another machine ("\\\\host\\share", "//host/share").
  const auto isSeparator = [](QChar c) { return c == u'/' || c == u'\\'; };
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) return {};
  return path;
}

namespace {

// name=value pairs separated by white space; values may be quoted with " or '.
struct THtmlAttribute {
  QString Name;
  QString Value;
  bool HasValue = false;
};

std::vector<THtmlAttribute> ParseAttributes(QStringView s) {
  std::vector<THtmlAttribute> result;
  qsizetype i = 0;
  const qsizetype n = s.size();
  auto skipSpace = [&] {
    while (i < n && s[i].isSpace()) ++i;
  };
  while (true) {
    skipSpace();
    if (i >= n) break;
    THtmlAttribute a;
    const qsizetype start = i;
    while (i < n && !s[i].isSpace() && s[i] != u'=') ++i;
    a.Name = s.sliced(start, i - start).toString();
    skipSpace();
    if (i < n && s[i] == u'=') {
      ++i;
      skipSpace();
      a.HasValue = true;
      if (i < n && (s[i] == u'"' || s[i] == u'\'')) {
        const QChar quote = s[i++];
        const qsizetype vstart = i;
        while (i < n && s[i] != quote) ++i;
        a.Value = s.sliced(vstart, i - vstart).toString();
        if (i < n) ++i;
      } else {
        const qsizetype vstart = i;
        while (i < n && !s[i].isSpace()) ++i;
        a.Value = s.sliced(vstart, i - vstart).toString();
      }
    }
    result.push_back(std::move(a));
  }
  return result;
}

// Reads a picture from a local file; false when there is none to draw. Only regular files
// up to the size cap are opened: a FIFO or a device would block the drawing, and the reader
// allocates the whole file. Anything that goes wrong while reading or decoding, memory
// included, gives nothing. (A file swapped for a FIFO between the check and the opening
// would still block: the check cannot be atomic through Qt's file API.)
bool LoadLocalPicture(const QString& path, TPicture& picture) {
  const QFileInfo info(path);
  if (!info.isFile() || info.size() > HtmlMaxImageFileBytes) return false;
  try {
    picture.LoadFromFile(path);
    return picture.HasGraphic();
  } catch (const std::exception&) {
    return false;
  }
}

// Pixels from a measured extent (truncated, as the canvas measures), within the renderer's
// limit.
int64_t ExtentOf(double pixels) {
  return std::isfinite(pixels) ? int64_t(std::clamp(pixels, 0.0, double(HtmlMaxExtent))) : 0;
}

// A position handed to the canvas or returned to the caller, within the renderer's limit.
int Coordinate(int64_t v) { return int(std::clamp<int64_t>(v, -HtmlMaxExtent, HtmlMaxExtent)); }

// One call's rendering state. Positions are 64-bit: sizes are clamped to the renderer's
// limits, so no sum of them can overflow; they are clamped again where they leave it.
class THtmlRenderer {
public:
  THtmlRenderer(TPloCanvas& canvas, bool drawing) : FCanvas(canvas), FDrawing(drawing) {}

  TSize Render(int64_t x, int64_t y, const QString& text) {
    FX0 = FX = x;
    FY0 = FY = y;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
      if (text[i] == u'<') {
        const qsizetype close = text.indexOf(u'>', i + 1);
        if (close < 0) {  // no closing bracket: the rest is plain text
          PlainText(QStringView(text).sliced(i));
          break;
        }
        const QStringView tag = QStringView(text).sliced(i + 1, close - i - 1);
        if (!Tag(tag)) PlainText(QStringView(text).sliced(i, close - i + 1), false);
        i = close + 1;
      } else {
        qsizetype next = text.indexOf(u'<', i);
        if (next < 0) next = n;
        PlainText(QStringView(text).sliced(i, next - i));
        i = next;
      }
    }
    return {Coordinate(FMaxX), Coordinate(FMaxY)};
  }

private:
  struct TSavedFont {
    THtmlFontState Font;
    // Sub- and superscript: the shift made at the opening tag and the script base height
    // before it, both given back at the closing tag.
    int YShift = 0;
    int ScriptBase = 0;
  };

  int FontHeight() {
    if (FFontHeight < 0) FFontHeight = FCanvas.TextHeight(QStringLiteral("W"));
    return FFontHeight;
  }
  void FontChanged() { FFontHeight = -1; }

  void Widen(int64_t right, int64_t bottom) {
    FMaxX = std::max(FMaxX, right - FX0);
    FMaxY = std::max(FMaxY, bottom - FY0);
  }

  // Ends the line: the next one starts below the tallest thing on this one (at least one
  // font height). A tag break (<BR>, <P>) adds 2 pixels to the measured height.
  void NewLine(bool tagBreak) {
    FY += std::max<int64_t>(FLineHeight, FontHeight());
    FX = FX0;
    FLineHeight = 0;
    if (tagBreak) {
      FBreakExtra += 2;
      Widen(FX0, FY + FBreakExtra);
    }
  }

  // A run of text; line breaks (CR LF, LF or CR alone) inside it end lines.
  void PlainText(QStringView s, bool decode = true) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
      if (s[i] == u'\r' || s[i] == u'\n') {
        Run(s.sliced(start, i - start), decode);
        if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
        NewLine(false);
        start = i + 1;
      }
    }
    Run(s.sliced(start), decode);
  }

  // The top of a run or an image `height` pixels tall on the current line. Runs of one line
  // share their bottom edge: a smaller run is moved down, the line's position itself does
  // not change. A sub- or superscript is shifted from the text it follows instead, so that
  // text's height is the one moved down.
  int64_t ItemTop(int64_t height) {
    if (FLineHeight == 0) FLineHeight = height;
    const int64_t aligned = FScriptBase > 0 ? FScriptBase : height;
    return FY + FYShift + std::max<int64_t>(0, FLineHeight - aligned);
  }

  // Advances past an item `width` × `height` drawn at `top`; the line grows to hold it.
  void Advance(int64_t width, int64_t height, int64_t top) {
    FX += width;
    FLineHeight = std::max(FLineHeight, height);
    Widen(FX, std::max(FY + FLineHeight, top + height) + FBreakExtra);
  }

  void Run(QStringView raw, bool decode) {
    if (raw.isEmpty()) return;
    const QString text = decode ? HtmlDecodeEntities(raw.toString()) : raw.toString();
    const TPointFloat size = FCanvas.TextSize(text);
    const int64_t w = ExtentOf(size.X);
    const int64_t h = ExtentOf(size.Y);
    if (FCentered) FX = BoundsCentre() - w / 2;
    const int64_t top = ItemTop(h);
    if (FDrawing) FCanvas.TextOut(Coordinate(FX), Coordinate(top), text);
    Advance(w, h, top);
  }

  int64_t BoundsCentre() const { return Div(int64_t(FCanvas.Bounds().Left) + FCanvas.Bounds().Right, 2); }

  // ---- font and tag stacks

  void PushFont() { FFonts.push_back({THtmlFontState::From(FCanvas), 0, FScriptBase}); }

  void PopFont() {
    if (FFonts.empty()) return;
    const TSavedFont saved = FFonts.back();
    FFonts.pop_back();
    saved.Font.ApplyTo(FCanvas);
    FontChanged();
    FYShift -= saved.YShift;
    FScriptBase = saved.ScriptBase;
  }

  void SetSize(double points) {
    FCanvas.Font()->SetSizeFloat(std::clamp(points, 1.0, HtmlMaxFontSize));
    FontChanged();
  }

  void AddStyle(TFontStyle s, bool on) {
    TFontStyles st = FCanvas.Font()->Style();
    if (on) st.Include(s);
    else st.Exclude(s);
    FCanvas.Font()->SetStyle(st);
    FontChanged();
  }

  // The opening tags, for "</>". A closing tag closes the most recent open tag of its name,
  // found through that name's list of open positions: its cost does not grow with the tags
  // open before it, however many unmatched closing tags a text holds. Closed entries stay in
  // FTags until none is open above them, so its last entry is always the last open tag.
  void OpenTag(const QString& name) {
    FOpenTags[name].push_back(FTags.size());
    FTags.push_back({name, true});
  }
  void CloseTag(const QString& name) {
    const auto open = FOpenTags.find(name);
    if (open == FOpenTags.end() || open->empty()) return;
    FTags[open->back()].Open = false;
    open->pop_back();
    while (!FTags.empty() && !FTags.back().Open) FTags.pop_back();
  }

  // Handles one tag (without its angle brackets); false for a tag that is not one of ours,
  // which is then drawn as text.
  bool Tag(QStringView tag) {
    qsizetype nameEnd = 0;
    while (nameEnd < tag.size() && !tag[nameEnd].isSpace()) ++nameEnd;
    const QString name = tag.first(nameEnd).toString().toUpper();
    const QStringView rest = tag.sliced(nameEnd);
    const bool hasAttributes = !rest.trimmed().isEmpty();

    if (name == u"FONT") {
      PushFont();
      OpenTag(QStringLiteral("FONT"));
      FontAttributes(rest);
      return true;
    }
    if (name.startsWith(u"/FONT")) {
      PopFont();
      CloseTag(QStringLiteral("FONT"));
      return true;
    }
    if (name == u"IMG") {
      Image(rest);
      return true;
    }
    if (hasAttributes) return false;
    return SimpleTag(name);
  }

  bool SimpleTag(const QString& name) {
    const bool closing = name.startsWith(u'/');
    const QString base = closing ? name.mid(1) : name;
    if (name == u"BR" || name == u"P") {
      NewLine(true);
      return true;
    }
    if (name == u"/") {  // closes the most recently opened tag
      if (!FTags.empty()) {
        const QString closing = u'/' + FTags.back().Name;
        Tag(closing);
      }
      return true;
    }
    if (name == u"HR") {
      Rule();
      return true;
    }
    if (base == u"B" || base == u"BOLD" || base == u"STRONG") return Style(fsBold, QStringLiteral("B"), closing);
    if (base == u"I") return Style(fsItalic, QStringLiteral("I"), closing);
    if (base == u"U") return Style(fsUnderline, QStringLiteral("U"), closing);
    if (base == u"STRIKE") return Style(fsStrikeOut, QStringLiteral("STRIKE"), closing);
    if (base == u"CENTER") {
      FCentered = !closing;
      if (closing) CloseTag(base);
      else OpenTag(base);
      return true;
    }
    static const int HeadingSizes[6] = {48, 36, 24, 18, 12, 8};
    const bool heading = base.size() == 2 && base[0] == u'H' && base[1] >= u'1' && base[1] <= u'6';
    const bool sub = base == u"SUB";
    const bool super = base == u"SUPER" || base == u"SUP";
    if (!heading && !sub && !super && base != u"BIG" && base != u"SMALL" && base != u"PRE") return false;
    if (closing) {
      PopFont();
      CloseTag(base);
      return true;
    }
    const double size = FCanvas.Font()->SizeFloat();
    if (sub || super) {
      // Nested scripts keep the base of the outermost one: the text they all follow.
      const int scriptBase = FScriptBase > 0 ? FScriptBase : FontHeight();
      PushFont();
      SetSize(double(Trunc(size) / 2));
      // The shift is kept with the saved font and undone exactly at the closing tag.
      const int shift = sub ? FontHeight() : -(FontHeight() / 2);
      FFonts.back().YShift = shift;
      FYShift += shift;
      FScriptBase = scriptBase;
    } else {
      PushFont();
      if (heading) SetSize(HeadingSizes[base[1].unicode() - u'1']);
      else if (base == u"BIG") SetSize(size + 2);
      else if (base == u"SMALL") SetSize(size - 2);
      else {
        FCanvas.Font()->SetName(QStringLiteral("Courier New"));
        FontChanged();
      }
    }
    OpenTag(base);
    return true;
  }

  bool Style(TFontStyle s, const QString& tagName, bool closing) {
    AddStyle(s, !closing);
    if (closing) CloseTag(tagName);
    else OpenTag(tagName);
    return true;
  }

  void FontAttributes(QStringView rest) {
    for (const THtmlAttribute& a : ParseAttributes(rest)) {
      const QString key = a.Name.toUpper();
      if (!a.HasValue) throw EHtmlError(CanvasConst::PloMsgHtmlUnknownFontField + a.Name);
      if (key == u"NAME" || key == u"FAMILY") {
        FCanvas.Font()->SetName(a.Value);
      } else if (key == u"SIZE") {
        const QString v = a.Value.trimmed();
        bool ok = false;
        const double number = v.toDouble(&ok);
        if (!ok || !std::isfinite(number)) throw EHtmlError(CanvasConst::PloMsgHtmlBadFontSize + a.Value);
        const bool relative = v.startsWith(u'+') || v.startsWith(u'-');
        SetSize(relative ? FCanvas.Font()->SizeFloat() + number : number);
      } else if (key == u"COLOR") {
        FCanvas.Font()->SetColor(HtmlColor(a.Value));
      } else if (key == u"WEIGHT") {
        const QString w = a.Value.trimmed().toUpper();
        TFontStyles st;
        if (w == u"BOLD") st.Include(fsBold);
        else if (w == u"ITALIC") st.Include(fsItalic);
        else if (w == u"UNDERLINE") st.Include(fsUnderline);
        else if (w == u"STRIKE") st.Include(fsStrikeOut);
        else if (w != u"NORMAL") throw EHtmlError(CanvasConst::PloMsgHtmlUnknownFontWeight + a.Value);
        FCanvas.Font()->SetStyle(st);
      } else {
        throw EHtmlError(CanvasConst::PloMsgHtmlUnknownFontField + a.Name);
      }
      FontChanged();
    }
  }

  // A grey horizontal rule 100 pixels long at the start of the line, then a new line.
  void Rule() {
    FX = FX0;
    const int64_t y = FY + FYShift;
    if (FDrawing) {
      TPloPen saved;
      saved.Assign(*FCanvas.Pen());
      TPloPen* p = FCanvas.Pen();
      p->SetVisible(true);
      p->SetStyle(psSolid);
      p->SetWidth(1);
      p->SetMode(pmCopy);
      p->SetColor(TColor(0x808080));
      FCanvas.MoveTo(Coordinate(FX), Coordinate(y));
      FCanvas.LineTo(Coordinate(FX + 100), Coordinate(y));
      p->Assign(saved);
    }
    Widen(FX + 100, y + FBreakExtra);
    FY += FontHeight();
    FLineHeight = 0;
  }

  // An IMG size: a whole number of pixels, at most the renderer's limit; nothing for a
  // value that is not a whole non-negative number.
  static std::optional<int> ImageSize(const QString& value) {
    bool ok = false;
    const qlonglong v = value.trimmed().toLongLong(&ok);
    if (!ok || v < 0) return std::nullopt;
    return int(std::min<qlonglong>(v, HtmlMaxImageSize));
  }

  void Image(QStringView rest) {
    QString src;
    std::optional<int> width, height;
    for (const THtmlAttribute& a : ParseAttributes(rest)) {
      const QString key = a.Name.toUpper();
      if (key == u"SRC") src = a.Value.trimmed();
      else if (key == u"WIDTH") width = ImageSize(a.Value);
      else if (key == u"HEIGHT") height = ImageSize(a.Value);
    }
    TPicture picture;
    const QString path = HtmlLocalImagePath(src);
    const bool loaded = !path.isEmpty() && LoadLocalPicture(path, picture);
    const int w = width.value_or(loaded ? std::min(picture.Width(), HtmlMaxImageSize) : 40);
    const int h = height.value_or(loaded ? std::min(picture.Height(), HtmlMaxImageSize) : 40);
    if (FCentered) FX = BoundsCentre() - w / 2;
    const int64_t top = ItemTop(h);
    if (FDrawing && FX >= 0 && top >= 0) {
      const TRect r(Coordinate(FX), Coordinate(top), Coordinate(FX + w), Coordinate(top + h));
      if (!loaded) Placeholder(r);
      else if (w == picture.Width() && h == picture.Height()) FCanvas.Draw(r.Left, r.Top, *picture.Graphic());
      else FCanvas.StretchDraw(r, *picture.Graphic());
    }
    Advance(w, h, top);
  }

  // A white box with a red frame and a red cross where a picture could not be loaded.
  void Placeholder(const TRect& r) {
    TPloPen savedPen;
    savedPen.Assign(*FCanvas.Pen());
    TPloBrush savedBrush;
    savedBrush.Assign(*FCanvas.Brush());
    TPloPen* p = FCanvas.Pen();
    p->SetVisible(true);
    p->SetStyle(psSolid);
    p->SetWidth(1);
    p->SetMode(pmCopy);
    p->SetColor(clRed);
    FCanvas.Brush()->Clear();
    FCanvas.Brush()->SetStyle(bsSolid);
    FCanvas.Brush()->SetColor(clWhite);
    FCanvas.Rectangle(r);
    FCanvas.Line(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
    FCanvas.Line(r.Right - 1, r.Top, r.Left, r.Bottom - 1);
    FCanvas.Pen()->Assign(savedPen);
    FCanvas.Brush()->Assign(savedBrush);
  }

  struct TOpenTag {
    QString Name;
    bool Open = true;
  };

  TPloCanvas& FCanvas;
  const bool FDrawing;
  int64_t FX0 = 0, FY0 = 0;  // where lines start, the first line's top
  int64_t FX = 0, FY = 0;    // the next item's left, the current line's top
  int64_t FLineHeight = 0;
  int64_t FYShift = 0;   // of the sub- and superscripts open
  int FScriptBase = 0;   // height of the text the open scripts follow; 0 outside scripts
  int64_t FBreakExtra = 0;  // 2 pixels per tag break, in the measured height only
  int64_t FMaxX = 0, FMaxY = 0;
  int FFontHeight = -1;
  bool FCentered = false;
  std::vector<TSavedFont> FFonts;
  std::vector<TOpenTag> FTags;
  QHash<QString, std::vector<size_t>> FOpenTags;  // each name's open positions in FTags
};

// Gives the canvas its font and text alignment back when a call ends, also on an error.
class TCanvasTextGuard {
public:
  explicit TCanvasTextGuard(TPloCanvas& canvas)
      : FCanvas(canvas), FFont(THtmlFontState::From(canvas)), FAlign(canvas.TextAlign()) {}
  ~TCanvasTextGuard() {
    if (!(THtmlFontState::From(FCanvas) == FFont)) FFont.ApplyTo(FCanvas);
    if (FCanvas.TextAlign() != FAlign) FCanvas.SetTextAlign(FAlign);
  }
  TCanvasTextGuard(const TCanvasTextGuard&) = delete;
  TCanvasTextGuard& operator=(const TCanvasTextGuard&) = delete;

private:
  TPloCanvas& FCanvas;
  THtmlFontState FFont;
  int FAlign;
};

}  // namespace

TSize HtmlTextSize(TPloCanvas& canvas, const QString& text) {
  TCanvasTextGuard guard(canvas);
  return THtmlRenderer(canvas, false).Render(0, 0, text);
}

void HtmlTextOut(TPloCanvas& canvas, int x, int y, const QString& text) {
  TCanvasTextGuard guard(canvas);
  const int align = canvas.TextAlign();
  const int horiz = align & TA_HORZMASK;
  int64_t left = x;
  if (horiz == TA_CENTER || horiz == TA_RIGHT) {
    const TSize size = THtmlRenderer(canvas, false).Render(0, 0, text);
    left -= horiz == TA_CENTER ? size.cx / 2 : size.cx;
    canvas.SetTextAlign((align & ~TA_HORZMASK) | TA_LEFT);
  }
  THtmlRenderer(canvas, true).Render(left, y, text);
}

// ---- the canvas's entry points --------------------------------------------------------------

void TPloCanvas::TextOut(int x, int y, const QString& text, bool allowHtml) {
  if (allowHtml) HtmlTextOut(*this, x, y, text);
  else TextOut(x, y, text);
}

TSize TPloCanvas::HtmlTextSize(const QString& text) { return plo::HtmlTextSize(*this, text); }

}  // namespace plo

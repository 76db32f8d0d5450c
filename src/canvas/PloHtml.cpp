#include "canvas/PloHtml.h"

#include "canvas/CanvasConst.h"
#include "platform/SysUtils.h"

#include <QUrl>

#include <algorithm>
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

// True when the source names something on another machine (a URL other than file:, or a
// network share). Chart files must never make the library open a connection.
bool IsRemoteSource(const QString& src) {
  if (src.startsWith(QLatin1StringView("\\\\")) || src.startsWith(QLatin1StringView("//"))) return true;
  const qsizetype colon = src.indexOf(u':');
  // A one-letter scheme is a drive letter ("C:\pictures\a.png").
  if (colon > 1) {
    const QString scheme = src.left(colon);
    bool isScheme = scheme[0].isLetter();
    for (QChar ch : scheme)
      if (!(ch.isLetterOrNumber() || ch == u'+' || ch == u'-' || ch == u'.')) isScheme = false;
    if (isScheme) {
      if (scheme.compare(QLatin1StringView("file"), Qt::CaseInsensitive) != 0) return true;
      const QUrl url(src);
      return !url.host().isEmpty() && url.host() != QLatin1StringView("localhost");
    }
  }
  return false;
}

QString LocalPath(const QString& src) {
  if (src.startsWith(QLatin1StringView("file:"), Qt::CaseInsensitive)) return QUrl(src).toLocalFile();
  return src;
}

// One call's rendering state.
class THtmlRenderer {
public:
  THtmlRenderer(TPloCanvas& canvas, bool drawing) : FCanvas(canvas), FDrawing(drawing) {}

  TSize Render(int x, int y, const QString& text) {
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
    return {FMaxX, FMaxY};
  }

private:
  struct TSavedFont {
    THtmlFontState Font;
    int YShift = 0;  // moved at the opening tag (sub- and superscript), undone at the closing
  };

  int FontHeight() {
    if (FFontHeight < 0) FFontHeight = FCanvas.TextHeight(QStringLiteral("W"));
    return FFontHeight;
  }
  void FontChanged() { FFontHeight = -1; }

  void Widen(int right, int bottom) {
    FMaxX = std::max(FMaxX, right - FX0);
    FMaxY = std::max(FMaxY, bottom - FY0);
  }

  // Ends the line: the next one starts below the tallest thing on this one (at least one
  // font height). A tag break (<BR>, <P>) adds 2 pixels to the measured height.
  void NewLine(bool tagBreak) {
    FY += std::max(FLineHeight, FontHeight());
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

  void Run(QStringView raw, bool decode) {
    if (raw.isEmpty()) return;
    const QString text = decode ? HtmlDecodeEntities(raw.toString()) : raw.toString();
    const TPointFloat size = FCanvas.TextSize(text);
    const int w = int(size.X);
    const int h = int(size.Y);
    if (FCentered) FX = int(Div(FCanvas.Bounds().Left + FCanvas.Bounds().Right, 2)) - w / 2;
    if (FLineHeight == 0) FLineHeight = h;
    // Runs of one line share their bottom edge: a smaller run is moved down, the line's
    // position itself does not change.
    const int drawY = FY + std::max(0, FLineHeight - h);
    if (FDrawing) FCanvas.TextOut(FX, drawY, text);
    FX += w;
    FLineHeight = std::max(FLineHeight, h);
    Widen(FX, FY + FLineHeight + FBreakExtra);
  }

  // ---- font and tag stacks

  void PushFont(int yShift = 0) {
    FFonts.push_back({THtmlFontState::From(FCanvas), yShift});
  }

  void PopFont() {
    if (FFonts.empty()) return;
    const TSavedFont saved = FFonts.back();
    FFonts.pop_back();
    saved.Font.ApplyTo(FCanvas);
    FontChanged();
    FY -= saved.YShift;
  }

  void SetSize(double points) {
    FCanvas.Font()->SetSizeFloat(std::max(1.0, points));
    FontChanged();
  }

  void AddStyle(TFontStyle s, bool on) {
    TFontStyles st = FCanvas.Font()->Style();
    if (on) st.Include(s);
    else st.Exclude(s);
    FCanvas.Font()->SetStyle(st);
    FontChanged();
  }

  void OpenTag(const QString& name) { FTags.push_back(name); }
  void CloseTag(const QString& name) {
    for (auto it = FTags.rbegin(); it != FTags.rend(); ++it)
      if (*it == name) {
        FTags.erase(std::next(it).base());
        return;
      }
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
        const QString closing = u'/' + FTags.back();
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
      PushFont();
      SetSize(double(Trunc(size) / 2));
      // The shift is kept with the saved font and undone exactly at the closing tag.
      const int shift = sub ? FontHeight() : -(FontHeight() / 2);
      FFonts.back().YShift = shift;
      FY += shift;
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
        if (!ok) throw EHtmlError(CanvasConst::PloMsgHtmlBadFontSize + a.Value);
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
    if (FDrawing) {
      TPloPen saved;
      saved.Assign(*FCanvas.Pen());
      TPloPen* p = FCanvas.Pen();
      p->SetVisible(true);
      p->SetStyle(psSolid);
      p->SetWidth(1);
      p->SetMode(pmCopy);
      p->SetColor(TColor(0x808080));
      FCanvas.MoveTo(FX, FY);
      FCanvas.LineTo(FX + 100, FY);
      p->Assign(saved);
    }
    Widen(FX + 100, FY + FBreakExtra);
    FY += FontHeight();
    FLineHeight = 0;
  }

  void Image(QStringView rest) {
    QString src;
    std::optional<int> width, height;
    for (const THtmlAttribute& a : ParseAttributes(rest)) {
      const QString key = a.Name.toUpper();
      if (key == u"SRC") src = a.Value.trimmed();
      else if (key == u"WIDTH" || key == u"HEIGHT") {
        bool ok = false;
        const int v = a.Value.trimmed().toInt(&ok);
        if (ok && v >= 0) (key == u"WIDTH" ? width : height) = v;
      }
    }
    TPicture picture;
    bool loaded = false;
    if (!src.isEmpty() && !IsRemoteSource(src)) {
      try {
        picture.LoadFromFile(LocalPath(src));
        loaded = picture.HasGraphic();
      } catch (const Exception&) {
        loaded = false;
      }
    }
    const int w = width.value_or(loaded ? picture.Width() : 40);
    const int h = height.value_or(loaded ? picture.Height() : 40);
    if (FCentered) FX = int(Div(FCanvas.Bounds().Left + FCanvas.Bounds().Right, 2)) - w / 2;
    const int drawY = FY + std::max(0, FLineHeight - h);
    if (FDrawing && FX >= 0 && drawY >= 0) {
      if (loaded) {
        if (w == picture.Width() && h == picture.Height()) FCanvas.Draw(FX, drawY, *picture.Graphic());
        else FCanvas.StretchDraw(TRect(FX, drawY, FX + w, drawY + h), *picture.Graphic());
      } else {
        Placeholder(TRect(FX, drawY, FX + w, drawY + h));
      }
    }
    FX += w;
    FLineHeight = std::max(FLineHeight, h);
    Widen(FX, FY + FLineHeight + FBreakExtra);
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

  TPloCanvas& FCanvas;
  const bool FDrawing;
  int FX0 = 0, FY0 = 0, FX = 0, FY = 0;
  int FLineHeight = 0;
  int FBreakExtra = 0;  // 2 pixels per tag break, in the measured height only
  int FMaxX = 0, FMaxY = 0;
  int FFontHeight = -1;
  bool FCentered = false;
  std::vector<TSavedFont> FFonts;
  std::vector<QString> FTags;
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
  if (horiz == TA_CENTER || horiz == TA_RIGHT) {
    const TSize size = THtmlRenderer(canvas, false).Render(0, 0, text);
    x -= horiz == TA_CENTER ? size.cx / 2 : size.cx;
    canvas.SetTextAlign((align & ~TA_HORZMASK) | TA_LEFT);
  }
  THtmlRenderer(canvas, true).Render(x, y, text);
}

// ---- the canvas's entry points --------------------------------------------------------------

void TPloCanvas::TextOut(int x, int y, const QString& text, bool allowHtml) {
  if (allowHtml) HtmlTextOut(*this, x, y, text);
  else TextOut(x, y, text);
}

TSize TPloCanvas::HtmlTextSize(const QString& text) { return plo::HtmlTextSize(*this, text); }

}  // namespace plo

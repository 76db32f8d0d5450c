/*
 * Holds a series' marks: their look, their per-point state and how they are drawn. Positions and
 * items are sparse vectors indexed by point, kept in step with deleted and swapped points. Each
 * drawing pass runs DrawMarks, which opens a pass (BeginPass: a new pass number and an overlap
 * index of the stored places). For each shown point it then gets the text (GetMarkText), sizes and
 * places the box (PrepareMarkPosition), clears earlier marks (AvoidOverlap), stores the place and
 * draws the box with its callout and symbol (DrawPointMark), and finally closes the pass with
 * EndPass. Clicked hit-tests only the marks stored in the last pass. Items are streamed as a
 * binary block beside the published properties.
 */
#include "engine/SeriesMarks.h"

#include "engine/ChartSeries.h"
#include "engine/MarkOverlapIndex.h"
#include "panel/PloConst.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace plo {

namespace {

// The marks' box colour (a pale yellow) and their gradient's and shadow's colours.
constexpr TColor MarksColor = TColor(0xE1FFFF);
constexpr TColor MarksGradientStart = TColor(0xC0C0C0);
constexpr TColor MarksGradientEnd = TColor(0xFFFFFF);
constexpr TColor MarksShadowColor = TColor(0x808080);
// Also the size an emboss gets when the marks create it (TSeriesMarks::Emboss).
constexpr int MarksShadowSize = 3;
// The most moves a mark makes to clear the marks before it when every move is checked
// against all of them again; one still covering some after them is not drawn.
constexpr int MaxMarkMoves = 16;

// Rectangles with the right and bottom edges outside: touching edges do not overlap.
bool Overlap(const TRect& a, const TRect& b) {
  // Example: a with Right 10 and b with Left 10 give 10 < 10, false, so boxes that share an edge
  // line do not overlap.
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Per-point entries (positions, items) kept in a vector that may end before the last point.
// Deleting points [start, start + quantity) removes the entries that exist.
template <class T>
void ErasePointEntries(std::vector<T>& entries, int start, int quantity) {
  const int count = int(entries.size());
  if (start >= count) return;
  // Compared as a remainder, so that start + quantity cannot overflow.
  const int end = quantity >= count - start ? count : start + quantity;
  // Example: 5 entries, start 3, quantity 10: 10 ≥ 2, so end is 5 and entries 3 and 4 go; a start
  // of 7 would have returned at once.
  entries.erase(entries.begin() + start, entries.begin() + end);
}

// Swapping two points swaps their entries, growing the vector with empty ones when one
// point lies beyond its end; nothing when neither point has an entry.
template <class T>
void SwapPointEntries(std::vector<T>& entries, int a, int b) {
  const int count = int(entries.size());
  // A negative index changes nothing.
  if (a < 0 || b < 0 || (a >= count && b >= count)) return;
  const int high = std::max(a, b);
  // Example: 3 entries, swap 1 and 5: the vector grows to 6, the old entry 1 lands at 5 and index
  // 1 is left with an empty entry.
  if (high >= count) entries.resize(size_t(high) + 1);
  std::swap(entries[size_t(a)], entries[size_t(b)]);
}

// Changes made while marks are drawn (texts, bounds, colours of the shapes) must not ask
// the panel for another paint: its automatic repaint is off for the guard's life.
class TRepaintSuspended {
public:
  // With a null panel the guard does nothing, and FOld is false.
  explicit TRepaintSuspended(TCustomPloPanel* panel) : FPanel(panel), FOld(panel && panel->AutoRepaint()) {
    if (FPanel) FPanel->SetAutoRepaint(false);
  }
  ~TRepaintSuspended() {
    // Puts back the earlier setting rather than true, so nested guards keep repaint off until the
    // outermost one ends.
    if (FPanel) FPanel->SetAutoRepaint(FOld);
  }
  TRepaintSuspended(const TRepaintSuspended&) = delete;
  TRepaintSuspended& operator=(const TRepaintSuspended&) = delete;

private:
  TCustomPloPanel* FPanel;
  bool FOld;
};

}  // namespace

// ---- TAutomaticText ---------------------------------------------------------------------------

void TAutomaticText::Change(bool& field, bool value) {
  SetAndNotify(field, value, [this] {
    if (IOnChange) IOnChange(this);
  });
}

void TAutomaticText::Assign(const TPersistent& source) {
  // All six flags are copied directly, then the change is announced once rather than once per
  // flag.
  if (auto* s = dynamic_cast<const TAutomaticText*>(&source)) {
    FHide = s->FHide;
    FMove = s->FMove;
    FResize = s->FResize;
    FRotate = s->FRotate;
    FTrim = s->FTrim;
    FWrap = s->FWrap;
    if (IOnChange) IOnChange(this);
    return;
  }
  // Any other source goes to the base Assign.
  TPersistent::Assign(source);
}

PLO_PUBLISH(TAutomaticText, TPersistent, table) {
  using A = TAutomaticText;
  table.Bool("Hide", &A::Hide, &A::SetHide, true);
  table.Bool("Move", &A::Move, &A::SetMove, true);
  table.Bool("Resize", &A::Resize, &A::SetResize, true);
  table.Bool("Rotate", &A::Rotate, &A::SetRotate, true);
  // Every flag's default is true; Trim's default is taken per instance from DefaultTrim.
  table.Bool("Trim", &A::Trim, &A::SetTrim, true).InstanceDefault(&A::DefaultTrim);
  table.Bool("Wrap", &A::Wrap, &A::SetWrap, true);
}

// ---- TSeriesMarkPosition and TSeriesMarksPositions ------------------------------------------

void TSeriesMarkPosition::Offset(TPoint p) {
  // ArrowFrom, the end at the point, stays put: moving a mark to clear another stretches its arrow
  // instead of moving the arrow away from the point.
  LeftTop = TPoint(LeftTop.X + p.X, LeftTop.Y + p.Y);
  ArrowTo = TPoint(ArrowTo.X + p.X, ArrowTo.Y + p.Y);
  if (HasMid) MidPoint = TPoint(MidPoint.X + p.X, MidPoint.Y + p.Y);
}

TSeriesMarkPosition* TSeriesMarksPositions::Position(int index) const {
  // Gives null for an index outside the entries or an entry without a position; nothing is
  // created.
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[size_t(index)].Position.get();
}

TSeriesMarksPositions::TEntry& TSeriesMarksPositions::Ensure(int index) {
  if (index >= Count()) {
    // Growth past the end is checked first against the parent series' point count, 0 without a
    // series; new entries in between stay empty.
    CheckPaddedIndex(index, IMarks && IMarks->ParentSeries() ? IMarks->ParentSeries()->Count() : 0);
    FItems.resize(size_t(index) + 1);
  }
  TEntry& entry = FItems[size_t(index)];
  // The position object is created on first use, so points whose mark is never stored keep an
  // empty entry.
  if (!entry.Position) entry.Position = std::make_unique<TSeriesMarkPosition>();
  return entry;
}

void TSeriesMarksPositions::SetPosition(int index, const TSeriesMarkPosition& value) {
  // Negative indexes raise here, because Ensure only checks indexes past the end.
  if (index < 0) throw ChartException(Format(PloConst::PloMsgPointIndexNegative, index));
  TSeriesMarkPosition& p = *Ensure(index).Position;
  p = value;
  // Marked as placed by hand: StorePosition then keeps this place instead of the computed one.
  p.Custom = true;
}

void TSeriesMarksPositions::Automatic(int index) {
  // Only an existing entry changes; its coordinates are overwritten by the next drawing of the
  // mark.
  if (TSeriesMarkPosition* p = Position(index)) p->Custom = false;
}

void TSeriesMarksPositions::Clear() {
  FItems.clear();
  // shrink_to_fit also gives back the memory of a long sparse vector.
  FItems.shrink_to_fit();
}

bool TSeriesMarksPositions::ExistCustom() const {
  return std::any_of(FItems.begin(), FItems.end(), [](const TEntry& e) { return e.Position && e.Position->Custom; });
}

void TSeriesMarksPositions::MoveTo(TSeriesMarkPosition& position, int xPos, int yPos) const {
  position.ArrowTo = TPoint(xPos, yPos);
  // Both arrow ends start at the point; the callout's ApplyLength lifts them later.
  position.ArrowFrom = position.ArrowTo;
  // The box's bottom centre sits on the point. Example: Width 40, Height 20 at (100, 50) gives
  // LeftTop (80, 31), so the box's last row is y 50.
  position.LeftTop = TPoint(xPos - position.Width / 2, yPos - position.Height + 1);
  if (IMarks && IMarks->HasSymbol()) {
    TSeriesMarksSymbol& symbol = *IMarks->Symbol();
    const TRect& b = symbol.ShapeBounds();
    // The symbol keeps its size and moves to 2 pixels inside the box's left-top corner.
    symbol.SetShapeBounds(TRect(position.LeftTop.X + 2, position.LeftTop.Y + 2, position.LeftTop.X + 2 + b.Width(),
                                position.LeftTop.Y + 2 + b.Height()));
  }
}

bool TSeriesMarksPositions::DrawnInLastPass(int index) const {
  // A pass number of 0 counts as none, so before the first BeginPass no mark reports as drawn; a
  // mark stored in an older pass does not count either.
  return index >= 0 && index < Count() && FItems[size_t(index)].Position && FPass != 0 &&
         FItems[size_t(index)].DrawnInPass == FPass;
}

// Keeps the positions indexed like the points after points are deleted.
void TSeriesMarksPositions::PointDeleted(int start, int quantity) { ErasePointEntries(FItems, start, quantity); }

void TSeriesMarksPositions::PointsSwapped(int a, int b) { SwapPointEntries(FItems, a, b); }

// ---- TMarksItem and TMarksItems ---------------------------------------------------------------

TMarksItem::TMarksItem(TCustomPloPanel* parent) : TCustomTextShape(parent) {
  // An item starts as a copy of its marks: their colour is its default.
  FBrush->SetDefaultColor(MarksColor);
  FBrush->SetColor(MarksColor);
}

TMarksItem::~TMarksItem() = default;

TStrings* TMarksItem::Text() {
  if (!IText) IText = std::make_unique<TStringList>();
  // Loaded from the shape's text without making it the item's own.
  IText->OnChange = decltype(IText->OnChange)();
  IText->SetText(FText);
  // The handler is set again only after loading, so only later edits through the returned list
  // call TextListChanged and make the text the item's own.
  IText->OnChange = [this](TStringList&) { TextListChanged(); };
  return IText.get();
}

void TMarksItem::SetText(const TStrings* value) {
  // A null list drops the item's own text and clears ICustomText, so the item no longer counts as
  // having a text of its own.
  if (!value) {
    IText.reset();
    FText.clear();
    ICustomText = false;
    Repaint();
    return;
  }
  Text()->Assign(*value);
  TextListChanged();  // an equal list changes nothing in it, but becomes the item's text
}

void TMarksItem::SetItemText(const QString& value) {
  ICustomText = true;
  TCustomTextShape::SetText(value);
}

void TMarksItem::Assign(const TPersistent& source) {
  // The own-text flag goes with the item; everything else goes through the base Assign.
  if (auto* s = dynamic_cast<const TMarksItem*>(&source)) ICustomText = s->ICustomText;
  TCustomTextShape::Assign(source);
}

void TMarksItem::TextListChanged() {
  FText = IText->Text();
  // Any change through the list makes the text the item's own, even when it equals the marks'
  // text.
  ICustomText = true;
  Repaint();
}

PLO_PUBLISH(TMarksItem, TCustomTextShape, table) {
  using S = TPloCustomShape;
  using I = TMarksItem;
  table.Enum("Bevel", &S::Bevel, &S::SetBevel, bvNone);
  table.Integer("BevelWidth", &S::BevelWidth, &S::SetBevelWidth, 2);
  table.Collection("Children", [](I& c) -> TPersistent* { return c.Children(); }).Stored(&S::HasChildren);
  table.Enum("ChildLayout", &S::ChildLayout, &S::SetChildLayout, slTopBottom);
  // The default is the same colour the constructor gives the brush.
  table.Color("Color", &S::Color, &S::SetColor, MarksColor);
  table.Object("Emboss", [](I& c) -> TPersistent* { return c.Emboss(); }, &S::HasEmboss);
  table.Object("Font", [](I& c) -> TPersistent* { return c.Font(); });
  table.Object("Gradient", [](I& c) -> TPersistent* { return c.Gradient(); });
  table.Object("Picture", [](I& c) -> TPersistent* { return PictureObject(c); }, &S::HasPicture);
  table.Object("Shadow", [](I& c) -> TPersistent* { return c.Shadow(); });
  table.Object("ShapeCallout", [](I& c) -> TPersistent* { return c.ShapeCallout(); }, &S::HasShapeCallout);
  table.Enum("ShapeStyle", &S::ShapeStyle, &S::SetShapeStyle, fosRectangle);
  // Only a text of the item's own is stored: a copied text would become its own on reading.
  table.Object("Text", [](I& c) -> TPersistent* { return c.Text(); }, &I::HasCustomText);
  table.Integer("Transparency", &S::Transparency, &S::SetTransparency, 0).Range(0, 100);
  table.Bool("Transparent", &S::Transparent, &S::SetTransparent, false).InstanceDefault(&S::DefaultTransparent);
}

TMarksItems::~TMarksItems() = default;

TMarksItem* TMarksItems::Item(int index) {
  if (index < 0) throw ChartException(Format(PloConst::PloMsgPointIndexNegative, index));
  if (index >= Count()) {
    CheckPaddedIndex(index, IMarks && IMarks->ParentSeries() ? IMarks->ParentSeries()->Count() : 0);
    FItems.resize(size_t(index) + 1);
  }
  auto& entry = FItems[size_t(index)];
  if (!entry) {
    // The new item takes the marks' chart and then copies the marks' properties, so it starts
    // looking like them.
    auto item = std::make_unique<TMarksItem>(IMarks ? IMarks->ParentChart() : nullptr);
    if (IMarks) item->Assign(*IMarks);
    entry = std::move(item);
  }
  return entry.get();
}

TMarksItem* TMarksItems::ItemOrNil(int index) const {
  // Never creates an item, unlike Item; read-only paths use this one.
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[size_t(index)].get();
}

void TMarksItems::Clear() {
  FItems.clear();
  FItems.shrink_to_fit();
  // The marks repaint, since drawing now falls back to the marks' own shape for every point.
  if (IMarks) IMarks->Repaint();
}

void TMarksItems::PointDeleted(int start, int quantity) { ErasePointEntries(FItems, start, quantity); }

void TMarksItems::PointsSwapped(int a, int b) { SwapPointEntries(FItems, a, b); }

// ---- TCallout and TMarksCallout ---------------------------------------------------------------

TCallout::TCallout(TChartSeries* series)
    : TSeriesPointer(series), FArrow(std::make_unique<TWhitePen>([this](TPersistent* s) { CanvasChanged(s); })) {
  // The arrow pen reports its changes to CanvasChanged.
  SetDefaultFullGradient(true);
  // A callout starts flat with a black brush; the published defaults of Draw3D agree.
  FDraw3D = false;
  FBrush->SetDefaultColor(clBlack);
  FBrush->SetColor(clBlack);
}

TCallout::~TCallout() = default;

void TCallout::SetArrow(const TPen* value) {
  // A null pen leaves the arrow as it is.
  if (value) FArrow->Assign(*value);
}
void TCallout::SetArrowHead(TArrowHeadStyle value) { SetAndNotify(FArrowHead, value, [this] { Repaint(); }); }
void TCallout::SetArrowHeadSize(int value) {
  SetAndNotify(FArrowHeadSize, CheckedInteger("ArrowHeadSize", value), [this] { Repaint(); });
}
void TCallout::SetDistance(int value) {
  SetAndNotify(FDistance, CheckedInteger("Distance", value), [this] { Repaint(); });
}

void TCallout::DrawCallout(TCanvas3D& canvas, bool view3D, TColor color, TPoint arrowFrom, TPoint midPoint,
                           bool hasMid, int z, TPoint arrowTo) {
  if (FArrow->Visible()) {
    PrepareCanvas(canvas, color);
    // Any head other than solid clears the brush, so only a solid head is filled.
    if (FArrowHead != ahSolid) canvas.Brush()->Clear();
    canvas.AssignVisiblePenColor(*FArrow, FArrow->Color());
    // With a head, one arrow runs between the two ends at depth z, without the mid point.
    if (FArrowHead != ahNone) {
      // The tip at the point's end.
      canvas.Arrow(FArrowHead == ahSolid, arrowTo, arrowFrom, FArrowHeadSize, FArrowHeadSize, z, z, 50);
    } else if (view3D) {
      // Without a head, the line bends at MidPoint when HasMid, and in 3D it is drawn at depth z.
      if (hasMid) {
        canvas.LineWithZ(arrowFrom, midPoint, z);
        canvas.LineWithZ(midPoint, arrowTo, z);
      } else {
        canvas.LineWithZ(arrowFrom, arrowTo, z);
      }
    } else if (hasMid) {
      canvas.Line(arrowFrom, midPoint);
      canvas.Line(midPoint, arrowTo);
    } else {
      canvas.Line(arrowFrom, arrowTo);
    }
  }
  // The pointer shape shows only when there is no arrow head, so a head and a pointer are never
  // drawn together; in 3D it goes to ArrowFrom projected at z.
  if (FArrowHead == ahNone && Visible()) {
    PrepareCanvas(canvas, color);
    const TPoint at = view3D ? canvas.Calculate3DPosition(arrowFrom, z) : arrowFrom;
    DrawPointer(canvas, false, at.X, at.Y, HorizSize(), VertSize(), color, Style());
  }
}

void TCallout::Assign(const TPersistent& source) {
  // The callout's own fields are copied first, then the pointer properties through the base
  // Assign.
  if (auto* s = dynamic_cast<const TCallout*>(&source)) {
    FDistance = s->FDistance;
    FArrow->Assign(*s->FArrow);
    FArrowHead = s->FArrowHead;
    FArrowHeadSize = s->FArrowHeadSize;
  }
  TSeriesPointer::Assign(source);
}

PLO_PUBLISH(TCallout, TSeriesPointer, table) {
  using C = TCallout;
  table.Object("Arrow", [](C& c) -> TPersistent* { return c.Arrow(); });
  table.Enum("ArrowHead", &C::ArrowHead, &C::SetArrowHead, ahNone);
  table.Integer("ArrowHeadSize", &C::ArrowHeadSize, &C::SetArrowHeadSize, 8);
  table.Integer("Distance", &C::Distance, &C::SetDistance, 0);
  table.Bool("Draw3D", &C::Draw3D, &C::SetDraw3D, false);
}

// Unlike a plain callout, a marks callout starts hidden.
TMarksCallout::TMarksCallout(TChartSeries* series) : TCallout(series) { SetDefaultVisible(false); }

void TMarksCallout::SetLength(int value) {
  SetAndNotify(FLength, CheckedInteger("Length", value), [this] { Repaint(); });
}

void TMarksCallout::ApplyLength(TSeriesMarkPosition& position) const {
  // Example: Length 8, Distance 2: LeftTop.Y and ArrowTo.Y go up 10 and ArrowFrom.Y up 2, leaving
  // an arrow of 8 pixels and a gap of 2 at the point.
  const int lift = FLength + Distance();
  position.LeftTop.Y -= lift;
  position.ArrowTo.Y -= lift;
  position.ArrowFrom.Y -= Distance();
}

void TMarksCallout::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TMarksCallout*>(&source)) FLength = s->FLength;
  TCallout::Assign(source);
}

PLO_PUBLISH(TMarksCallout, TCallout, table) {
  using C = TMarksCallout;
  table.Integer("Length", &C::Length, &C::SetLength, 8).InstanceDefault(&C::DefaultLength);
}

// ---- TSeriesMarksSymbol ---------------------------------------------------------------------

TSeriesMarksSymbol::TSeriesMarksSymbol(TCustomPloPanel* parent) : TPloCustomShape(nullptr) {
  // Repaint stays off while defaults are set; the shape is built without a chart and only gets one
  // at the end.
  TRepaintSuspended suspended(parent);
  SetDefaultVisible(false);
  SetDefaultTransparent(false);
  // The shadow and emboss keep their visibility and colour, and their size becomes 1.
  FShadow->InitDefaults(FShadow->Visible(), FShadow->Color(), 1);
  Emboss()->InitDefaults(Emboss()->Visible(), Emboss()->Color(), 1);
  SetParentChart(parent);
}

PLO_PUBLISH(TSeriesMarksSymbol, TPloCustomShape, table) {
  using S = TPloCustomShape;
  using Y = TSeriesMarksSymbol;
  table.Enum("Bevel", &S::Bevel, &S::SetBevel, bvNone);
  table.Integer("BevelWidth", &S::BevelWidth, &S::SetBevelWidth, 2);
  table.Object("Brush", [](Y& c) -> TPersistent* { return c.Brush(); });
  table.Collection("Children", [](Y& c) -> TPersistent* { return c.Children(); }).Stored(&S::HasChildren);
  table.Enum("ChildLayout", &S::ChildLayout, &S::SetChildLayout, slTopBottom);
  table.Object("Emboss", [](Y& c) -> TPersistent* { return c.Emboss(); });
  table.Object("Frame", [](Y& c) -> TPersistent* { return c.Frame(); });
  // Gradient is neither stored nor copied with the symbol.
  table.Object("Gradient", [](Y& c) -> TPersistent* { return c.Gradient(); })
      .Stored([](const Y&) { return false; })
      .NotCopied();
  // Pen is a second name for Frame, so it is neither stored nor copied, which avoids a second copy
  // of the frame.
  table.Object("Pen", [](Y& c) -> TPersistent* { return c.Frame(); }).Stored([](const Y&) { return false; }).NotCopied();
  table.Object("Picture", [](Y& c) -> TPersistent* { return PictureObject(c); }, &S::HasPicture);
  table.Object("Shadow", [](Y& c) -> TPersistent* { return c.Shadow(); });
  table.Object("ShapeCallout", [](Y& c) -> TPersistent* { return c.ShapeCallout(); }, &S::HasShapeCallout);
  table.Enum("ShapeStyle", &S::ShapeStyle, &S::SetShapeStyle, fosRectangle);
  table.Integer("Transparency", &S::Transparency, &S::SetTransparency, 0).Range(0, 100);
  table.Bool("Visible", &S::Visible, &S::SetVisible, false).InstanceDefault(&S::DefaultVisible);
}

// ---- TSeriesMarkShape -------------------------------------------------------------------------

TSeriesMarkShape::TSeriesMarkShape(TCustomPloPanel* parent) : TCustomTextShape(parent) {}

void TSeriesMarkShape::SetStyle(TSeriesMarksStyle value) {
  SetAndNotify(FMarkerStyle, value, [this] { Repaint(); });
}

void TSeriesMarkShape::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TSeriesMarkShape*>(&source)) FMarkerStyle = s->FMarkerStyle;
  TCustomTextShape::Assign(source);
}

PLO_PUBLISH(TSeriesMarkShape, TCustomTextShape, table) {
  using S = TCustomTextShape;
  PublishShapeProperties(table);
  table.Bool("ClipText", &S::ClipText, &S::SetClipText, true);
  table.Object("Margins", &S::Margins);
  table.Enum("Style", &TSeriesMarkShape::Style, &TSeriesMarkShape::SetStyle, smsLabelOrValue);
  table.Enum("TextAlignment", &S::TextAlignment, &S::SetTextAlignment, taLeftJustify)
      .InstanceDefault(&S::DefaultTextAlignment);
  table.Enum("TextFormat", &S::TextFormat, &S::SetTextFormat, ttfNormal);
}

// ---- TSeriesMarks -------------------------------------------------------------------------------

TSeriesMarks::TSeriesMarks(TChartSeries* series)
    : TSeriesMarkShape(series && series->ParentChart() ? &series->ParentChart()->ChartPanel() : nullptr),
      FAutomatic(std::make_unique<TAutomaticText>([this](TPersistent*) { Repaint(); })),
      FItems(this),
      FPositions(this),
      FSeries(series) {
  // The marks' brush colour is set as the default and as the current colour, like an item's, so
  // items start equal to the marks.
  FBrush->SetDefaultColor(MarksColor);
  FBrush->SetColor(MarksColor);
  // The same value as the published RoundSize default.
  FRoundSize = 4;
  SetDefaultTextAlignment(taCenter);
  FMargins->SetDefaults(20, 5, 20, 5);
  SetDefaultVisible(false);
  InitGradient(*Gradient());
  FShadow->InitDefaults(FShadow->Visible(), MarksShadowColor, MarksShadowSize);
}

TSeriesMarks::~TSeriesMarks() {
  // The items go without repainting: the marks (and often their series) are going.
  FItems.FItems.clear();
}

void TSeriesMarks::InitGradient(TCustomPloGradient& gradient) {
  gradient.SetDefaultDirection(gdRightLeft);
  gradient.SetDefaultStartColor(MarksGradientStart);
  gradient.SetDefaultEndColor(MarksGradientEnd);
}

TPloEmboss* TSeriesMarks::Emboss() {
  // The marks' shadow colour and size are given only when this call creates the emboss; an
  // existing emboss keeps its settings.
  const bool created = !HasEmboss();
  TPloEmboss* emboss = TSeriesMarkShape::Emboss();
  // Only the defaults change, so visibility stays as the new emboss had it.
  if (created) emboss->InitDefaults(emboss->Visible(), MarksShadowColor, MarksShadowSize);
  return emboss;
}

void TSeriesMarks::Repaint() {
  // A mark change repaints through the series when there is one.
  if (FSeries)
    FSeries->Repaint();
  else
    TSeriesMarkShape::Repaint();
}

void TSeriesMarks::SetParentChart(TCustomPloPanel* value) {
  TSeriesMarkShape::SetParentChart(value);
  // The callout and the symbol exist only when created, so missing ones are skipped.
  if (FCallout) FCallout->SetParentChart(value);
  if (FSymbol) FSymbol->SetParentChart(value);
  // Items measure and draw on the chart as the marks do.
  for (auto& item : FItems.FItems)
    if (item) item->SetParentChart(value);
}

// Children are mark shapes, so DrawMarks can give each one the text of its own Style.
const TClassInfo& TSeriesMarks::ChildShapeClass() const { return TSeriesMarkShape::StaticClass(); }

TMarksCallout* TSeriesMarks::Callout() {
  if (!FCallout) {
    // The callout is made for the series and given the chart without triggering repaints on the
    // way.
    TRepaintSuspended suspended(FParentChart);
    FCallout = std::make_unique<TMarksCallout>(FSeries);
    FCallout->SetParentChart(FParentChart);
  }
  return FCallout.get();
}

void TSeriesMarks::SetCallout(const TCallout* value) {
  // Null frees the callout; anything else is copied into the callout, which is created if needed.
  if (!value)
    FCallout.reset();
  else
    Callout()->Assign(*value);
  Repaint();
}

TSeriesMarksSymbol* TSeriesMarks::Symbol() {
  // Created on first use with the marks' chart; HasSymbol tells whether it exists without creating
  // it.
  if (!FSymbol) FSymbol = std::make_unique<TSeriesMarksSymbol>(FParentChart);
  return FSymbol.get();
}

void TSeriesMarks::SetSymbol(const TSeriesMarksSymbol* value) {
  if (!value)
    FSymbol.reset();
  else
    Symbol()->Assign(*value);
  Repaint();
}

void TSeriesMarks::SetClip(bool value) { SetAndNotify(FClip, value, [this] { Repaint(); }); }
void TSeriesMarks::SetDrawEvery(int value) {
  SetAndNotify(FDrawEvery, CheckedInteger("DrawEvery", value), [this] { Repaint(); });
}
void TSeriesMarks::SetFontSeriesColor(bool value) { SetAndNotify(FFontSeriesColor, value, [this] { Repaint(); }); }
void TSeriesMarks::SetMultiLine(bool value) { SetAndNotify(FMultiLine, value, [this] { Repaint(); }); }
void TSeriesMarks::SetOnTop(bool value) { SetAndNotify(FOnTop, value, [this] { Repaint(); }); }
void TSeriesMarks::SetSoftClip(bool value) { SetAndNotify(FSoftClip, value, [this] { Repaint(); }); }
void TSeriesMarks::SetUseSeriesTransparency(bool value) {
  SetAndNotify(FUseSeriesTransparency, value, [this] { Repaint(); });
}

void TSeriesMarks::Clear() {
  // Positions always go.
  FPositions.Clear();
  // Items are kept once ReadItems has set ILoadingCustom, so a Clear after reading keeps the items
  // just read.
  if (FItems.Count() > 0 && !FItems.ILoadingCustom) FItems.Clear();
}

void TSeriesMarks::ResetPositions() {
  // The coordinates stay; without Custom they are replaced at the next drawing.
  for (auto& entry : FPositions.FItems)
    if (entry.Position) entry.Position->Custom = false;
  Repaint();
}

void TSeriesMarks::BeginPass() {
  // A new pass number makes every earlier DrawnInPass stale, so Clicked sees only marks stored
  // from now on.
  ++FPositions.FPass;
  // The index starts from every stored position; entries without one give no bounds.
  FOverlapIndex = std::make_unique<TMarkOverlapIndex>();
  // Each entry's bounds come from OverlapBounds, with frame, shadow and 3D projection.
  FOverlapIndex->Build(FPositions.Count(), [this](int j) { return StoredOverlapBounds(j); });
}

// Without an index, AvoidOverlap builds one of its own for each call.
void TSeriesMarks::EndPass() { FOverlapIndex.reset(); }

void TSeriesMarks::PointsDeleted(int start, int quantity) {
  // Positions and items are trimmed alike, so both stay indexed like the points.
  FPositions.PointDeleted(start, quantity);
  FItems.PointDeleted(start, quantity);
}

void TSeriesMarks::PointsSwapped(int a, int b) {
  FPositions.PointsSwapped(a, b);
  FItems.PointsSwapped(a, b);
}

void TSeriesMarks::ApplyArrowLength(TSeriesMarkPosition& position) const {
  // Without a callout the box stays at the point.
  if (FCallout) FCallout->ApplyLength(position);
}

TCustomTextShape& TSeriesMarks::MarkShape(int index) {
  // An index without an item draws with the marks themselves.
  if (TMarksItem* item = FItems.ItemOrNil(index)) return *item;
  return *this;
}

int TSeriesMarks::Clicked(TPoint p) const {
  if (!Visible()) return -1;
  // A DrawEvery below 1 acts as 1. Example: DrawEvery 3 counts only indexes 0, 3, 6 and so on.
  const int every = std::max(1, FDrawEvery);
  // From the last index down, because DrawMarks draws in rising order and a later mark lies over
  // an earlier one.
  for (int i = FPositions.Count() - 1; i >= 0; --i) {
    if (i % every != 0 || !FPositions.DrawnInLastPass(i)) continue;
    const TSeriesMarkPosition& pos = *FPositions.Position(i);
    const TPoint lt = ProjectMarkPoint(pos.ArrowTo, pos.LeftTop);
    if (p.X >= lt.X && p.X <= lt.X + pos.Width && p.Y >= lt.Y && p.Y <= lt.Y + pos.Height) return i;
  }
  return -1;
}

TPoint TSeriesMarks::ProjectMarkPoint(TPoint anchor, TPoint p) const {
  const TCanvas3D* canvas = FParentChart ? FParentChart->Canvas() : nullptr;
  // Flat canvases and ones that rotate fully return the point unchanged.
  if (!canvas || !canvas->Is3D() || canvas->SupportsFullRotation()) return p;
  // Otherwise the point moves by how far the anchor shifts when projected at the marks' depth.
  const TPoint q = canvas->Calculate3DPosition(anchor, FZPosition);
  return TPoint(p.X + q.X - anchor.X, p.Y + q.Y - anchor.Y);
}

TRect TSeriesMarks::OverlapBounds(int index, const TSeriesMarkPosition& position) {
  TRect r = position.Bounds();
  const TCustomTextShape& shape = MarkShape(index);
  // A transparent shape has no frame or shadow to count.
  if (!shape.Transparent()) {
    if (shape.Frame()->Visible()) {
      r.Right += shape.Frame()->Width();
      r.Bottom += shape.Frame()->Width();
    }
    const TPloShadow& shadow = *shape.Shadow();
    if (shadow.Visible()) {
      // Frame and shadow widen only the right and bottom; a negative shadow size adds nothing.
      if (shadow.HorizSize() > 0) r.Right += shadow.HorizSize();
      if (shadow.VertSize() > 0) r.Bottom += shadow.VertSize();
    }
  }
  // The box moves as a whole by the projection of its anchor and keeps its size.
  const TPoint lt = ProjectMarkPoint(position.ArrowTo, TPoint(r.Left, r.Top));
  return TRect(lt.X, lt.Y, lt.X + r.Width(), lt.Y + r.Height());
}

std::optional<TRect> TSeriesMarks::StoredOverlapBounds(int index) {
  // An index without a stored position gives no bounds.
  if (const TSeriesMarkPosition* p = FPositions.Position(index)) return OverlapBounds(index, *p);
  return std::nullopt;
}

bool TSeriesMarks::AvoidOverlap(int first, int index, TSeriesMarkPosition& position) {
  // No earlier mark to clear: the place is accepted.
  if (first >= index) return true;
  // Outside a drawing pass (a series type checking a placement of its own) the stored
  // positions are indexed for this one check.
  std::unique_ptr<TMarkOverlapIndex> single;
  if (!FOverlapIndex) {
    single = std::make_unique<TMarkOverlapIndex>();
    // Only entries from first to index − 1 get bounds; earlier ones count as absent.
    single->Build(index, [&](int j) { return j >= first ? StoredOverlapBounds(j) : std::nullopt; });
  }
  const TMarkOverlapIndex& overlaps = single ? *single : *FOverlapIndex;
  TRect r = OverlapBounds(index, position);
  // Without recheck, each search ends below the last mark cleared, so earlier marks are walked
  // once downward; with recheck, every search covers all of them again.
  const bool recheck = FSeries->RecheckMarkOverlaps();
  int moves = 0;
  for (int j = overlaps.LastOverlapping(r, first, index); j >= 0;
       j = overlaps.LastOverlapping(r, first, recheck ? index : j)) {
    // Only the recheck mode counts moves; past MaxMarkMoves the mark is given up.
    if (recheck && ++moves > MaxMarkMoves) return false;
    const TRect r2 = OverlapBounds(j, *FPositions.Position(j));
    TPoint offset(0, 0);
    // The series picks the shift; the base MarkOverlapOffset moves along the value axis.
    FSeries->MarkOverlapOffset(index, r, r2, offset);
    position.Offset(offset);
    r = TRect(r.Left + offset.X, r.Top + offset.Y, r.Right + offset.X, r.Bottom + offset.Y);
    // When a move still leaves the mark on the one it cleared, AvoidOverlap fails and DrawMark
    // draws nothing.
    if (Overlap(r, r2)) return false;
  }
  return true;
}

void TSeriesMarks::StorePosition(int index, TSeriesMarkPosition& position) {
  TSeriesMarksPositions::TEntry& entry = FPositions.Ensure(index);
  entry.DrawnInPass = FPositions.FPass;
  TSeriesMarkPosition& stored = *entry.Position;
  // A computed place is stored as it is.
  if (!stored.Custom) {
    stored = position;
  } else {
    // A custom place replaces the working position, keeping the computed ArrowFrom when ArrowFix
    // so the arrow still reaches the point.
    const TPoint arrowFrom = position.ArrowFrom;
    position = stored;
    if (stored.ArrowFix) position.ArrowFrom = arrowFrom;
  }
  // Only the working copy loses Custom; the stored flag stays, so the next pass takes the custom
  // place again.
  position.Custom = false;
  // The index sees the mark at its stored place, so later marks in the pass clear it there.
  if (FOverlapIndex) FOverlapIndex->Set(index, OverlapBounds(index, stored));
}

void TSeriesMarks::DrawPointMark(int index, TColor color, TSeriesMarkPosition& position) {
  StorePosition(index, position);
  DrawItem(MarkShape(index), color, position);
}

void TSeriesMarks::DrawItem(TCustomTextShape& shape, TColor color, TSeriesMarkPosition& position) {
  // No chart, nothing to draw on.
  if (!FParentChart) return;
  TCanvas3D& canvas = *FParentChart->Canvas();
  TRepaintSuspended suspended(FParentChart);
  // The callout is drawn when either its pointer or its arrow pen is visible.
  if (FCallout && (FCallout->Visible() || FCallout->Arrow()->Visible())) {
    const bool view3D = canvas.Is3D();
    auto draw = [&] {
      FCallout->DrawCallout(canvas, view3D, color, position.ArrowFrom, position.MidPoint, position.HasMid, FZPosition,
                            position.ArrowTo);
    };
    // Transparency 0 draws directly.
    if (FCallout->Transparency() > 0) {
      // A canvas with alpha gets an empty rectangle; one without gets the rectangle from ArrowFrom
      // to ArrowTo.
      const TRect area = canvas.SupportsAlpha() ? TRect() : TRect(position.ArrowFrom.X, position.ArrowFrom.Y,
                                                                  position.ArrowTo.X, position.ArrowTo.Y);
      // EndBlending runs on the error path too, before the exception goes on.
      auto blend = canvas.BeginBlending(area, FCallout->Transparency());
      try {
        draw();
      } catch (...) {
        canvas.EndBlending(std::move(blend));
        throw;
      }
      canvas.EndBlending(std::move(blend));
    } else {
      draw();
    }
  }
  // The box's left-top is projected once here; the callout above was drawn from the unprojected
  // ends.
  position.LeftTop = ProjectMarkPoint(position.ArrowTo, position.LeftTop);
  TRect r = position.Bounds();
  // A position still marked Custom is shifted by the chart bounds' left-top.
  if (position.Custom) {
    const TRect bounds = FParentChart->ChartBounds();
    r = TRect(r.Left + bounds.Left, r.Top + bounds.Top, r.Right + bounds.Left, r.Bottom + bounds.Top);
  }
  shape.Shadow()->SetClip(FClip);
  if (shape.HasEmboss()) shape.Emboss()->SetClip(FClip);
  // With FontSeriesColor the font takes the point's colour only while drawing; the old colour is
  // restored on return and on error.
  const TColor oldFontColor = shape.Font()->Color();
  if (FFontSeriesColor) shape.Font()->SetColor(color);
  // Example: 450 gives 90; a negative angle stays negative, since % keeps the sign.
  const int angle = Angle() % 360;
  shape.SetShapeBounds(r);
  try {
    shape.Draw(r, angle, FZPosition);
  } catch (...) {
    if (FFontSeriesColor) shape.Font()->SetColor(oldFontColor);
    throw;
  }
  if (FFontSeriesColor) shape.Font()->SetColor(oldFontColor);
  // The symbol gets the point's colour and is never transparent, whatever was assigned to it.
  if (SymbolShown()) {
    FSymbol->SetColor(color);
    FSymbol->SetTransparent(false);
    canvas.AssignFont(*shape.Font());
    // The symbol is a square sized from the font's text height.
    const int t = canvas.TextHeight(QStringLiteral("W"));
    const int d = shape.Frame()->HalfWidth() + FSymbol->Frame()->HalfWidth();
    // Side d + t − 5. Example: half frame widths adding to d 1 and t 13 give a 9-pixel square 5
    // pixels right of and 4 below the box's corner.
    const TRect s(r.Left + d + 4, r.Top + d + 3, r.Left + 2 * d + t - 1, r.Top + 2 * d + t - 2);
    FSymbol->SetShapeBounds(s);
    FSymbol->Draw(s, angle, FZPosition);
  }
}

int TSeriesMarks::MarkTextWidth(int index) {
  TCanvas3D& canvas = *FParentChart->Canvas();
  int width = 0;
  const QString text = FSeries->GetMarkText(index);
  for (const QString& line : TextShapeLines(text)) {
    // The widest line, measured as HTML when TextFormat is ttfHtml; margins and frame are not
    // counted.
    width = std::max(width, TextFormat() == ttfHtml ? canvas.HtmlTextSize(line).cx : canvas.TextWidth(line));
  }
  return width;
}

void TSeriesMarks::Assign(const TPersistent& source) {
  auto* s = dynamic_cast<const TSeriesMarks*>(&source);
  if (!s) {
    TSeriesMarkShape::Assign(source);
    return;
  }
  // Without this, FItems.Clear below would drop the very items about to be copied.
  if (s == this) return;
  // The angle goes through its setter; the other flags are copied directly, without repaints.
  SetAngle(s->Angle());
  FAutomatic->Assign(*s->FAutomatic);
  // Callout and symbol are freed or copied so that they exist exactly when the source's do.
  SetCallout(s->FCallout.get());
  FClip = s->FClip;
  FDrawEvery = s->FDrawEvery;
  FMultiLine = s->FMultiLine;
  FOnTop = s->FOnTop;
  FSoftClip = s->FSoftClip;
  SetSymbol(s->FSymbol.get());
  FUseSeriesTransparency = s->FUseSeriesTransparency;
  // The same list: the source's items copied, its empty entries left empty on both sides
  // (reading them through Item would create them in the source).
  FItems.Clear();
  FItems.FItems.resize(s->FItems.FItems.size());
  for (int i = 0; i < s->FItems.Count(); ++i)
    if (const TMarksItem* item = s->FItems.ItemOrNil(i)) FItems.Item(i)->Assign(*item);
  // The shape's own properties come last, through the base Assign.
  TSeriesMarkShape::Assign(source);
}

void TSeriesMarks::DefineProperties(TFiler& filer) {
  TSeriesMarkShape::DefineProperties(filer);
  // A binary block: the 32-bit item count, then per index a property list (empty for an
  // index without an item).
  filer.DefineBinaryProperty(
      QStringLiteral("Items"), [this](TStream& s) { ReadItems(s); }, [this](TStream& s) { WriteItems(s); },
      FItems.Count() > 0);
}

void TSeriesMarks::WriteItems(TStream& stream) {
  // The count is the vector's size, so an index without an item still writes an empty list.
  stream.WriteInt32(FItems.Count());
  TWriter writer(stream);
  for (int i = 0; i < FItems.Count(); ++i) {
    writer.WriteListBegin();
    // Items are read with ItemOrNil, so writing creates none.
    if (TMarksItem* item = FItems.ItemOrNil(i)) writer.WriteProperties(*item);
    writer.WriteListEnd();
  }
}

void TSeriesMarks::ReadItems(TStream& stream) {
  const int count = stream.ReadInt32("the marks' item count");
  // Set before reading, so Clear keeps the items that are read.
  if (count > 0) FItems.ILoadingCustom = true;
  // A broken list raises the reader's error; the items read before it stay.
  TReader reader(stream);
  for (int i = 0; i < count; ++i) {
    reader.ReadListBegin();
    // Item creates each entry as a copy of the marks, so an empty property list yields an item
    // equal to the marks.
    reader.ReadProperties(*FItems.Item(i));
  }
}

PLO_PUBLISH(TSeriesMarks, TSeriesMarkShape, table) {
  using M = TSeriesMarks;
  table.Color("Color", &M::Color, &M::SetColor, MarksColor);
  table.Integer("RoundSize", &M::RoundSize, &M::SetRoundSize, 4);
  table.Enum("TextAlignment", &M::TextAlignment, &M::SetTextAlignment, taCenter)
      .InstanceDefault(&M::DefaultTextAlignment);
  table.Bool("Visible", &M::Visible, &M::SetVisible, false).InstanceDefault(&M::DefaultVisible);
  table.Object("Emboss", &M::Emboss, &M::HasEmboss);
  // Views of the callout's Length and arrow pen and of the shape's Color and TextAlignment:
  // stored and copied there.
  table.Object("Arrow", [](M& m) -> TPersistent* { return m.Arrow(); }).Stored([](const M&) { return false; }).NotCopied();
  // Reading creates the callout, as ArrowLength does.
  table.Integer("ArrowLength", [](const M& m) { return const_cast<M&>(m).ArrowLength(); }, &M::SetArrowLength, 8).Stored([](const M&) { return false; });
  table.Color("BackColor", &M::BackColor, &M::SetBackColor, MarksColor).Stored([](const M&) { return false; });
  // Releasing the property frees the callout through SetCallout.
  table.Object("Callout", &M::Callout, &M::HasCallout).Release([](M& m) { m.SetCallout(nullptr); });
  table.Bool("Clip", &M::Clip, &M::SetClip, false);
  table.Integer("DrawEvery", &M::DrawEvery, &M::SetDrawEvery, 1);
  table.Bool("MultiLine", &M::MultiLine, &M::SetMultiLine, false);
  table.Bool("SoftClip", &M::SoftClip, &M::SetSoftClip, false);
  table.Object("Symbol", &M::Symbol, &M::HasSymbol).Release([](M& m) { m.SetSymbol(nullptr); });
  table.Enum("TextAlign", &M::TextAlign, &M::SetTextAlign, taCenter).Stored([](const M&) { return false; });
  table.Bool("UseSeriesTransparency", &M::UseSeriesTransparency, &M::SetUseSeriesTransparency, true);
}

void RegisterSeriesMarks() {
  // Registers the seven classes that have a PLO_PUBLISH table in this file.
  RegisterClasses({&TAutomaticText::StaticClass(), &TMarksItem::StaticClass(), &TCallout::StaticClass(),
                   &TMarksCallout::StaticClass(), &TSeriesMarksSymbol::StaticClass(),
                   &TSeriesMarkShape::StaticClass(), &TSeriesMarks::StaticClass()});
}

// ---- the series' side ---------------------------------------------------------------------------

TSeriesMarks* TChartSeries::Marks() {
  // The marks are created on first use, owned by the series.
  if (!FMarks) FMarks = std::make_unique<TSeriesMarks>(this);
  return FMarks.get();
}

void TChartSeries::SetMarks(const TSeriesMarks* value) {
  // A null value leaves the marks unchanged.
  if (value) Marks()->Assign(*value);
}

QString TChartSeries::GetMarkText(int valueIndex) {
  TSeriesMarks& marks = *Marks();
  QString text;
  const TMarksItem* item = marks.Items().ItemOrNil(valueIndex);
  // An item's own text wins over the marks' style.
  if (item && item->HasCustomText()) {
    text = item->TCustomTextShape::Text();
    // Only one trailing line break is dropped.
    if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  } else {
    text = MarkTextForStyle(marks.MultiLine(), valueIndex, marks.Style());
  }
  const TSeriesWatch watch(*this);
  // The handler may change the text; CheckAlive raises if the handler freed the series.
  OnGetMarkText(this, valueIndex, text);
  watch.CheckAlive("OnGetMarkText");
  return text;
}

QString TChartSeries::MarkTextForStyle(bool multiLine, int valueIndex, TSeriesMarksStyle style) const {
  CheckMarkIndex(valueIndex);
  const QString sep = multiLine ? QString(LabelLineBreak) : QStringLiteral(" ");
  const QString label = MarkLabel(valueIndex);
  auto value = [&] { return FormatFloat(FValueFormat, GetMarkValue(valueIndex)); };
  // The label, or the formatted value when the label is empty.
  auto labelOrValue = [&] { return label.isEmpty() ? value() : label; };
  switch (style) {
    case smsValue: return value();
    case smsPercent: return MarkPercent(valueIndex, false);
    case smsLabel: return label;
    case smsLabelPercent: return labelOrValue() + sep + MarkPercent(valueIndex, false);
    // Without a label, just the value, with no separator.
    case smsLabelValue: return label.isEmpty() ? value() : label + sep + value();
    case smsLegend: {
      // The text of the chart's legend row that shows the point (none: no text).
      const int item = ValueToLegendIndex(valueIndex);
      if (item < 0) return QString();
      QString text = FParent ? FParent->FormattedValueLegend(*this, item) : LegendString(item, ltsLeftValue);
      // On one line the legend's columns are joined with spaces.
      if (!multiLine) text.replace(ColumnSeparator, QLatin1Char(' '));
      return text;
    }
    case smsPercentTotal: return MarkPercent(valueIndex, true);
    case smsLabelPercentTotal: return labelOrValue() + sep + MarkPercent(valueIndex, true);
    case smsXValue: return XValueText(valueIndex);
    case smsXY: return XValueText(valueIndex) + sep + value();
    case smsSeriesTitle: {
      if (!Title().trimmed().isEmpty()) return Title();
      if (!Name().isEmpty()) return Name();
      // The number is the series' position plus one; without a chart it is 0.
      return Format(PloConst::PloMsgSeriesNumberedTitle, (FParent ? FParent->SeriesIndexOf(*this) : -1) + 1);
    }
    case smsPointIndex: return QString::number(valueIndex);
    case smsPercentRelative: {
      // Index 0 is always 100. Example: a first value of 40 and this value of 10 give 25; a first
      // value of 0 gives 0.
      if (valueIndex == 0) return FormatFloat(FPercentFormat, 100.0);
      const double first = GetMarkValue(0);
      return FormatFloat(FPercentFormat, first == 0 ? 0.0 : GetMarkValue(valueIndex) * 100.0 / first);
    }
    case smsLabelPercentValue: return labelOrValue() + sep + MarkPercent(valueIndex, false) + sep + value();
    case smsLabelOrValue: return labelOrValue();
  }
  // A style value outside the listed ones falls back to label or value.
  return labelOrValue();
}

int TChartSeries::MaxMarkWidth() {
  if (!FParent) return 0;
  TSeriesMarks& marks = *Marks();
  int width = 0;
  for (int i = 0; i < MarkIndexCount(); ++i)
    if (marks.MarkShape(i).Visible()) width = std::max(width, marks.MarkTextWidth(i));
  return width;
}

void TChartSeries::PrepareMarkPosition(TCustomTextShape& shape, const QString& text, TSeriesMarkPosition& position,
                                       int xPos, int yPos) {
  TSeriesMarks& marks = *Marks();
  TRepaintSuspended suspended(shape.ParentChart());
  // Text and bounds are set with repaint off, so measuring does not request a paint.
  shape.SetText(text);
  shape.CalcBounds();
  int w = shape.Width();
  const int h = shape.Height();
  int height = h;
  if (marks.SymbolShown()) {
    // A shown symbol widens the box by h − 4, plus the pen width from 2 on. Example: h 20 and pen
    // 3 give 19 more pixels and a height of 23.
    w += h - 4;
    const int pen = marks.Symbol()->Frame()->Width();
    if (pen >= 2) {
      w += pen;
      height = h + pen;
    }
  }
  position.Width = w;
  position.Height = height;
  // The symbol is first an h-sized square at the origin; MoveTo moves it next to the box.
  if (marks.HasSymbol()) marks.Symbol()->SetShapeBounds(TRect(0, 0, h, h));
  marks.Positions().MoveTo(position, xPos, yPos);
}

void TChartSeries::DrawMark(int valueIndex, const QString&, TSeriesMarkPosition& position) {
  TSeriesMarks& marks = *Marks();
  // With AutoPosition off there is no overlap check; a failed check leaves the mark undrawn and
  // unstored.
  if (!marks.AutoPosition() || marks.AvoidOverlap(FirstValueIndex(), valueIndex, position))
    marks.DrawPointMark(valueIndex, PointColor(valueIndex), position);
}

bool TChartSeries::PointInChartRect(int valueIndex) const {
  const TRect r = FParent->ChartPanel().ChartRect();
  const int x = CalcXPos(valueIndex), y = CalcYPos(valueIndex);
  // Edges included.
  return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

void TChartSeries::MarkOverlapOffset(int, const TRect& r, const TRect& otherR, TPoint& offset) const {
  // Example: r from y 10 to 30 and the other from 20 to 40: r is higher, so it moves by 20 − 30 =
  // −10 and ends touching, which Overlap does not count.
  if (YMandatory)
    offset = TPoint(0, r.Top < otherR.Top ? otherR.Top - r.Bottom : otherR.Bottom - r.Top);
  else
    offset = TPoint(r.Left < otherR.Left ? otherR.Left - r.Right : otherR.Right - r.Left, 0);
}

void TChartSeries::DrawMarks() {
  // Also nothing when the marks were never created; no pass opens then, so the last pass's state
  // stays.
  if (!FMarks || !FMarks->Visible() || Count() == 0 || !FParent) return;
  TSeriesMarks& marks = *FMarks;
  const int first = FirstValueIndex();
  // Indices past the points (a pie's other slice) follow the last visible point.
  const int last = LastValueIndex() + (MarkIndexCount() - Count());
  // No visible point: an empty pass still runs, so Clicked finds no mark from earlier passes.
  if (first < 0) {
    marks.BeginPass();
    marks.EndPass();
    return;
  }
  TCustomPloPanel& panel = FParent->ChartPanel();
  TCanvas3D& canvas = *panel.Canvas();
  TRepaintSuspended suspended(&panel);
  const TSeriesWatch watch(*this);  // the text handler may free the series (GetMarkText raises)
  // The pass's working position; positions are stored only for marks that are drawn.
  TSeriesMarkPosition position;
  // With UseSeriesTransparency the whole pass is blended at the series' transparency.
  const bool blend = marks.UseSeriesTransparency() && Transparency() > 0;
  std::unique_ptr<TPloBlend> blending;
  if (blend) blending = canvas.BeginBlending(TRect(), Transparency());
  try {
    marks.BeginPass();
    const int every = std::max(1, marks.DrawEvery());
    // The text handler (user code) may delete points: the count is read at every step.
    for (int i = first; i <= last && i < MarkIndexCount(); ++i) {
      // Null points and indexes between DrawEvery steps get no mark.
      if (i % every != 0 || IsNull(i)) continue;
      if (marks.SoftClip() && !PointInChartRect(i)) continue;
      const QString text = GetMarkText(i);
      // An empty text hides the mark; the index is checked again because the text handler may have
      // deleted points.
      if (text.isEmpty() || i >= MarkIndexCount()) continue;
      TCustomTextShape& shape = marks.MarkShape(i);
      if (!shape.Visible()) continue;
      // Each mark-shape child gets this point's text in its own Style before the mark is placed.
      if (marks.HasChildren())
        for (int c = 0; c < marks.Children()->Count(); ++c)
          if (auto* child = dynamic_cast<TSeriesMarkShape*>(marks.Children()->Shape(c)))
            child->SetText(MarkTextForStyle(marks.MultiLine(), i, child->Style()));
      PrepareMarkPosition(shape, text, position, CalcXPos(i), CalcYPos(i));
      const TElementGroup group(canvas, i);
      DrawMark(i, text, position);
    }
  } catch (...) {
    // The marks end with a freed series, so EndPass runs only while it lives.
    if (watch.Alive()) marks.EndPass();
    if (blend) canvas.EndBlending(std::move(blending));
    throw;
  }
  // The overlap index goes before the blending ends.
  marks.EndPass();
  if (blend) canvas.EndBlending(std::move(blending));
}

}  // namespace plo

#pragma once
// Series marks: the framed text boxes a series draws at its points (value, label, percent
// or another text chosen by a style), optionally joined to the point by an arrow (the
// callout) and led by a coloured square (the symbol).
//
// Every series owns one TSeriesMarks (created on first use): the settings shared by all
// its marks, per-point overrides (TMarksItems) and the positions the marks were last
// placed at (TSeriesMarksPositions), which also keep positions fixed by hand. The series'
// side (the text of a mark, the drawing pass, the overlap move) is declared in
// ChartSeries.h and defined with the marks in SeriesMarks.cpp.
//
// Positions are panel client pixels; a box's Width × Height follow the device rule (right
// and bottom exclusive).
#include "engine/SeriesPointer.h"
#include "engine/TextShape.h"
#include "platform/Strings.h"

#include <memory>
#include <optional>
#include <vector>

namespace plo {

class TChartSeries;
class TMarkOverlapIndex;
class TSeriesMarks;

PLO_ENUM(TSeriesMarksStyle, smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue, smsLegend,
         smsPercentTotal, smsLabelPercentTotal, smsXValue, smsXY, smsSeriesTitle, smsPointIndex, smsPercentRelative,
         smsLabelPercentValue, smsLabelOrValue)
PLO_ENUM(TArrowHeadStyle, ahNone, ahLine, ahSolid)

// Flags for automatic handling of texts. The marks use Move (moving a mark off the ones
// drawn before it); series types read the others.
class TAutomaticText : public TPersistent {
  PLO_CLASS(TAutomaticText)
public:
  explicit TAutomaticText(TNotifyEvent onChange = {}) : IOnChange(std::move(onChange)) {}

  bool Hide() const { return FHide; }
  void SetHide(bool value) { Change(FHide, value); }
  bool Move() const { return FMove; }
  void SetMove(bool value) { Change(FMove, value); }
  bool Resize() const { return FResize; }
  void SetResize(bool value) { Change(FResize, value); }
  bool Rotate() const { return FRotate; }
  void SetRotate(bool value) { Change(FRotate, value); }
  bool Trim() const { return FTrim; }
  void SetTrim(bool value) { Change(FTrim, value); }
  // What Trim starts with (axis labels start without trimming); stored when it differs.
  bool DefaultTrim() const { return FDefaultTrim; }
  void SetDefaultTrim(bool value) { FTrim = FDefaultTrim = value; }
  bool Wrap() const { return FWrap; }
  void SetWrap(bool value) { Change(FWrap, value); }

  void Assign(const TPersistent& source) override;

private:
  void Change(bool& field, bool value);
  TNotifyEvent IOnChange;
  bool FHide = true, FMove = true, FResize = true, FRotate = true, FTrim = true, FWrap = true;
  bool FDefaultTrim = true;
};

// Where one mark is placed, in pixels.
struct TSeriesMarkPosition {
  TPoint ArrowFrom;  // the arrow's start, at the point
  bool ArrowFix = false;  // a hand-placed position keeps the arrow start computed by each pass
  TPoint ArrowTo;    // the arrow's end, at the box
  bool Custom = false;  // placed by hand
  int Height = 0;
  TPoint LeftTop;    // the box's top-left corner
  int Width = 0;
  TPoint MidPoint;   // the arrow's bend, used when HasMid
  bool HasMid = false;

  TRect Bounds() const { return TRect(LeftTop.X, LeftTop.Y, LeftTop.X + Width, LeftTop.Y + Height); }
  // Moves the box and the arrow's end (and bend); the arrow's start stays at the point.
  void Offset(TPoint p);
};

// Entry i: where point i's mark was last placed, or fixed by hand; empty when none.
class TSeriesMarksPositions {
public:
  explicit TSeriesMarksPositions(TSeriesMarks* marks) : IMarks(marks) {}

  int Count() const { return int(FItems.size()); }
  // Null beyond the list and for empty entries.
  TSeriesMarkPosition* Position(int index) const;
  // Places point `index`'s mark by hand: the list grows to it, the entry becomes a copy of
  // `value` and is marked Custom.
  void SetPosition(int index, const TSeriesMarkPosition& value);
  // The entry (existing or not) is placed by the marks again.
  void Automatic(int index);
  void Clear();
  bool ExistCustom() const;
  // Anchors a box at a pixel: centred above it, its bottom row on the point's row; a
  // symbol keeps its size and moves to the box's corner + (2, 2).
  void MoveTo(TSeriesMarkPosition& position, int xPos, int yPos) const;

  // Whether entry `index` was drawn by the last drawing pass (the click test answers only
  // for those; positions of marks not drawn are kept for the overlap check).
  bool DrawnInLastPass(int index) const;

private:
  friend class TSeriesMarks;
  struct TEntry {
    std::unique_ptr<TSeriesMarkPosition> Position;
    unsigned DrawnInPass = 0;  // the pass that drew it; 0: never drawn
  };
  // The entry of `index`, created (not custom) when empty; the list grows to it.
  TEntry& Ensure(int index);
  void PointDeleted(int start, int quantity);
  void PointsSwapped(int a, int b);

  TSeriesMarks* IMarks;
  std::vector<TEntry> FItems;
  unsigned FPass = 0;  // the current drawing pass; counts from 1
};

// The override of one point's mark: its own box settings and, optionally, its own text.
class TMarksItem : public TCustomTextShape {
  PLO_CLASS(TMarksItem)
public:
  explicit TMarksItem(TCustomPloPanel* parent = nullptr);
  ~TMarksItem() override;

  // The item's own text, one line per string. Reading creates the list from the shape's
  // text; a change of the list makes it the item's text. Null drops the item's text.
  TStrings* Text();
  void SetText(const TStrings* value);
  // Gives the item a text of its own (the drawing pass sets the shape's text through the
  // base class, which leaves the item's text alone).
  void SetItemText(const QString& value);
  bool HasCustomText() const { return ICustomText; }

  // Also copies whether the text is the item's own.
  void Assign(const TPersistent& source) override;

private:
  void TextListChanged();
  bool ICustomText = false;
  std::unique_ptr<TStringList> IText;
};

// Entry i: point i's override, or empty.
class TMarksItems {
public:
  explicit TMarksItems(TSeriesMarks* marks) : IMarks(marks) {}
  ~TMarksItems();

  int Count() const { return int(FItems.size()); }
  // Point `index`'s item, created as a copy of the marks when empty (the list grows to it).
  TMarksItem* Item(int index);
  // Null beyond the list and for empty entries.
  TMarksItem* ItemOrNil(int index) const;
  // Frees every item; repaints the marks while they are attached.
  void Clear();

  // Set once items are read from a stored chart: clearing the series' data (which reading
  // its points does) then keeps them.
  bool ILoadingCustom = false;

private:
  friend class TSeriesMarks;
  void PointDeleted(int start, int quantity);
  void PointsSwapped(int a, int b);
  TSeriesMarks* IMarks;
  std::vector<std::unique_ptr<TMarksItem>> FItems;
};

// An arrow from a point to a text, with a pointer symbol at the point's end.
class TCallout : public TSeriesPointer {
  PLO_CLASS(TCallout)
public:
  explicit TCallout(TChartSeries* series = nullptr);
  ~TCallout() override;

  TWhitePen* Arrow() const { return FArrow.get(); }
  void SetArrow(const TPen* value);
  TArrowHeadStyle ArrowHead() const { return FArrowHead; }
  void SetArrowHead(TArrowHeadStyle value);
  // Width and length of the arrow's head, pixels.
  int ArrowHeadSize() const { return FArrowHeadSize; }
  void SetArrowHeadSize(int value);
  // Pixels between the point and the arrow's start.
  int Distance() const { return FDistance; }
  void SetDistance(int value);

  // The arrow from `arrowFrom` (through `midPoint` when `hasMid`) to `arrowTo` at depth
  // z, then, without a head, the pointer symbol at the arrow's start.
  void DrawCallout(TCanvas3D& canvas, bool view3D, TColor color, TPoint arrowFrom, TPoint midPoint, bool hasMid, int z,
                   TPoint arrowTo);

  void Assign(const TPersistent& source) override;

private:
  std::unique_ptr<TWhitePen> FArrow;
  TArrowHeadStyle FArrowHead = ahNone;
  int FArrowHeadSize = 8;
  int FDistance = 0;
};

// The callout of series marks: hidden by default, and Length lifts the mark above its point.
class TMarksCallout : public TCallout {
  PLO_CLASS(TMarksCallout)
public:
  explicit TMarksCallout(TChartSeries* series = nullptr);

  int Length() const { return FLength; }
  void SetLength(int value);
  // Series types that lift their marks by another default change both.
  int DefaultLength() const { return FDefaultLength; }
  void SetDefaultLength(int value) { FLength = FDefaultLength = value; }

  // Lifts the box and the arrow's end by Length + Distance, the arrow's start by Distance.
  void ApplyLength(TSeriesMarkPosition& position) const;

  void Assign(const TPersistent& source) override;

private:
  int FLength = 8;
  int FDefaultLength = 8;
};

// The coloured square in front of a mark's text.
class TSeriesMarksSymbol : public TPloCustomShape {
  PLO_CLASS(TSeriesMarksSymbol)
public:
  explicit TSeriesMarksSymbol(TCustomPloPanel* parent = nullptr);
  // Whether the symbol is drawn with the marks: visible and not transparent.
  bool ShouldDraw() const { return Visible() && !Transparent(); }
};

// A text shape that shows the text of one mark style: the marks themselves, and their
// child shapes (each child shows its own style's text for the same point).
class TSeriesMarkShape : public TCustomTextShape {
  PLO_CLASS(TSeriesMarkShape)
public:
  explicit TSeriesMarkShape(TCustomPloPanel* parent = nullptr);

  TSeriesMarksStyle Style() const { return FMarkerStyle; }
  void SetStyle(TSeriesMarksStyle value);

  void Assign(const TPersistent& source) override;

protected:
  TSeriesMarksStyle FMarkerStyle = smsLabelOrValue;
};

class TSeriesMarks : public TSeriesMarkShape {
  PLO_CLASS(TSeriesMarks)
public:
  explicit TSeriesMarks(TChartSeries* series = nullptr);
  ~TSeriesMarks() override;

  TChartSeries* ParentSeries() const { return FSeries; }

  TAutomaticText* Automatic() const { return FAutomatic.get(); }
  bool AutoPosition() const { return FAutomatic->Move(); }
  void SetAutoPosition(bool value) { FAutomatic->SetMove(value); }
  // Created on first use (so are Arrow and ArrowLength); null frees it.
  TMarksCallout* Callout();
  bool HasCallout() const { return FCallout != nullptr; }
  void SetCallout(const TCallout* value);
  TWhitePen* Arrow() { return Callout()->Arrow(); }
  void SetArrow(const TPen* value) { Callout()->SetArrow(value); }
  int ArrowLength() { return Callout()->Length(); }
  void SetArrowLength(int value) { Callout()->SetLength(CheckedInteger("ArrowLength", value)); }
  TColor BackColor() const { return Color(); }
  void SetBackColor(TColor value) { SetColor(value); }
  bool Clip() const { return FClip; }
  void SetClip(bool value);
  // Only points whose index is a multiple of this get a mark; below 1 counts as 1.
  int DrawEvery() const { return FDrawEvery; }
  void SetDrawEvery(int value);
  bool FontSeriesColor() const { return FFontSeriesColor; }
  void SetFontSeriesColor(bool value);
  TMarksItems& Items() { return FItems; }
  const TMarksItems& Items() const { return FItems; }
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool value);
  // Drawn after every series instead of in the series' own pass.
  bool OnTop() const { return FOnTop; }
  void SetOnTop(bool value);
  TSeriesMarksPositions& Positions() { return FPositions; }
  const TSeriesMarksPositions& Positions() const { return FPositions; }
  bool SoftClip() const { return FSoftClip; }
  void SetSoftClip(bool value);
  // Created on first use; null frees it.
  TSeriesMarksSymbol* Symbol();
  bool HasSymbol() const { return FSymbol != nullptr; }
  void SetSymbol(const TSeriesMarksSymbol* value);
  TAlignment TextAlign() const { return TextAlignment(); }
  void SetTextAlign(TAlignment value) { SetTextAlignment(value); }
  bool UseSeriesTransparency() const { return FUseSeriesTransparency; }
  void SetUseSeriesTransparency(bool value);
  // The depth the marks are drawn at.
  int ZPosition() const { return FZPosition; }
  void SetZPosition(int value) { FZPosition = value; }
  // Created with the marks' shadow defaults.
  TPloEmboss* Emboss();

  // Forgets the positions and, unless they came from a stored chart, the items.
  void Clear();
  // Every hand-placed position is placed by the marks again.
  void ResetPositions();
  // With a callout, lifts a mark by the callout's Length + Distance; without one nothing moves.
  void ApplyArrowLength(TSeriesMarkPosition& position) const;
  // The highest point index whose mark, drawn in the last pass, holds the pixel; -1 when none.
  int Clicked(int x, int y) const { return Clicked(TPoint(x, y)); }
  int Clicked(TPoint p) const;
  // Draws one mark whose shape holds its text already.
  void DrawItem(TCustomTextShape& shape, TColor color, TSeriesMarkPosition& position);
  // The marks' gradient defaults: right to left, silver to white.
  static void InitGradient(TCustomPloGradient& gradient);

  void Repaint() override;
  void SetParentChart(TCustomPloPanel* value) override;
  const TClassInfo& ChildShapeClass() const override;
  void Assign(const TPersistent& source) override;
  void DefineProperties(TFiler& filer) override;

private:
  friend class TChartSeries;
  // Point `index`'s item when it has one, else the marks.
  TCustomTextShape& MarkShape(int index);
  // Keeps the placement of a drawn mark; a hand-placed entry replaces the placement.
  void StorePosition(int index, TSeriesMarkPosition& position);
  void DrawPointMark(int index, TColor color, TSeriesMarkPosition& position);
  // The box of a placed mark grown by what its frame and shadow draw beyond it, projected.
  TRect OverlapBounds(int index, const TSeriesMarkPosition& position);
  // Those of the position stored for index; nothing when none is.
  std::optional<TRect> StoredOverlapBounds(int index);
  // Moves the mark off the marks placed for earlier points, from index - 1 down to first:
  // each one it covers moves it (MarkOverlapOffset); false when it still covers that one.
  // With the series' RecheckMarkOverlaps every move looks at all earlier marks again (up
  // to MaxMarkMoves moves; false beyond).
  bool AvoidOverlap(int first, int index, TSeriesMarkPosition& position);
  // `p` moved as its anchor moves when projected at ZPosition, on a 3D canvas that draws
  // text flat.
  TPoint ProjectMarkPoint(TPoint anchor, TPoint p) const;
  int MarkTextWidth(int index);
  // The current symbol takes part in a mark.
  bool SymbolShown() const { return FSymbol && FSymbol->ShouldDraw(); }
  void ReadItems(TStream& stream);
  void WriteItems(TStream& stream);
  // The series' points [start, start + quantity) were deleted, or points a and b swapped:
  // positions and items stay with their points.
  void PointsDeleted(int start, int quantity);
  // A drawing pass begins: marks it draws count as drawn in the last pass, no others;
  // the overlap index holds every stored position until EndPass.
  void BeginPass();
  void EndPass();
  void PointsSwapped(int a, int b);

  std::unique_ptr<TAutomaticText> FAutomatic;
  std::unique_ptr<TMarksCallout> FCallout;
  bool FClip = false;
  int FDrawEvery = 1;
  bool FFontSeriesColor = false;
  TMarksItems FItems;
  bool FMultiLine = false;
  bool FOnTop = false;
  TSeriesMarksPositions FPositions;
  bool FUseSeriesTransparency = true;
  TChartSeries* FSeries;
  bool FSoftClip = false;
  std::unique_ptr<TSeriesMarksSymbol> FSymbol;
  int FZPosition = 0;
  // The overlap bounds of the stored positions by area, during a drawing pass.
  std::unique_ptr<TMarkOverlapIndex> FOverlapIndex;
};

void RegisterSeriesMarks();

}  // namespace plo

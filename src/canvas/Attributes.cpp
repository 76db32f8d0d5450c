/*
 * Holds the attribute objects the canvases draw with: pens, brushes, fonts, gradients with their
 * colour stops, filtered pictures, shadows, embosses and corner sets. Nested attributes such as a
 * pen's fill, a brush's gradient or image, a font's shadow and a gradient's sub-gradient are
 * created on first access and get the owner's change callback, so an edit anywhere reaches the
 * owner. Setters notify only when a value actually changes, while the Default setters and
 * InitDefaults change values silently. Each PLO_PUBLISH table names a class's streamed properties
 * with their defaults and the predicates that decide whether they are stored.
 */
#include "canvas/Attributes.h"

#include "platform/PlatformConsts.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace plo {

// ---- colours -------------------------------------------------------------------------------

TColor ApplyDark(TColor color, int q) {
  const TColor c = ColorToRGB(color);
  // Each channel of the RGB value is lowered by q and floored at 0: with q 40, a channel of 100
  // becomes 60 and one of 30 becomes 0.
  auto ch = [q](int v) { return v <= q ? 0 : v - q; };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

TColor ApplyBright(TColor color, int q) {
  const TColor c = ColorToRGB(color);
  // Each channel is raised by q and capped at 255: with q 80, 200 becomes 255 and 100 becomes 180.
  auto ch = [q](int v) { return std::min(255, v + q); };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

TColor GrayColor(TColor color) {
  const TColor c = ColorToRGB(color);
  // The plain average truncates, so channels 10, 20 and 31 give 61 / 3 = 20.
  const int g = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
  return RGB(g, g, g);
}

// ---- pens ----------------------------------------------------------------------------------

namespace {

// Maps an end style to the pen's cap; any style other than esRound or esSquare becomes a flat cap.
TPenCap CapOf(TPenEndStyle s) { return s == esRound ? pcRound : s == esSquare ? pcSquare : pcFlat; }
// Maps a join style to the pen's join; any style other than jsRound or jsBevel becomes a miter
// join.
TPenJoin JoinOf(TPenJoinStyle s) { return s == jsRound ? pjRound : s == jsBevel ? pjBevel : pjMiter; }

}  // namespace

// Only the callback is stored here; the fill brush made later by Fill() receives the same
// callback.
TPloPen::TPloPen(TNotifyEvent onChange) { OnChange = std::move(onChange); }
TPloPen::~TPloPen() = default;

void TPloPen::SetVisible(bool value) { SetAndNotify(FVisible, value, [this] { Changed(); }); }

// The reverse of CapOf, read from the cap actually held, so a cap set through the base pen shows
// up here as an end style.
TPenEndStyle TPloPen::EndStyle() const { return FCap == pcRound ? esRound : FCap == pcSquare ? esSquare : esFlat; }
void TPloPen::SetEndStyle(TPenEndStyle value) { SetCap(CapOf(value)); }

// The reverse of JoinOf; any join that is neither round nor bevel reads back as jsMitter.
TPenJoinStyle TPloPen::JoinStyle() const { return FJoin == pjRound ? jsRound : FJoin == pjBevel ? jsBevel : jsMitter; }
void TPloPen::SetJoinStyle(TPenJoinStyle value) { SetJoin(JoinOf(value)); }

void TPloPen::SetSmallDots(bool value) { SetAndNotify(FSmallDots, value, [this] { Changed(); }); }
void TPloPen::SetSmallSpace(int value) {
  SetAndNotify(FSmallSpace, CheckedInteger("SmallSpace", value), [this] { Changed(); });
}
void TPloPen::SetWidth(int value) { TPen::SetWidth(value); }

// Sets the default and the current cap together without notifying, so the published default and
// the live value start out equal.
void TPloPen::SetDefaultEndStyle(TPenEndStyle value) {
  FDefaultEndStyle = value;
  FCap = CapOf(value);
}

// Like SetDefaultEndStyle: the default and the current join change together and nothing is
// notified.
void TPloPen::SetDefaultJoinStyle(TPenJoinStyle value) {
  FDefaultJoinStyle = value;
  FJoin = JoinOf(value);
}

// The fill brush is created on first access with the pen's callback, so edits to it notify the
// pen's owner.
TPloBrush* TPloPen::Fill() {
  if (!FFill) FFill = std::make_unique<TPloBrush>(OnChange);
  return FFill.get();
}

// Null drops the fill without notifying; otherwise the source is copied into this pen's own brush,
// created first if needed.
void TPloPen::SetFill(const TPloBrush* value) {
  if (!value) {
    FFill.reset();
    return;
  }
  Fill()->Assign(*value);
}

// HasGradient is checked first so Gradient(), a lazy getter and the reason for the const_cast,
// never creates a gradient here.
bool TPloPen::IsGradientVisible() const { return FFill && FFill->HasGradient() && const_cast<TPloBrush&>(*FFill).Gradient()->Visible(); }

void TPloPen::Assign(const TPersistent& source) {
  // The pen's own fields are copied before TPen::Assign, so the change callback it fires sees the
  // finished pen; a source that is not a TPloPen copies only the base pen.
  if (const auto* p = dynamic_cast<const TPloPen*>(&source)) {
    if (p == this) return;
    FVisible = p->FVisible;
    FSmallDots = p->FSmallDots;
    FSmallSpace = p->FSmallSpace;
    SetFill(p->FFill.get());
    TPen::Assign(source);  // copies the cap and join (the end and join styles); fires the change callback
    return;
  }
  TPen::Assign(source);
}

// Each entry pairs a getter and setter with its default; InstanceDefault lets a subclass or
// instance supply its own default, and Fill is streamed only when HasFill holds.
PLO_PUBLISH(TPloPen, TPen, table) {
  table.Color("Color", &TPen::Color, &TPen::SetColor, clBlack).InstanceDefault(&TPloPen::DefaultColor);
  table.Enum("EndStyle", &TPloPen::EndStyle, &TPloPen::SetEndStyle, esRound).InstanceDefault(&TPloPen::DefaultEndStyle);
  table.Enum("JoinStyle", &TPloPen::JoinStyle, &TPloPen::SetJoinStyle, jsRound).InstanceDefault(&TPloPen::DefaultJoinStyle);
  table.Bool("SmallDots", &TPloPen::SmallDots, &TPloPen::SetSmallDots, false);
  table.Integer("SmallSpace", &TPloPen::SmallSpace, &TPloPen::SetSmallSpace, 0);
  table.Bool("Visible", &TPloPen::Visible, &TPloPen::SetVisible, true).InstanceDefault(&TPloPen::DefaultVisible);
  table.Integer("Width", &TPloPen::Width, &TPloPen::SetWidth, 1).InstanceDefault(&TPloPen::DefaultWidth);
  table.Object("Fill", &TPloPen::Fill, &TPloPen::HasFill);
}

// The pen is invisible by default; its table repeats Visible with false so the published default
// agrees.
TPloHiddenPen::TPloHiddenPen(TNotifyEvent onChange) : TPloPen(std::move(onChange)) { SetDefaultVisible(false); }

PLO_PUBLISH(TPloHiddenPen, TPloPen, table) {
  table.Bool("Visible", &TPloPen::Visible, &TPloPen::SetVisible, false).InstanceDefault(&TPloPen::DefaultVisible);
}

// The colour is set on the field directly, so construction sends no notification; the table below
// declares clGray to match.
TDarkGrayPen::TDarkGrayPen(TNotifyEvent onChange) : TPloPen(std::move(onChange)) { FColor = clGray; }

PLO_PUBLISH(TDarkGrayPen, TPloPen, table) { table.Color("Color", &TPen::Color, &TPen::SetColor, clGray); }

// Same as the dark gray pen, with white as both the starting colour and the published default.
TWhitePen::TWhitePen(TNotifyEvent onChange) : TPloPen(std::move(onChange)) { FColor = clWhite; }

PLO_PUBLISH(TWhitePen, TPloPen, table) { table.Color("Color", &TPen::Color, &TPen::SetColor, clWhite); }

// ---- gradient colours ----------------------------------------------------------------------

TPloGradientColor::TPloGradientColor(TCollection* collection) : TCollectionItem(collection) {}

// Changed(false) goes through the owning collection, whose Update forwards the change to the
// gradient.
void TPloGradientColor::SetColor(TColor value) { SetAndNotify(FColor, value, [this] { Changed(false); }); }

void TPloGradientColor::SetOffset(double value) { SetAndNotify(FOffset, value, [this] { Changed(false); }); }

void TPloGradientColor::SetTransparency(int value) {
  SetAndNotify(FTransparency, TPloTransparency(CheckedInteger("Transparency", value)), [this] { Changed(false); });
}

PLO_PUBLISH(TPloGradientColor, TCollectionItem, table) {
  table.Color("Color", &TPloGradientColor::Color, &TPloGradientColor::SetColor, 0);
  table.Float("Offset", &TPloGradientColor::Offset, &TPloGradientColor::SetOffset, std::nullopt);
  table.Integer("Transparency", &TPloGradientColor::Transparency, &TPloGradientColor::SetTransparency, 0).Range(0, 100);
}

TPloGradientColors::TPloGradientColors(TCustomPloGradient* gradient)
    : TCollection(TPloGradientColor::StaticClass(), gradient), FGradient(gradient) {
  SetPropName(QStringLiteral("Colors"));
}

// The offset is clamped to 0..1 and the stop is inserted before the first stop with a larger
// offset, so ascending stops stay sorted and ties go after existing ones: adding 0.5 to stops 0,
// 0.5, 1 inserts at index 2, and adding -0.3 to 0, 0.5, 1 inserts an offset-0 stop at index 1.
TPloGradientColor* TPloGradientColors::Add(double offset, TColor color, TPloTransparency transparency) {
  offset = std::clamp(offset, 0.0, 1.0);
  int at = Count();
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->Offset() > offset) {
      at = i;
      break;
    }
  // The insertion and the three setters run inside one update bracket of the collection.
  BeginUpdate();
  auto* item = static_cast<TPloGradientColor*>(Insert(at));
  item->SetOffset(offset);
  item->SetColor(color);
  item->SetTransparency(transparency);
  EndUpdate();
  return item;
}

// True only for stops at exactly 0, 1 or 0, 0.5, 1 with zero transparency; colours are ignored,
// since the StartColor, MidColor and EndColor properties already store them.
bool TPloGradientColors::IsDefaultShape() const {
  auto clean = [this](int i, double offset) { return Item(i)->Offset() == offset && Item(i)->Transparency() == 0; };
  if (Count() == 2) return clean(0, 0) && clean(1, 1);
  if (Count() == 3) return clean(0, 0) && clean(1, 0.5) && clean(2, 1);
  return false;
}

// The base update runs first, then the owning gradient is told when there is one.
void TPloGradientColors::Update(TCollectionItem* item) {
  TCollection::Update(item);
  if (FGradient) FGradient->Changed();
}

PLO_PUBLISH(TPloGradientColors, TCollection, table) {}

// ---- gradients -----------------------------------------------------------------------------

TCustomPloGradient::TCustomPloGradient(TNotifyEvent onChange) : OnChange(std::move(onChange)) {}
TCustomPloGradient::~TCustomPloGradient() = default;

// Sends this gradient as the sender to the owner's callback when one is set.
void TCustomPloGradient::Changed() {
  if (OnChange) OnChange(this);
}

void TCustomPloGradient::SetVisible(bool value) { SetAndNotify(FVisible, value, [this] { Changed(); }); }
void TCustomPloGradient::SetDirection(TGradientDirection value) {
  SetAndNotify(FDirection, value, [this] { Changed(); });
}
void TCustomPloGradient::SetBalance(int value) {
  SetAndNotify(FBalance, CheckedInteger("Balance", value), [this] { Changed(); });
}
void TCustomPloGradient::SetAngle(int value) {
  SetAndNotify(FAngle, CheckedInteger("Angle", value), [this] { Changed(); });
}
void TCustomPloGradient::SetRadialX(int value) {
  SetAndNotify(FRadialX, CheckedInteger("RadialX", value), [this] { Changed(); });
}
void TCustomPloGradient::SetRadialY(int value) {
  SetAndNotify(FRadialY, CheckedInteger("RadialY", value), [this] { Changed(); });
}

// The first access builds the collection and fills it with the default stops, so a gradient nobody
// edits keeps no collection.
TPloGradientColors* TCustomPloGradient::EnsureColors() {
  if (!FColors) {
    FColors = std::make_unique<TPloGradientColors>(this);
    ResetColors();
  }
  return FColors.get();
}

TPloGradientColors* TCustomPloGradient::Colors() { return EnsureColors(); }

void TCustomPloGradient::ResetColors() {
  if (!FColors) FColors = std::make_unique<TPloGradientColors>(this);
  // Silently: the update bracket swallows the collection's notifications.
  auto saved = std::move(OnChange);
  OnChange = nullptr;
  FColors->BeginUpdate();
  FColors->Clear();
  // Two stops at 0 and 1, with a third at 0.5 only when the default middle colour is not clNone,
  // which is exactly the shape IsDefaultShape recognises.
  FColors->Add(0, FDefStart);
  if (FDefMid != clNone) FColors->Add(0.5, FDefMid);
  FColors->Add(1, FDefEnd);
  FColors->EndUpdate();
  OnChange = std::move(saved);
}

// Without a collection the default is reported; an emptied collection reports clNone.
TColor TCustomPloGradient::StartColor() const {
  if (!FColors) return FDefStart;
  return FColors->Count() ? FColors->Item(0)->Color() : clNone;
}

// The end colour is the last stop, whatever its offset.
TColor TCustomPloGradient::EndColor() const {
  if (!FColors) return FDefEnd;
  return FColors->Count() ? FColors->Item(FColors->Count() - 1)->Color() : clNone;
}

TColor TCustomPloGradient::MidColor() const {
  if (!FColors) return FDefMid;
  // A middle colour exists only with three or more stops and is always stop 1; with two stops it
  // is clNone.
  return FColors->Count() >= 3 ? FColors->Item(1)->Color() : clNone;
}

void TCustomPloGradient::SetStartColor(TColor value) {
  // EnsureColors makes the collection with its default stops, so setting the start colour turns
  // the defaults into real stops.
  TPloGradientColors* c = EnsureColors();
  if (c->Count() == 0)
    c->Add(0, value);
  else
    c->Item(0)->SetColor(value);
}

void TCustomPloGradient::SetEndColor(TColor value) {
  TPloGradientColors* c = EnsureColors();
  if (c->Count() == 0)
    c->Add(1, value);
  else
    c->Item(c->Count() - 1)->SetColor(value);
  // With FStartIsEnd the first stop mirrors the end colour; on an empty collection the stop just
  // added is both, so stop 0 is that same item.
  if (FStartIsEnd) c->Item(0)->SetColor(value);
}

void TCustomPloGradient::SetMidColor(TColor value) {
  TPloGradientColors* c = EnsureColors();
  // clNone removes stop 1 only when there are more than two stops, so a two-stop gradient is left
  // alone.
  if (value == clNone) {
    if (c->Count() > 2) c->Delete(1);
    return;
  }
  // On two stops 0 and 1, the new stop at 0.5 is inserted at index 1, which the next line then
  // colours.
  if (c->Count() < 3) c->Add(0.5, value);
  c->Item(1)->SetColor(value);
  // FLastMiddle keeps the last middle colour set, and clNone never overwrites it.
  FLastMiddle = value;
}

void TCustomPloGradient::SetDefaultStartColor(TColor value) {
  FDefStart = value;
  // The default changes and, when stops exist, the first stop takes it too, without rebuilding the
  // other stops.
  if (FColors && FColors->Count()) FColors->Item(0)->SetColor(value);
}

void TCustomPloGradient::SetDefaultEndColor(TColor value) {
  FDefEnd = value;
  if (FColors && FColors->Count()) FColors->Item(FColors->Count() - 1)->SetColor(value);
}

void TCustomPloGradient::SetDefaultMidColor(TColor value) {
  FDefMid = value;
  // Unlike the start and end defaults, a new middle default rebuilds all the stops, since it
  // decides whether a third stop exists; any custom stops are lost.
  if (FColors) ResetColors();
}

TSubGradient* TCustomPloGradient::SubGradient() {
  // Created on first access with the current callback, so Assign reattaches it after building one
  // while its callback is detached.
  if (!FSubGradient) FSubGradient = std::make_unique<TSubGradient>(OnChange);
  return FSubGradient.get();
}

// Null removes the sub-gradient and notifies only when one existed; otherwise the source is copied
// into this gradient's own sub-gradient.
void TCustomPloGradient::SetSubGradient(const TSubGradient* value) {
  if (!value) {
    if (FSubGradient) {
      FSubGradient.reset();
      Changed();
    }
    return;
  }
  SubGradient()->Assign(*value);
}

// Restores the built-in defaults silently; the stops are rebuilt only when a collection exists,
// and the sub-gradient and FStartIsEnd are kept.
void TCustomPloGradient::Reset() {
  FVisible = FDefaultVisible = false;
  FDirection = FDefaultDirection = gdTopBottom;
  FDefStart = clWhite;
  FDefEnd = clYellow;
  FDefMid = clNone;
  FLastMiddle = clWhite;
  FBalance = 50;
  FAngle = 0;
  FRadialX = FRadialY = 0;
  if (FColors) ResetColors();
}

void TCustomPloGradient::Assign(const TPersistent& source) {
  if (const auto* g = dynamic_cast<const TCustomPloGradient*>(&source)) {
    if (g == this) return;
    // The callback is detached for the whole copy, so the nested setters stay quiet and only the
    // single Changed at the end reaches the owner.
    auto saved = std::move(OnChange);
    OnChange = nullptr;
    FAngle = g->FAngle;
    FBalance = g->FBalance;
    FDirection = g->FDirection;
    FRadialX = g->FRadialX;
    FRadialY = g->FRadialY;
    // A source with stops copies them; a source without them but a target with them rebuilds the
    // target from the source's defaults; when neither has stops only the defaults are copied, and
    // the target keeps no collection.
    if (g->FColors) {
      EnsureColors()->Assign(*g->FColors);
    } else if (FColors) {
      // The source has the default stops of its own defaults.
      FDefStart = g->FDefStart;
      FDefEnd = g->FDefEnd;
      FDefMid = g->FDefMid;
      ResetColors();
    } else {
      FDefStart = g->FDefStart;
      FDefEnd = g->FDefEnd;
      FDefMid = g->FDefMid;
    }
    FLastMiddle = g->FLastMiddle;
    FStartIsEnd = g->FStartIsEnd;
    if (g->FSubGradient)
      SubGradient()->Assign(*g->FSubGradient);
    else
      FSubGradient.reset();
    FVisible = g->FVisible;
    OnChange = std::move(saved);
    // A sub-gradient made during the copy received the detached callback, so the restored callback
    // is passed on to it here.
    if (FSubGradient) FSubGradient->OnChange = OnChange;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

PLO_PUBLISH(TCustomPloGradient, TPersistent, table) {
  using G = TCustomPloGradient;
  // The colour properties are stored only when the gradient has a collection, and each has an
  // instance default from the Default colour getters.
  table.Bool("Visible", &G::Visible, &G::SetVisible, false).InstanceDefault(&G::DefaultVisible);
  table.Enum("Direction", &G::Direction, &G::SetDirection, gdTopBottom).InstanceDefault(&G::DefaultDirection);
  table.Color("StartColor", &G::StartColor, &G::SetStartColor, clWhite)
      .InstanceDefault(&G::DefaultStartColor)
      .Stored(&G::HasColors);
  table.Color("EndColor", &G::EndColor, &G::SetEndColor, clYellow)
      .InstanceDefault(&G::DefaultEndColor)
      .Stored(&G::HasColors);
  table.Color("MidColor", &G::MidColor, &G::SetMidColor, clNone)
      .InstanceDefault(&G::DefaultMidColor)
      .Stored(&G::HasColors);
  table.Integer("Balance", &G::Balance, &G::SetBalance, 50);
  table.Integer("Angle", &G::Angle, &G::SetAngle, 0);
  table.Integer("RadialX", &G::RadialX, &G::SetRadialX, 0);
  table.Integer("RadialY", &G::RadialY, &G::SetRadialY, 0);
  // The Colors collection is stored only when its stops are not the default shape; the && makes
  // sure Colors() is called only once HasColors is true.
  table.Collection("Colors", &G::Colors).Stored([](const G& g) {
    return g.HasColors() && !const_cast<G&>(g).Colors()->IsDefaultShape();
  });
  table.Object("SubGradient", &G::SubGradient, &G::HasSubGradient);
}

PLO_PUBLISH(TPloGradient, TCustomPloGradient, table) {}

TSubGradient::TSubGradient(TNotifyEvent onChange) : TCustomPloGradient(std::move(onChange)) {}

void TSubGradient::SetTransparency(int value) {
  // The transparency goes through CheckedInteger and TPloTransparency; the table gives 50 as the
  // default and 0..100 as the range.
  SetAndNotify(FTransparency, TPloTransparency(CheckedInteger("Transparency", value)), [this] { Changed(); });
}

void TSubGradient::Assign(const TPersistent& source) {
  // The transparency is copied before the base Assign, whose closing Changed then reports the new
  // value.
  if (const auto* s = dynamic_cast<const TSubGradient*>(&source)) FTransparency = s->FTransparency;
  TCustomPloGradient::Assign(source);
}

PLO_PUBLISH(TSubGradient, TCustomPloGradient, table) {
  table.Integer("Transparency", &TSubGradient::Transparency, &TSubGradient::SetTransparency, 50).Range(0, 100);
}

// ---- pictures ------------------------------------------------------------------------------

TPloPicture::TPloPicture(TNotifyEvent onChange) { OnChange = std::move(onChange); }
TPloPicture::~TPloPicture() = default;

// The filter list is created on first access, and its changes are passed on to the picture's
// callback with the picture as sender.
TFilterItems* TPloPicture::Filters() {
  if (!FFilters) {
    FFilters = std::make_unique<TFilterItems>(this);
    FFilters->OnChange = [this](TPersistent*) {
      if (OnChange) OnChange(this);
    };
  }
  return FFilters.get();
}

const TGraphic* TPloPicture::Filtered() {
  // Without filters or without a graphic the graphic itself is returned; otherwise it is copied
  // into a cached bitmap each call and filtered, so the pointer returned belongs to the picture
  // and the next call overwrites what it points to.
  if (!HasFilters() || !Graphic()) return Graphic();
  if (!FFiltered) FFiltered = std::make_unique<TBitmap>();
  FFiltered->SetTransparent(false);
  FFiltered->Assign(*Graphic());
  FFilters->ApplyTo(*FFiltered);
  return FFiltered.get();
}

void TPloPicture::Assign(const TPersistent& source) {
  // The base picture is copied first; the filters are then copied, or the existing list is emptied
  // when the source has none, which keeps the list object.
  TPicture::Assign(source);
  if (const auto* p = dynamic_cast<const TPloPicture*>(&source)) {
    if (p->FFilters)
      Filters()->Assign(*p->FFilters);
    else if (FFilters)
      FFilters->Clear();
  }
}

void TPloPicture::DefineProperties(TFiler& filer) {
  TPicture::DefineProperties(filer);
  // The filter items are streamed as an extra property; reading creates the list through
  // Filters(), and HasFilters() is passed as the flag for whether there is anything to write.
  filer.DefineProperty(
      QStringLiteral("FilterItems"),
      [this](TReader& r) { Filters()->ReadItems(r); }, [this](TWriter& w) { FFilters->WriteItems(w); },
      HasFilters());
}

PLO_PUBLISH(TPloPicture, TPicture, table) {}

// ---- brushes -------------------------------------------------------------------------------

TPloBrush::TPloBrush(TNotifyEvent onChange) {
  OnChange = std::move(onChange);
  // A new brush starts with clDefault as its colour.
  FColor = clDefault;
}

TPloBrush::~TPloBrush() = default;

void TPloBrush::SetBackColor(TColor value) { SetAndNotify(FBackColor, value, [this] { Changed(); }); }

TPloGradient* TPloBrush::Gradient() {
  // The gradient is created on first access with the brush's callback.
  if (!FGradient) FGradient = std::make_unique<TPloGradient>(OnChange);
  return FGradient.get();
}

void TPloBrush::SetGradient(const TPloGradient* value) {
  // Null drops the gradient without notifying; otherwise the source is copied into this brush's
  // own gradient.
  if (!value) {
    FGradient.reset();
    return;
  }
  Gradient()->Assign(*value);
}

TPloPicture* TPloBrush::Image() {
  // The image is created on first access with the brush's callback.
  if (!FImage) FImage = std::make_unique<TPloPicture>(OnChange);
  return FImage.get();
}

void TPloBrush::SetImage(const TPloPicture* value) {
  if (!value) {
    FImage.reset();
    return;
  }
  Image()->Assign(*value);
}

// An image object that holds no graphic does not count as an image.
bool TPloBrush::HasImage() const { return FImage && FImage->HasGraphic(); }

// Drops image and gradient and sets the style to bsClear, then notifies every time, even when
// nothing was set.
void TPloBrush::Clear() {
  FImage.reset();
  FGradient.reset();
  if (FStyle != bsClear) {
    FStyle = bsClear;
  }
  Changed();
}

// Sets the current colour and the default together without notifying; the font uses this so its
// brush follows the font colour.
void TPloBrush::SetDefaultColor(TColor value) { FColor = FDefaultColor = value; }

void TPloBrush::Assign(const TPersistent& source) {
  if (const auto* b = dynamic_cast<const TPloBrush*>(&source)) {
    if (b == this) return;
    // The image and gradient of the source are copied, or this brush's own are dropped when the
    // source has none; the base brush's fields are copied last.
    if (b->FImage)
      Image()->Assign(*b->FImage);
    else
      FImage.reset();
    FBackColor = b->FBackColor;
    if (b->FGradient)
      Gradient()->Assign(*b->FGradient);
    else
      FGradient.reset();
    TBrush::Assign(source);
    return;
  }
  TBrush::Assign(source);
}

PLO_PUBLISH(TPloBrush, TBrush, table) {
  // The published colour default is white, with the instance default from DefaultColor, so a brush
  // whose default was changed by SetDefaultColor compares against that value.
  table.Color("Color", &TBrush::Color, &TBrush::SetColor, clWhite).InstanceDefault(&TPloBrush::DefaultColor);
  table.Color("BackColor", &TPloBrush::BackColor, &TPloBrush::SetBackColor, clNone);
  table.Object("Gradient", &TPloBrush::Gradient, &TPloBrush::HasGradient);
  table.Object("Image", &TPloBrush::Image, &TPloBrush::HasImageObject);
}

// ---- shadows -------------------------------------------------------------------------------

TPloShadow::TPloShadow(TNotifyEvent onChange) : OnChange(std::move(onChange)) {}

// Sends this shadow as the sender to the owner's callback when one is set.
void TPloShadow::Changed() {
  if (OnChange) OnChange(this);
}

void TPloShadow::SetVisible(bool value) { SetAndNotify(FVisible, value, [this] { Changed(); }); }
void TPloShadow::SetColor(TColor value) { SetAndNotify(FColor, value, [this] { Changed(); }); }
void TPloShadow::SetHorizSize(int value) {
  SetAndNotify(FHorizSize, CheckedInteger("HorizSize", value), [this] { Changed(); });
}
void TPloShadow::SetVertSize(int value) {
  SetAndNotify(FVertSize, CheckedInteger("VertSize", value), [this] { Changed(); });
}
void TPloShadow::SetDirection(TShadowDirection value) { SetAndNotify(FDirection, value, [this] { Changed(); }); }
void TPloShadow::SetSmooth(bool value) { SetAndNotify(FSmooth, value, [this] { Changed(); }); }
void TPloShadow::SetSmoothBlur(int value) {
  SetAndNotify(FSmoothBlur, CheckedInteger("SmoothBlur", value), [this] { Changed(); });
}
void TPloShadow::SetTransparency(int value) {
  SetAndNotify(FTransparency, TPloTransparency(CheckedInteger("Transparency", value)), [this] { Changed(); });
}
void TPloShadow::SetClip(bool value) { SetAndNotify(FClip, value, [this] { Changed(); }); }

// The larger absolute offset: horizontal -3 and vertical 5 give 5.
int TPloShadow::Size() const { return std::max(std::abs(FHorizSize), std::abs(FVertSize)); }

void TPloShadow::SetSize(int value) {
  // Both offsets are set and the change is reported only when either one differed: horizontal 4
  // and vertical 2 with SetSize(4) become 4 and 4 and notify.
  if (FHorizSize == value && FVertSize == value) return;
  FHorizSize = FVertSize = value;
  Changed();
}

// Sets the current values and their defaults together without notifying, so a freshly built shadow
// matches its published defaults.
void TPloShadow::InitDefaults(bool visible, TColor color, int size) {
  FVisible = FDefaultVisible = visible;
  FColor = FDefaultColor = color;
  FHorizSize = FVertSize = FDefaultHorizSize = FDefaultVertSize = size;
}

TRect TPloShadow::ShadowRect(const TRect& r) const {
  const int h = FHorizSize, v = FVertSize;
  // The direction decides the signs of the offsets: with horizontal 3 and vertical 2, sdLeftBottom
  // moves the rectangle by -3, +2; negative sizes reverse the move, and sdCenter grows the
  // rectangle on every side by the absolute sizes.
  switch (FDirection) {
    case sdLeftTop: return OffsetRect(r, -h, -v);
    case sdLeftBottom: return OffsetRect(r, -h, v);
    case sdRightTop: return OffsetRect(r, h, -v);
    case sdRightBottom: return OffsetRect(r, h, v);
    case sdCenter: return InflateRect(r, std::abs(h), std::abs(v));
  }
  return r;
}

PLO_PUBLISH(TPloShadow, TPersistent, table) {
  using S = TPloShadow;
  table.Bool("Visible", &S::Visible, &S::SetVisible, true).InstanceDefault(&S::DefaultVisible);
  table.Color("Color", &S::Color, &S::SetColor, clSilver).InstanceDefault(&S::DefaultColor);
  table.Integer("HorizSize", &S::HorizSize, &S::SetHorizSize, 0).InstanceDefault(&S::DefaultHorizSize);
  table.Integer("VertSize", &S::VertSize, &S::SetVertSize, 0).InstanceDefault(&S::DefaultVertSize);
  table.Enum("Direction", &S::Direction, &S::SetDirection, sdRightBottom);
  table.Bool("Smooth", &S::Smooth, &S::SetSmooth, true);
  table.Integer("SmoothBlur", &S::SmoothBlur, &S::SetSmoothBlur, 0).Range(0, IntegerPropertyLimit);
  table.Integer("Transparency", &S::Transparency, &S::SetTransparency, 50).Range(0, 100);
  table.Bool("Clip", &S::Clip, &S::SetClip, false);
}

// An emboss is a shadow that is hidden by default and cast to the left-top; its table repeats both
// defaults.
TPloEmboss::TPloEmboss(TNotifyEvent onChange) : TPloShadow(std::move(onChange)) {
  FVisible = FDefaultVisible = false;
  FDirection = sdLeftTop;
}

PLO_PUBLISH(TPloEmboss, TPloShadow, table) {
  table.Bool("Visible", &TPloShadow::Visible, &TPloShadow::SetVisible, false).InstanceDefault(&TPloShadow::DefaultVisible);
  table.Enum("Direction", &TPloShadow::Direction, &TPloShadow::SetDirection, sdLeftTop);
}

// ---- fonts ---------------------------------------------------------------------------------

bool JapaneseUser() { return QLocale::system().language() == QLocale::Japanese; }

QString PloDefaultFontName() {
  // Worked out once, on the first call, from the system locale: a Japanese locale gets its own
  // face and any other locale gets Arial.
  static const QString name = [] {
    const QString n = QStringLiteral("Arial");
    return (JapaneseUser() && n == QLatin1String("Arial")) ? QStringLiteral("MS PGothic") : n;
  }();
  return name;
}

int PloDefaultFontSize() {
  // Also fixed on the first call: 9 points for a Japanese locale, 8 otherwise.
  static const int size = [] {
    const int s = 8;
    return (JapaneseUser() && s == 8) ? 9 : s;
  }();
  return size;
}

TPloFont::TPloFont(TNotifyEvent onChange) {
  OnChange = std::move(onChange);
  // The text brush shares the font's callback and its default colour is set to black, matching the
  // font colour.
  FBrush = std::make_unique<TPloBrush>(OnChange);
  FName = PloDefaultFontName();
  FHeight = FontSizeToHeight(PloDefaultFontSize());
  FColor = FDefaultColor = clBlack;
  FBrush->SetDefaultColor(clBlack);
  FQuality = fqDefault;
}

TPloFont::~TPloFont() = default;

void TPloFont::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  // The brush's colour and default change without its own notification, so only the font's Changed
  // below fires.
  FBrush->SetDefaultColor(value);  // the fill follows the font colour
  Changed();
}

void TPloFont::SetDepth(double value) { SetAndNotify(FDepth, value, [this] { Changed(); }); }

void TPloFont::SetSizeFloat(double value) {
  // Sizes beyond the int range are clamped to it (and the height to its own); NaN raises
  // the invalid-operation error, as rounding it does, and leaves the font as it was.
  constexpr double Lowest = std::numeric_limits<int>::min(), Highest = std::numeric_limits<int>::max();
  const double size = std::clamp(value, Lowest, Highest);
  if (size == SizeFloat()) return;
  const double whole = std::floor(size);
  // The integer points set the height and the rest is kept as FSizeFraction: 10.75 gives 10 points
  // and 0.75, while -2.5 floors to -3 points and 0.5.
  const int points = int(Trunc(whole));
  FSizeFraction = size - whole;
  FHeight = FontSizeToHeight(points);
  Changed();
}

TPloShadow* TPloFont::Shadow() {
  // The shadow is created on first access with the font's callback.
  if (!FShadow) FShadow = std::make_unique<TPloShadow>(OnChange);
  return FShadow.get();
}

void TPloFont::SetShadow(const TPloShadow* value) {
  if (!value) {
    FShadow.reset();
    return;
  }
  Shadow()->Assign(*value);
}

TPloEmboss* TPloFont::Emboss() {
  if (!FEmboss) FEmboss = std::make_unique<TPloEmboss>(OnChange);
  return FEmboss.get();
}

void TPloFont::SetEmboss(const TPloEmboss* value) {
  if (!value) {
    FEmboss.reset();
    return;
  }
  Emboss()->Assign(*value);
}

TPloHiddenPen* TPloFont::OutLine() {
  // The outline is a hidden pen, so a newly created outline draws nothing until it is made
  // visible.
  if (!FOutLine) FOutLine = std::make_unique<TPloHiddenPen>(OnChange);
  return FOutLine.get();
}

// Any TPloPen may be given; null removes the outline, and otherwise its settings are copied into
// this font's own hidden pen.
void TPloFont::SetOutLine(const TPloPen* value) {
  if (!value) {
    FOutLine.reset();
    return;
  }
  OutLine()->Assign(*value);
}

void TPloFont::SetDefaultColor(TColor value) {
  // Current colour, default and the brush's colour all change together, without any notification.
  FColor = FDefaultColor = value;
  FBrush->SetDefaultColor(value);
}

void TPloFont::Assign(const TPersistent& source) {
  if (const auto* f = dynamic_cast<const TPloFont*>(&source)) {
    if (f == this) return;
    // The brush and the nested attributes are copied first, and the nested setters drop those the
    // source lacks; TFont::Assign runs last.
    FBrush->Assign(*f->FBrush);
    FSizeFraction = f->FSizeFraction;
    FDepth = f->FDepth;
    SetEmboss(f->FEmboss.get());
    SetOutLine(f->FOutLine.get());
    SetShadow(f->FShadow.get());
    TFont::Assign(source);  // copies InterCharSize and Quality too, and notifies
    return;
  }
  TFont::Assign(source);
}

PLO_PUBLISH(TPloFont, TFont, table) {
  using F = TPloFont;
  table.Integer("Charset", &TFont::Charset, &TFont::SetCharset, DEFAULT_CHARSET).Range(0, 255);
  // The literal default is Arial, while the instance default follows PloDefaultFontName so a
  // Japanese locale compares against its own face.
  table.String("Name", &TFont::Name, &TFont::SetName, QStringLiteral("Arial")).InstanceDefault([](const F&) {
    return PloDefaultFontName();
  });
  // Height is stored only when the whole size differs from the default size, and SizeFloat only
  // when it has a fraction: 10.75 stores SizeFloat and a size of 9 stores Height.
  table.Integer("Height", &TFont::Height, &TFont::SetHeight, std::nullopt).Stored([](const F& f) {
    return f.Size() != PloDefaultFontSize();
  });
  table.Float("SizeFloat", &F::SizeFloat, &F::SetSizeFloat, std::nullopt).Stored([](const F& f) {
    return f.SizeFloat() != std::floor(f.SizeFloat());
  });
  table.Color("Color", &TFont::Color, &F::SetColor, clBlack).InstanceDefault(&F::DefaultColor);
  table.Set("Style", &TFont::Style, &TFont::SetStyle, TFontStyles{}).InstanceDefault(&F::DefaultStyle);
  table.Object("Brush", [](F& f) -> TPersistent* { return f.Brush(); });
  table.Float("Depth", &F::Depth, &F::SetDepth, 0.0);
  table.Object("Emboss", &F::Emboss, &F::HasEmboss);
  table.Integer("InterCharSize", &F::InterCharSize, &F::SetInterCharSize, 0);
  table.Object("OutLine", &F::OutLine, &F::HasOutLine);
  table.Enum("Quality", &TFont::Quality, &TFont::SetQuality, fqDefault);
  table.Object("Shadow", &F::Shadow, &F::HasShadow);
}

// ---- corners -------------------------------------------------------------------------------

void TPloCorner::SetStyle(TPloCornerStyle value) {
  // The corner notifies its own callback with itself as sender when the style changes.
  SetAndNotify(FStyle, value, [this] { if (OnChange) OnChange(this); });
}

PLO_PUBLISH(TPloCorner, TPersistent, table) {
  table.Enum("Style", &TPloCorner::Style, &TPloCorner::SetStyle, cosRound);
}

// All four corners share one callback, so a style change on any corner reaches the same owner.
TPloCorners::TPloCorners(TNotifyEvent onChange)
    : FLeftBottom(onChange), FLeftTop(onChange), FRightBottom(onChange), FRightTop(onChange) {}

QPainterPath TPloCorners::RoundRectPath(const TRect& rect, int roundX, int roundY) const {
  const TRect r = NormalizeRect(rect);
  // Radii are rounded down to even and held between 1 and the side length: 7 on a 20-wide side
  // gives 6, 0 gives 1, 50 gives 20, and a zero-width side gives 1.
  auto even = [](int v, int limit) { return std::clamp(std::max(1, (v / 2) * 2), 1, std::max(1, limit)); };
  // rx and ry are the full width and height of a corner's ellipse, so a round corner has radius rx
  // / 2, and a bevel cuts rx / 2 and ry / 2 along the edges.
  const double rx = even(roundX, r.Width());
  const double ry = even(roundY, r.Height());
  const double l = r.Left, t = r.Top, rt = r.Right, b = r.Bottom;
  QPainterPath p;
  // Top-left corner, then clockwise: top-right, bottom-right, bottom-left.
  switch (FLeftTop.Style()) {
    // The path starts on the left edge at the top-left corner; a sweep of -90 from 180 runs up to
    // the top edge.
    case cosRound: p.arcMoveTo(QRectF(l, t, rx, ry), 180); p.arcTo(QRectF(l, t, rx, ry), 180, -90); break;
    case cosBevel: p.moveTo(l, t + ry / 2); p.lineTo(l + rx / 2, t); break;
    case cosNone: p.moveTo(l, t); break;
  }
  switch (FRightTop.Style()) {
    // arcTo first draws a line from the current point to the arc's start, and that line is the
    // straight top edge.
    case cosRound: p.arcTo(QRectF(rt - rx, t, rx, ry), 90, -90); break;
    case cosBevel: p.lineTo(rt - rx / 2, t); p.lineTo(rt, t + ry / 2); break;
    case cosNone: p.lineTo(rt, t); break;
  }
  switch (FRightBottom.Style()) {
    case cosRound: p.arcTo(QRectF(rt - rx, b - ry, rx, ry), 0, -90); break;
    case cosBevel: p.lineTo(rt, b - ry / 2); p.lineTo(rt - rx / 2, b); break;
    case cosNone: p.lineTo(rt, b); break;
  }
  switch (FLeftBottom.Style()) {
    case cosRound: p.arcTo(QRectF(l, b - ry, rx, ry), 270, -90); break;
    case cosBevel: p.lineTo(l + rx / 2, b); p.lineTo(l, b - ry / 2); break;
    case cosNone: p.lineTo(l, b); break;
  }
  // Closing the subpath draws the left edge back to the starting point.
  p.closeSubpath();
  return p;
}

PLO_PUBLISH(TPloCorners, TPersistent, table) {
  // The four corners are published in a fixed order as sub-objects; none of them has a setter.
  table.Object("LeftBottom", &TPloCorners::LeftBottom);
  table.Object("LeftTop", &TPloCorners::LeftTop);
  table.Object("RightBottom", &TPloCorners::RightBottom);
  table.Object("RightTop", &TPloCorners::RightTop);
}

void RegisterAttributes() {
  // All the pen, brush, font, gradient, shadow, corner-set, picture and colour-stop classes are
  // registered in a single RegisterClasses call.
  RegisterClasses({&TPloPen::StaticClass(), &TPloHiddenPen::StaticClass(), &TDarkGrayPen::StaticClass(),
                   &TWhitePen::StaticClass(), &TPloBrush::StaticClass(), &TPloFont::StaticClass(),
                   &TPloGradient::StaticClass(), &TSubGradient::StaticClass(), &TPloShadow::StaticClass(),
                   &TPloEmboss::StaticClass(), &TPloCorners::StaticClass(), &TPloPicture::StaticClass(),
                   &TPloGradientColor::StaticClass()});
}

}  // namespace plo

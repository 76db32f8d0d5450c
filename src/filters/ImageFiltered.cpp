/*
 * Implements an opaque control that draws its picture after running it through a filter chain, and
 * keeps the filtered bitmap between paints. A change to the picture or to the chain drops the
 * cached bitmap and invalidates the control. Paint then calls Filtered, which rebuilds the bitmap
 * lazily from a fresh copy of the graphic. Stretch and Center only move the image through
 * DestRect, so they invalidate without dropping the cache.
 */
#include "filters/ImageFiltered.h"

#include "platform/Streaming.h"

namespace plo {

TImageFiltered::TImageFiltered(TComponent* owner) : TCustomControl(owner), FFilters(this) {
  TControlStyle style = ControlStyle();
  style.Include(csOpaque);
  SetControlStyle(style);
  FPicture.OnChange = [this](TPersistent*) { PictureChanged(); };
  FFilters.OnChange = [this](TPersistent*) { FiltersChanged(); };
}

TImageFiltered::~TImageFiltered() = default;

void TImageFiltered::SetFilters(const TFilterItems& value) { FFilters.Assign(value); }

void TImageFiltered::SetStretch(bool value) { SetAndNotify(FStretch, value, [this] { Invalidate(); }); }

void TImageFiltered::SetCenter(bool value) { SetAndNotify(FCenter, value, [this] { Invalidate(); }); }

void TImageFiltered::PictureChanged() {
  FFiltered.reset();
  Invalidate();
}

void TImageFiltered::FiltersChanged() {
  FFiltered.reset();
  // Clearing the chain's flag here keeps Filtered from dropping the cache again on every later
  // paint.
  FFilters.SetChanged(false);
  Invalidate();
}

const TBitmap* TImageFiltered::Filtered() {
  if (!FPicture.HasGraphic()) return nullptr;
  // A chain flagged as changed drops the cached bitmap here, before the cache check below, so a
  // stale bitmap is not reused.
  if (FFilters.IsChanged()) FiltersChanged();
  if (!FFiltered) {
    auto filtered = std::make_unique<TBitmap>();
    // The filters run on this new bitmap, not on the picture's own graphic.
    filtered->Assign(*FPicture.Graphic());
    FFilters.ApplyTo(*filtered);
    // The bitmap is stored only after ApplyTo returns, so a throwing filter leaves the cache empty
    // and the next paint tries again.
    FFiltered = std::move(filtered);
  }
  return FFiltered.get();
}

TRect TImageFiltered::DestRect(int width, int height) const {
  const TRect client = ClientRect();
  if (FStretch) return client;
  if (!FCenter) return TRect(0, 0, width, height);
  // Centred example: a 200×100 client and a 50×40 image give left 75 and top 30; an image larger
  // than the client gets negative offsets and overhangs both sides equally.
  const int left = (client.Width() - width) / 2, top = (client.Height() - height) / 2;
  return TRect(left, top, left + width, top + height);
}

void TImageFiltered::Paint() {
  TCanvas& c = *Canvas();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(Color());
  c.FillRect(ClientRect());
  // A filter may change the picture's size (resize, rotate, mirror): the filtered bitmap
  // is placed by its own size.
  if (const TBitmap* image = Filtered()) c.StretchDraw(DestRect(image->Width(), image->Height()), *image);
  // At design time only, a dashed frame marks the bounds, even when there is no picture.
  if (ComponentState().Contains(csDesigning)) {
    c.Pen()->SetStyle(psDash);
    c.Pen()->SetColor(clBlack);
    c.Brush()->SetStyle(bsClear);
    c.Rectangle(ClientRect());
  }
}

void TImageFiltered::DefineProperties(TFiler& filer) {
  TCustomControl::DefineProperties(filer);
  // The chain is written only when it holds an item; ReadItems fills it back on load.
  filer.DefineProperty(
      QStringLiteral("FilterItems"), [this](TReader& r) { FFilters.ReadItems(r); },
      [this](TWriter& w) { FFilters.WriteItems(w); }, FFilters.Count() > 0);
}

PLO_PUBLISH(TImageFiltered, TCustomControl, table) {
  table.Object("Picture", static_cast<TPicture* (TImageFiltered::*)()>(&TImageFiltered::Picture));
  table.Bool("Stretch", &TImageFiltered::Stretch, &TImageFiltered::SetStretch, false);
  table.Bool("Center", &TImageFiltered::Center, &TImageFiltered::SetCenter, false);
}

void RegisterImageFiltered() { RegisterClasses({&TImageFiltered::StaticClass()}); }

}  // namespace plo

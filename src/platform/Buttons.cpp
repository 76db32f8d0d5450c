/*
 * Provides an SVG-drawn icon and a tool-button control whose down state works in radio-like
 * groups. SvgIcon wraps a QSvgRenderer in an icon engine that paints vectors directly and
 * rasterises only for pixmaps and the disabled look. TSpeedButton keeps Flat, GroupIndex, Down and
 * AllowAllUp in its own fields. UpdateWidget copies them onto the QToolButton whenever a handle
 * exists. Buttons under the same parent with the same nonzero GroupIndex form a group, and putting
 * one down releases the others.
 */
#include "platform/Buttons.h"

#include "platform/NativeWidget.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>

#include <memory>

namespace plo {

// ---- the SVG icon ------------------------------------------------------------------------

namespace {

class TSvgIconEngine : public QIconEngine {
public:
  explicit TSvgIconEngine(const QString& path) : FPath(path), FRenderer(path) {}

  bool IsValid() const { return FRenderer.isValid(); }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    if (mode != QIcon::Disabled) {
      // Straight onto the device: vector all the way.
      FRenderer.render(painter, QRectF(rect));
      return;
    }
    // The disabled look needs per-pixel work, so it is rendered at device pixels, for example 32 ×
    // 32 for a 16 × 16 rect at ratio 2, and then tagged with the ratio so it draws sharp at the
    // logical size.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage image = Render(rect.size() * ratio, mode);
    image.setDevicePixelRatio(ratio);
    painter->drawImage(rect, image);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return QPixmap::fromImage(Render(size, mode));
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

  // The copy builds a renderer of its own by loading the file at FPath again.
  QIconEngine* clone() const override { return new TSvgIconEngine(FPath); }

  QString key() const override { return QStringLiteral("plotwise-svg"); }

private:
  // The drawing at `size` device pixels; disabled: grey, at 40 % of its opacity.
  QImage Render(const QSize& size, QIcon::Mode mode) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      FRenderer.render(&p, QRectF(0, 0, size.width(), size.height()));
    }
    if (mode == QIcon::Disabled) {
      // Converted to non-premultiplied pixels so that qGray sees the true colour of partly
      // transparent pixels.
      image = image.convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          const int grey = qGray(line[x]);
          // Opacity is scaled to two fifths: alpha 255 becomes 102.
          line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 2 / 5);
        }
      }
    }
    return image;
  }

  QString FPath;
  QSvgRenderer FRenderer;
};

}  // namespace

QIcon SvgIcon(const QString& path) {
  if (path.isEmpty()) return QIcon();
  auto engine = std::make_unique<TSvgIconEngine>(path);
  // An empty path or an SVG the renderer cannot load gives a null icon; otherwise the QIcon takes
  // ownership of the engine.
  if (!engine->IsValid()) return QIcon();
  return QIcon(engine.release());
}

// ---- TSpeedButton ------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* owner) : TWidgetControl(owner) { SetBounds(0, 0, 23, 22); }

QToolButton* TSpeedButton::ToolButton() { return static_cast<QToolButton*>(Handle()); }

QWidget* TSpeedButton::CreateWidget(QWidget* parentWidget) {
  auto* button = new TNativeWidget<QToolButton>(this, parentWidget);
  // Qt's click runs WidgetClicked through ProtectedCall with this button as the context.
  QObject::connect(button, &QToolButton::clicked, button, [this] { ProtectedCall(this, [this] { WidgetClicked(); }); });
  return button;
}

void TSpeedButton::InitializeHandle() {
  TWidgetControl::InitializeHandle();
  Handle()->setFocusPolicy(Qt::NoFocus);
  // The glyph is applied when the handle is made, because SetGlyphPath changes the icon only on an
  // existing handle.
  ToolButton()->setIcon(SvgIcon(FGlyphPath));
  UpdateWidget();
}

void TSpeedButton::ApplyCaption() {
  QToolButton* button = ToolButton();
  button->setText(Caption());
  button->setToolButtonStyle(Caption().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::UpdateWidget() {
  if (!HandleAllocated()) return;
  QToolButton* button = ToolButton();
  button->setAutoRaise(FFlat);
  // Only grouped buttons are checkable, so a button with GroupIndex 0 never shows as down.
  button->setCheckable(FGroupIndex != 0);
  button->setChecked(FDown);
}

void TSpeedButton::SetFlat(bool value) {
  if (value == FFlat) return;
  FFlat = value;
  UpdateWidget();
}

void TSpeedButton::SetGroupIndex(int value) {
  FGroupIndex = CheckedInteger("GroupIndex", value);
  // Leaving all groups forces the button up; if it is still down, the other buttons of its new
  // group are released.
  if (FGroupIndex == 0) FDown = false;
  if (FDown) ReleaseOthers();
  UpdateWidget();
}

void TSpeedButton::SetAllowAllUp(bool value) {
  // GroupButtons includes this button and is empty for GroupIndex 0, so the field is also set
  // directly below. The value is shared by the whole group.
  for (TSpeedButton* b : GroupButtons()) b->FAllowAllUp = value;
  FAllowAllUp = value;
}

void TSpeedButton::SetDown(bool value) {
  // Down is held only by grouped buttons; for GroupIndex 0 any request becomes false.
  if (FGroupIndex == 0) value = false;
  if (value == FDown) return;
  FDown = value;
  if (FDown) ReleaseOthers();
  UpdateWidget();
}

void TSpeedButton::SetGlyphPath(const QString& value) {
  if (value == FGlyphPath) return;
  FGlyphPath = value;
  if (HandleAllocated()) ToolButton()->setIcon(SvgIcon(FGlyphPath));
}

std::vector<TSpeedButton*> TSpeedButton::GroupButtons() const {
  std::vector<TSpeedButton*> group;
  if (FGroupIndex == 0 || !Parent()) return group;
  for (int i = 0; i < Parent()->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i)); b && b->FGroupIndex == FGroupIndex)
      group.push_back(b);
  return group;
}

void TSpeedButton::ReleaseOthers() {
  for (TSpeedButton* b : GroupButtons())
    if (b != this && b->FDown) {
      b->FDown = false;
      b->UpdateWidget();
    }
}

void TSpeedButton::WidgetClicked() {
  if (FGroupIndex != 0) {
    // Qt has toggled its checked state; the group's rule decides instead.
    if (!FDown) {
      FDown = true;
      ReleaseOthers();
    } else if (FAllowAllUp) {
      FDown = false;
    }
    UpdateWidget();
  }
  // Click comes after the state update, so handlers already see the new Down.
  Click();
}

PLO_PUBLISH(TSpeedButton, TWidgetControl, table) {
  using B = TSpeedButton;
  table.DefaultCopied(false);
  table.Integer("Width", &TControl::Width, &TControl::SetWidth, 23);
  table.Integer("Height", &TControl::Height, &TControl::SetHeight, 22);
  // AllowAllUp and GroupIndex before Down, which they rule.
  table.Bool("AllowAllUp", &B::AllowAllUp, &B::SetAllowAllUp, false);
  table.Integer("GroupIndex", &B::GroupIndex, &B::SetGroupIndex, 0);
  table.Bool("Down", &B::Down, &B::SetDown, false);
  table.Bool("Flat", &B::Flat, &B::SetFlat, false);
  table.String("GlyphPath", &B::GlyphPath, &B::SetGlyphPath);
}

void RegisterButtons() { RegisterClasses({&TSpeedButton::StaticClass()}); }

}  // namespace plo

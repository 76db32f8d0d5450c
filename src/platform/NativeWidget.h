#pragma once
// The window of a TWidgetControl: a standard Qt widget that hands its input to the
// control's handlers first and lets the control draw over what it painted. Shared by the
// units of standard controls (StdCtrls, ComCtrls, Buttons); not part of the public API.
#include "platform/StdCtrls.h"

#include <QEvent>
#include <QPaintEvent>

namespace plo {

// A standard Qt widget as the window of a TWidgetControl: the control's handlers see the
// input first, then the widget; the widget paints, then the control draws over it.
template <class W>
class TNativeWidget : public W, public TControlWindow {
public:
  TNativeWidget(TWidgetControl* control, QWidget* parent) : W(parent), TControlWindow(control) {
    this->setMouseTracking(true);
  }

protected:
  bool event(QEvent* e) override {
    TWinControl* control = Control();
    if (!control) return false;
    const bool input = IsInput(e->type());
    // A disabled widget takes no input; Qt drops it in the widget's own handler.
    if (input && !this->isEnabled()) return W::event(e);
    if (ForwardWindowEvent(control, e)) return true;
    const bool result = W::event(e);
    // The control had the input: its parents do not get it a second time.
    if (input) e->accept();
    return result;
  }
  void paintEvent(QPaintEvent* e) override {
    W::paintEvent(e);
    if (auto* control = static_cast<TWidgetControl*>(Control())) {
      const TRect r = TRect::FromQRect(e->rect());
      ProtectedCall(control, [&] { control->PaintWindow(r); });
    }
  }

private:
  static bool IsInput(QEvent::Type type) {
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease: return true;
      default: return false;
    }
  }
};

}  // namespace plo

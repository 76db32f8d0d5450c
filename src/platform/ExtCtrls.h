#pragma once
// The extra controls: the bevel (a separator line or frame we draw) and the panel.
#include "platform/Controls.h"

namespace plo {

// ---- TBevel ------------------------------------------------------------------------------

// bsBox and bsFrame frame the whole control (a box is a sunken or raised area, a frame an
// etched outline); the line shapes draw one etched line along that edge; a spacer draws
// nothing.
PLO_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
PLO_ENUM(TBevelStyle, bsLowered, bsRaised)

// A separator line or frame in the button shadow and highlight colours, two pixels deep.
// It never takes the focus or the mouse's clicks and paints nothing else (what is below
// shows through).
class TBevel : public TCustomControl {
  PLO_CLASS(TBevel)
public:
  explicit TBevel(TComponent* owner);

  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape value);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle value);

protected:
  void Paint() override;
  void InitializeHandle() override;

private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

// ---- TPanel ------------------------------------------------------------------------------

// The panel as stored descriptions name it: every property is TCustomPanel's.
class TPanel : public TCustomPanel {
  PLO_CLASS(TPanel)
public:
  explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
};

void RegisterExtCtrls();

}  // namespace plo

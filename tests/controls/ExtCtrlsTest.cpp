// The bevel's lines and frames as painted on the offscreen platform, and the panel read
// back from a stored form description.
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Streaming.h"
#include "support/TextForm.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace plo {

TEST(ExtCtrlsTest, BevelDrawsItsShapeInShadowAndHighlight) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 200);
  form.SetColor(clRed);  // neither of the bevel's colours: what shows through
  // The form is shown so that grab renders real painting on the offscreen platform.
  form.Show();
  auto* bevel = new TBevel(&form);
  bevel->SetParent(&form);
  // Grabbing the form's rectangle (10, 10, 40, 30) yields an image whose (0, 0) is the bevel's
  // top-left pixel.
  bevel->SetBounds(10, 10, 40, 30);
  const QColor shadow = ColorToQColor(clBtnShadow), light = ColorToQColor(clBtnHighlight),
               through = ColorToQColor(clRed);
  // The two colours must differ, or a bevel with its lines swapped would still pass.
  ASSERT_NE(shadow, light);
  // Pixels of the 40 x 30 bevel: (x, y) and the colour expected there.
  struct TPixel {
    int x, y;
    QColor color;
  };
  const struct {
    const char* name;
    TBevelShape shape;
    TBevelStyle style;
    std::vector<TPixel> pixels;
  } cases[] = {
      {"lowered top line", bsTopLine, bsLowered, {{20, 0, shadow}, {20, 1, light}, {20, 2, through}}},
      {"raised top line", bsTopLine, bsRaised, {{20, 0, light}, {20, 1, shadow}}},
      {"lowered bottom line", bsBottomLine, bsLowered, {{20, 28, shadow}, {20, 29, light}, {20, 27, through}}},
      {"lowered left line", bsLeftLine, bsLowered, {{0, 15, shadow}, {1, 15, light}, {2, 15, through}}},
      {"raised right line", bsRightLine, bsRaised, {{38, 15, light}, {39, 15, shadow}, {37, 15, through}}},
      {"lowered box", bsBox, bsLowered, {{0, 15, shadow}, {20, 0, shadow}, {39, 15, light}, {20, 29, light},
                                         {20, 15, through}}},
      {"lowered frame", bsFrame, bsLowered, {{0, 15, shadow}, {1, 15, light}, {38, 15, shadow}, {39, 15, light},
                                             {20, 15, through}}},
      {"spacer", bsSpacer, bsLowered, {{0, 0, through}, {20, 15, through}}},
  };
  for (const auto& c : cases) {
    // The same bevel is reused. A pixel that the current shape leaves unpainted must show the
    // form's red, not a line left over from the previous case.
    bevel->SetShape(c.shape);
    bevel->SetStyle(c.style);
    const QImage image = form.Handle()->grab(QRect(10, 10, 40, 30)).toImage();
    for (const TPixel& p : c.pixels)
      EXPECT_EQ(image.pixelColor(p.x, p.y), p.color) << c.name << " at " << p.x << "," << p.y;
  }
}

TEST(ExtCtrlsTest, AFormDescriptionOfBevelsAndPanelsReadsBack) {
  TForm form(nullptr);
  // ReadText builds the components from the nested blocks: Panel1 inside the form, and Bevel1
  // inside Panel1.
  test::ReadText(form, R"(object Form1: TForm
  Left = 0
  Top = 0
  Width = 300
  Height = 200
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 300
    Height = 41
    Align = alTop
    BevelInner = bvLowered
    BevelOuter = bvNone
    BevelWidth = 2
    Caption = 'Preview'
    Color = clWhite
    TabOrder = 0
    object Bevel1: TBevel
      Left = 4
      Top = 36
      Width = 200
      Height = 2
      Shape = bsTopLine
      Style = bsRaised
    end
  end
end
)");
  // Both components are found through the form, even though the bevel is nested in the panel's
  // block.
  auto* panel = dynamic_cast<TPanel*>(form.FindComponent(QStringLiteral("Panel1")));
  auto* bevel = dynamic_cast<TBevel*>(form.FindComponent(QStringLiteral("Bevel1")));
  ASSERT_TRUE(panel && bevel);
  EXPECT_EQ(panel->Align(), alTop);
  EXPECT_EQ(panel->BevelInner(), bvLowered);
  EXPECT_EQ(panel->BevelOuter(), bvNone);
  EXPECT_EQ(panel->BevelWidth(), 2);
  EXPECT_EQ(panel->Caption(), QStringLiteral("Preview"));
  EXPECT_EQ(panel->Color(), clWhite);
  // The bevel's parent is the panel, which follows from where its block sits in the description.
  EXPECT_EQ(bevel->Parent(), panel);
  EXPECT_EQ(bevel->Shape(), bsTopLine);
  EXPECT_EQ(bevel->Style(), bsRaised);
  // Left 4, Top 36, Width 200 and Height 2 give the rectangle from (4, 36) to (204, 38).
  EXPECT_EQ(bevel->BoundsRect(), TRect(4, 36, 204, 38));
  // Widening the form re-aligns the alTop panel to the new client width.
  form.SetBounds(0, 0, 500, 200);
  EXPECT_EQ(panel->Width(), form.ClientWidth()) << "aligned to the top";
}

}  // namespace plo

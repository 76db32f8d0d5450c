// The speed button on a shown form: groups of buttons that stay down, driven by QTest's
// mouse input on the offscreen platform; its SVG glyph at any device pixel ratio; and a
// form description of speed buttons read back.
#include "platform/Buttons.h"
#include "platform/Forms.h"
#include "platform/Streaming.h"
#include "support/ShownForm.h"
#include "support/TextForm.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace plo {

namespace {

// Builds on the shown-form fixture, whose Form serves as owner and parent of each button.
class ButtonsTest : public test::ShownFormTest {
protected:
  // Each button is 23 by 22 pixels at top 10; the tests use group index 0 for a button that
  // belongs to no group.
  TSpeedButton* MakeButton(const QString& name, int left, int groupIndex) {
    auto* b = new TSpeedButton(Form.get());
    b->SetName(name);
    b->SetParent(Form.get());
    b->SetBounds(left, 10, 23, 22);
    b->SetGroupIndex(groupIndex);
    return b;
  }
  // Clicks the centre of the button's own widget, so the press and release both fall inside it.
  static void Click(TSpeedButton* b) {
    QWidget* w = b->Handle();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
  }
  // Which of `buttons` are down, as "1" and "0", checked against what the widgets show.
  static QString DownPattern(std::initializer_list<TSpeedButton*> buttons) {
    QString pattern;
    for (TSpeedButton* b : buttons) {
      pattern += b->Down() ? QLatin1Char('1') : QLatin1Char('0');
      // A '!' follows any button whose widget disagrees with Down, so a mismatch such as "1!0"
      // fails the comparison and points at the button concerned.
      if (static_cast<QToolButton*>(b->Handle())->isChecked() != b->Down()) pattern += QLatin1Char('!');
    }
    return pattern;
  }

};

// An SVG of 16 by 16 units whose left 8.5 units are red: at 32 device pixels the red ends
// exactly at a pixel's edge, while a 16-pixel picture scaled up would blur that edge.
const char* const HalfRedSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<rect x="0" y="0" width="8.5" height="16" fill="#ff0000"/></svg>)";

QString WriteSvg(const QTemporaryDir& dir) {
  const QString path = dir.filePath(QStringLiteral("half.svg"));
  QFile file(path);
  // On failure it returns an empty path, which the test checks before using the file.
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(HalfRedSvg);
  return path;
}

}  // namespace

TEST_F(ButtonsTest, ButtonsOfOneGroupAreExclusiveAndOtherGroupsStayAsTheyAre) {
  TSpeedButton* a = MakeButton(QStringLiteral("A"), 10, 1);
  TSpeedButton* b = MakeButton(QStringLiteral("B"), 40, 1);
  TSpeedButton* c = MakeButton(QStringLiteral("C"), 70, 1);
  TSpeedButton* other = MakeButton(QStringLiteral("Other"), 100, 2);
  TSpeedButton* plain = MakeButton(QStringLiteral("Plain"), 130, 0);
  // Other is in group 2, so clicks in group 1 must never change it; it stays the last "1" in every
  // pattern.
  other->SetDown(true);
  int clicks = 0;
  // Other gets no handler, so clicks counts only a, b, c and plain.
  for (TSpeedButton* x : {a, b, c, plain}) x->OnClick = [&](TPersistent*) { ++clicks; };

  Click(a);
  EXPECT_EQ(DownPattern({a, b, c, other}), QStringLiteral("1001"));
  Click(b);
  EXPECT_EQ(DownPattern({a, b, c, other}), QStringLiteral("0101")) << "the group's other button went up";
  // The second click on b leaves it down but still fires OnClick, which makes the count three.
  Click(b);
  EXPECT_EQ(DownPattern({a, b, c, other}), QStringLiteral("0101")) << "without AllowAllUp the down one stays down";
  // Setting Down from code releases b but adds no click, since the count stays at three.
  c->SetDown(true);
  EXPECT_EQ(DownPattern({a, b, c, other}), QStringLiteral("0011")) << "from code too";
  EXPECT_EQ(clicks, 3);

  Click(plain);
  // Group 0 ignores Down, so the button stays up both after the click and after this call.
  plain->SetDown(true);
  EXPECT_EQ(DownPattern({plain}), QStringLiteral("0")) << "a button without a group springs back";
  EXPECT_EQ(clicks, 4);
}

TEST_F(ButtonsTest, AllowAllUpIsSharedByTheGroupAndLetsTheDownButtonGoUp) {
  TSpeedButton* a = MakeButton(QStringLiteral("A"), 10, 3);
  TSpeedButton* b = MakeButton(QStringLiteral("B"), 40, 3);
  TSpeedButton* other = MakeButton(QStringLiteral("Other"), 70, 4);
  // Set on a but read back on b; the button in group 4 keeps false.
  a->SetAllowAllUp(true);
  EXPECT_TRUE(b->AllowAllUp()) << "set on the whole group";
  EXPECT_FALSE(other->AllowAllUp());
  Click(b);
  // The first click puts b down and the second puts it up again, which AllowAllUp allows.
  Click(b);
  EXPECT_EQ(DownPattern({a, b}), QStringLiteral("00")) << "all up";
  Click(a);
  EXPECT_EQ(DownPattern({a, b}), QStringLiteral("10"));
}

TEST_F(ButtonsTest, SvgGlyphIsDrawnFromTheDrawingAtEveryPixelRatio) {
  QTemporaryDir dir;
  const QString path = WriteSvg(dir);
  ASSERT_FALSE(path.isEmpty());
  const QIcon icon = SvgIcon(path);
  ASSERT_FALSE(icon.isNull());
  for (qreal ratio : {1.0, 2.0, 3.0}) {
    const QImage image = icon.pixmap(QSize(16, 16), ratio).toImage();
    // The pixmap has 16 logical pixels, so it is 16, 32 and 48 device pixels wide for ratios 1, 2
    // and 3.
    const int side = int(16 * ratio);
    ASSERT_EQ(image.size(), QSize(side, side)) << ratio;
    // The edge at 8.5 units: whole pixels on each side of it are fully red or empty.
    const int edge = int(8.5 * ratio);
    const int y = side / 2;
    EXPECT_EQ(image.pixelColor(edge - 1, y), QColor(255, 0, 0)) << ratio;
    EXPECT_EQ(image.pixelColor(edge + 1, y).alpha(), 0) << ratio;
    if (ratio == 2.0) {
      // At ratio 2 the red ends exactly at device pixel 17, so pixel 16 must be fully red; a
      // 16-pixel image scaled up would blend it.
      EXPECT_EQ(image.pixelColor(16, y), QColor(255, 0, 0)) << "crisp: no blur at the edge";
    }
  }
  const QImage disabled = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
  // The pixel (2, 8) lies inside the red half, so in the disabled look it shows how red is
  // changed.
  const QColor grey = disabled.pixelColor(2, 8);
  EXPECT_EQ(grey.red(), grey.green());
  EXPECT_EQ(grey.green(), grey.blue());
  EXPECT_GT(grey.alpha(), 0);
  EXPECT_LT(grey.alpha(), 255) << "the disabled look is grey and faded";

  // Both a missing file and an empty path give a null icon rather than an error.
  EXPECT_TRUE(SvgIcon(dir.filePath(QStringLiteral("missing.svg"))).isNull());
  EXPECT_TRUE(SvgIcon(QString()).isNull());

  TSpeedButton* button = MakeButton(QStringLiteral("Save"), 10, 0);
  button->SetGlyphPath(path);
  auto* w = static_cast<QToolButton*>(button->Handle());
  EXPECT_FALSE(w->icon().isNull());
  // An empty path clears the widget's icon again.
  button->SetGlyphPath(QString());
  EXPECT_TRUE(w->icon().isNull());
}

TEST_F(ButtonsTest, FlatAndHintReachTheWidget) {
  TSpeedButton* button = MakeButton(QStringLiteral("Copy"), 10, 0);
  auto* w = static_cast<QToolButton*>(button->Handle());
  EXPECT_FALSE(w->autoRaise());
  button->SetFlat(true);
  EXPECT_TRUE(w->autoRaise());
  button->SetHint(QStringLiteral("Copy to the clipboard"));
  // The hint reaches the tooltip once ShowHint is set.
  button->SetShowHint(true);
  EXPECT_EQ(w->toolTip(), QStringLiteral("Copy to the clipboard"));
  EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << "a speed button never takes the focus";
}

TEST_F(ButtonsTest, AFormDescriptionOfSpeedButtonsReadsBack) {
  // A form of its own, separate from the fixture's Form, filled only from the text below.
  TForm form(nullptr);
  test::ReadText(form, R"(object Form1: TForm
  Left = 0
  Top = 0
  Width = 300
  Height = 100
  object ButtonLeft: TSpeedButton
    Left = 8
    Top = 8
    Width = 23
    Height = 22
    Hint = 'Left'
    AllowAllUp = True
    GroupIndex = 5
    Flat = True
    GlyphPath = ':/icons/left.svg'
  end
  object ButtonRight: TSpeedButton
    Left = 32
    Top = 8
    Width = 23
    Height = 22
    AllowAllUp = True
    GroupIndex = 5
    Down = True
    Caption = 'Right'
  end
end
)");
  // dynamic_cast gives null for a missing name or a wrong type, and the assertion that follows
  // stops the test in either case.
  auto* left = dynamic_cast<TSpeedButton*>(form.FindComponent(QStringLiteral("ButtonLeft")));
  auto* right = dynamic_cast<TSpeedButton*>(form.FindComponent(QStringLiteral("ButtonRight")));
  ASSERT_TRUE(left && right);
  EXPECT_EQ(left->Hint(), QStringLiteral("Left"));
  EXPECT_TRUE(left->Flat());
  EXPECT_EQ(left->GroupIndex(), 5);
  EXPECT_TRUE(left->AllowAllUp());
  // ButtonLeft has no Down line, so it keeps the default, up.
  EXPECT_FALSE(left->Down());
  EXPECT_EQ(left->GlyphPath(), QStringLiteral(":/icons/left.svg"));
  EXPECT_TRUE(right->Down());
  EXPECT_EQ(right->Caption(), QStringLiteral("Right"));
  // The form is shown first so that the button's widget can take the click.
  form.Show();
  QWidget* w = left->Handle();
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
  EXPECT_TRUE(left->Down());
  // Both buttons were read with GroupIndex 5, so clicking the left one releases the right one.
  EXPECT_FALSE(right->Down()) << "the group read back is exclusive";
}

}  // namespace plo

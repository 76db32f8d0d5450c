// The picture control that shows its picture through a filter chain: what it paints, when
// it filters again, and what its stored form keeps.
#include "Initialize.h"
#include "filters/ImageFiltered.h"
#include "filters/ImageFilters.h"
#include "platform/Forms.h"
#include "support/TextForm.h"
#include "FilterTestSupport.h"

#include <QApplication>
#include <QWidget>

namespace plo {
namespace {

using test::PixelsOf;
using test::SetPixels;
using test::TPixelRows;
using test::TRGB;

// Each test starts from a 200×150 form holding one TImageFiltered named Image1 at (10, 10), 40×30,
// with a blue background. Its picture is smaller than the control, so the background shows around
// it unless the picture is stretched. The fixture keeps only a raw pointer to the control and
// never deletes it itself.
class ImageFilteredTest : public ::testing::Test {
protected:
  void SetUp() override {
    PloEnsureInitialized();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 200, 150);
    Image = new TImageFiltered(Form.get());
    Image->SetName(QStringLiteral("Image1"));
    Image->SetParent(Form.get());
    Image->SetBounds(10, 10, 40, 30);
    Image->SetColor(clBlue);
    TBitmap b;
    // Four rows of six pixels: the picture is 6 wide and 4 high, and every pixel is (200, 10, 0).
    SetPixels(b, TPixelRows(4, std::vector<TRGB>(6, {200, 10, 0})));
    Image->Picture()->SetGraphic(&b);
  }
  std::unique_ptr<TForm> Form;
  TImageFiltered* Image = nullptr;
};

// Inverting (200, 10, 0) gives (255 - 200, 255 - 10, 255 - 0) = (55, 245, 255), which every inside
// point must show.
TEST_F(ImageFilteredTest, PaintsTheFilteredPictureAtItsPlace) {
  Image->Filters()->Add(TInvertFilter::StaticClass());
  const struct {
    const char* Name;
    bool Stretch, Center;
    QPoint Inside, Outside;
  } cases[] = {
      {"at the top left", false, false, {5, 3}, {6, 4}},
      {"centred: 6×4 in 40×30 starts at (17, 13)", false, true, {17, 13}, {16, 12}},
      {"stretched over the client area", true, false, {39, 29}, {-1, -1}},
  };
  // At the top left the picture covers x 0 to 5 and y 0 to 3, so (5, 3) is its last pixel and (6,
  // 4) is background. Centred, it starts at ((40 - 6) / 2, (30 - 4) / 2) = (17, 13). Stretched, it
  // fills all 40×30, leaving no background point to test.
  for (const auto& c : cases) {
    Image->SetStretch(c.Stretch);
    Image->SetCenter(c.Center);
    // grab() captures the control alone, so points are in its own coordinates, not the form's.
    const QImage shown = Image->Handle()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(c.Inside), QColor(55, 245, 255)) << c.Name << ": inverted";
    // A negative X marks the case with no background point.
    if (c.Outside.x() >= 0) {
      EXPECT_EQ(shown.pixelColor(c.Outside), QColor(Qt::blue)) << c.Name << ": the colour";
    }
  }
  // While designed, a dashed frame shows the control's bounds over the picture.
  Image->SetStateFlag(csDesigning, true);
  // The last case left Stretch on, so (20, 15) is still covered by the inverted picture while the
  // corner pixel belongs to the frame.
  const QImage designed = Image->Handle()->grab().toImage();
  EXPECT_EQ(designed.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(designed.pixelColor(20, 15), QColor(55, 245, 255)) << "the picture inside the frame";
}

// Brightness with SetPercent(false) adds the amount to each channel: 20 turns (200, 10, 0) into
// (220, 30, 20), and 40 turns it into (240, 50, 40). Each kind of change below must make the next
// Filtered() call produce a new result.
TEST_F(ImageFilteredTest, FiltersAgainOnlyAfterAChange) {
  auto* brightness = static_cast<TBrightnessFilter*>(Image->Filters()->Add(TBrightnessFilter::StaticClass()));
  brightness->SetPercent(false);
  brightness->SetAmount(20);
  // Filtered() hands out a pointer to its result; getting the same pointer back shows nothing was
  // recomputed.
  const TBitmap* first = Image->Filtered();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(PixelsOf(*first)[0][0], (TRGB{220, 30, 20}));
  EXPECT_EQ(Image->Filtered(), first) << "kept while nothing changes";

  brightness->SetAmount(40);  // a filter's setting
  EXPECT_EQ(PixelsOf(*Image->Filtered())[0][0], (TRGB{240, 50, 40}));

  TBitmap other;
  SetPixels(other, {{{0, 0, 0}}});
  Image->Picture()->SetGraphic(&other);  // the picture
  EXPECT_EQ(PixelsOf(*Image->Filtered()), (TPixelRows{{{40, 40, 40}}}));

  Image->Filters()->Add(TInvertFilter::StaticClass());  // the chain
  // The chain runs in the order the filters were added: brightened to 40, then inverted to 255 -
  // 40 = 215.
  EXPECT_EQ(PixelsOf(*Image->Filtered()), (TPixelRows{{{215, 215, 215}}}));

  TFilterItems none;
  Image->SetFilters(none);  // the chain replaced
  // With an empty chain Filtered() still returns a bitmap, holding the picture's own pixels.
  EXPECT_EQ(PixelsOf(*Image->Filtered()), (TPixelRows{{{0, 0, 0}}}));
  EXPECT_EQ(PixelsOf(*Image->Picture()->Bitmap()), (TPixelRows{{{0, 0, 0}}})) << "the picture is never filtered";
}

// Rotating the 6×4 picture by 90 makes it 4 wide and 6 high, and the control read back from text
// must reproduce that. The disabled sepia filter must come back disabled as the second item.
TEST_F(ImageFilteredTest, StoresItsChainAsFilterItems) {
  auto* rotate = static_cast<TRotateFilter*>(Image->Filters()->Add(TRotateFilter::StaticClass()));
  rotate->SetAngle(90);
  Image->Filters()->Add(TSepiaFilter::StaticClass())->SetEnabled(false);
  const QByteArray text = test::WriteText(*Image);
  EXPECT_TRUE(text.contains("FilterItems = <")) << text.constData();
  EXPECT_TRUE(text.contains("ItemClass = 'TRotateFilter'")) << text.constData();

  TForm other(nullptr);
  auto* back = new TImageFiltered(&other);
  // The reading control sits on a different form, so nothing it holds can come from Image.
  test::ReadText(*back, text);
  ASSERT_EQ(back->Filters()->Count(), 2);
  EXPECT_EQ(static_cast<TRotateFilter*>(back->Filters()->Item(0))->Angle(), 90);
  EXPECT_FALSE(back->Filters()->Item(1)->Enabled());
  ASSERT_NE(back->Filtered(), nullptr);
  EXPECT_EQ(back->Filtered()->Width(), 4) << "the stored picture, turned a quarter";
  EXPECT_EQ(back->Filtered()->Height(), 6);

  // Without a filter nothing is written for the chain.
  TFilterItems none;
  Image->SetFilters(none);
  EXPECT_FALSE(test::WriteText(*Image).contains("FilterItems"));
}

}  // namespace
}  // namespace plo

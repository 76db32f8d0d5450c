// The filter registry, chains and their stream form, working rectangles that reach outside
// the bitmap, and filters splitting their rows across threads.
#include "Initialize.h"
#include "canvas/Attributes.h"
#include "filters/ImageFilters.h"
#include "platform/Exceptions.h"
#include "platform/PlatformConsts.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"
#include "support/Errors.h"
#include "FilterTestSupport.h"

#include <QVariant>

namespace plo {
namespace {

using test::PixelsOf;
using test::SetPixels;
using test::TPixelRows;

// Checks that FilterClasses holds the 25 classes of the table in its order, that FindClass by name
// gives the same class object (so a stream can name any of them), and that a filter of each class
// added to a chain reports the paired description. Because the size is asserted after
// RegisterImageFilters runs a second time, a registration that appended again would fail here.
TEST(FilterRegistry, ListsEveryFilterOnceInGalleryOrderWithItsDescription) {
  PloEnsureInitialized();
  RegisterImageFilters();  // again: nothing is listed twice
  const std::pair<const char*, const char*> expected[] = {
      {"TInvertFilter", "Invert"},
      {"TGrayScaleFilter", "Gray scale"},
      {"TMosaicFilter", "Mosaic"},
      {"TFlipFilter", "Flip"},
      {"TReverseFilter", "Reverse"},
      {"TBrightnessFilter", "Brightness"},
      {"TContrastFilter", "Contrast"},
      {"TColorFilter", "Color"},
      {"TColorReplaceFilter", "Color Replacer"},
      {"THueLumSatFilter", "Hue,Lum,Sat"},
      {"TBlurFilter", "Blur"},
      {"TSharpenFilter", "Sharpen"},
      {"TGammaCorrectionFilter", "Gamma correction"},
      {"TEmbossFilter", "Emboss"},
      {"TSoftenFilter", "Antialias"},
      {"TCropFilter", "Crop"},
      {"TResizeFilter", "Resize"},
      {"TRotateFilter", "Rotate"},
      {"TMirrorFilter", "Mirror"},
      {"TTileFilter", "Tile"},
      {"TBevelFilter", "Bevel"},
      {"TEqualizeFilter", "Equalize"},
      {"TZoomFilter", "Zoom"},
      {"TSobelFilter", "Sobel"},
      {"TSepiaFilter", "Sepia"},
  };
  const std::vector<const TClassInfo*>& classes = FilterClasses();
  // Asserted rather than expected, so the loop never indexes past the end of either array when the
  // counts differ.
  ASSERT_EQ(classes.size(), std::size(expected));
  TFilterItems chain;
  for (size_t i = 0; i < classes.size(); ++i) {
    EXPECT_EQ(classes[i]->Name(), QLatin1String(expected[i].first)) << i;
    // Compares addresses, so FindClass must return the very class object the list holds.
    EXPECT_EQ(&FindClass(QLatin1String(expected[i].first)), classes[i]) << "registered for stream loading";
    EXPECT_EQ(chain.Add(*classes[i])->Description(), QString::fromUtf8(expected[i].second)) << expected[i].first;
  }
}

// Each default is read back through the published property as a QVariant, so enumerated settings
// are compared by their identifier text, such as "mdDown", and not by number.
TEST(FilterRegistry, InitialSettingsAreTheLibrarys) {
  PloEnsureInitialized();
  const struct {
    const char* Class;
    const char* Property;
    QVariant Value;
  } cases[] = {
      {"TMosaicFilter", "Amount", 8},          {"TMosaicFilter", "Percent", false},
      {"TBrightnessFilter", "Amount", 5},      {"TBrightnessFilter", "Percent", true},
      {"TGammaCorrectionFilter", "Amount", 70}, {"TBlurFilter", "Steps", 1},
      {"TRotateFilter", "AutoSize", true},     {"TTileFilter", "NumCols", 3},
      {"TBevelFilter", "Bright", 64},         {"TBevelFilter", "Size", 15},
      {"TZoomFilter", "Percent", 10.0},       {"TMirrorFilter", "Direction", QStringLiteral("mdDown")},
      {"TGrayScaleFilter", "Method", QStringLiteral("gmSimple")},
  };
  TFilterItems chain;
  for (const auto& c : cases) {
    TPloFilter* f = chain.Add(FindClass(QLatin1String(c.Class)));
    EXPECT_EQ(GetPropValue(*f, QLatin1String(c.Property)), c.Value) << c.Class << "." << c.Property;
  }
  // These three are checked through their getters instead of the table: AllowRegion is read
  // through the filter's getter, and the two colours are compared as TColor values.
  EXPECT_FALSE(static_cast<TMirrorFilter*>(chain.Add(TMirrorFilter::StaticClass()))->AllowRegion());
  EXPECT_EQ(static_cast<TRotateFilter*>(chain.Add(TRotateFilter::StaticClass()))->BackColor(), clWhite);
  EXPECT_EQ(static_cast<TColorReplaceFilter*>(chain.Add(TColorReplaceFilter::StaticClass()))->Color(), clWhite);
}

// Every published property of every filter of a chain, with the classes, as text.
QStringList Describe(TFilterItems& chain) {
  QStringList out;
  for (int i = 0; i < chain.Count(); ++i) {
    TPloFilter* f = chain.Item(i);
    out << f->ClassName();
    // Properties of object kind are left out; the region is listed by its four sides below, and
    // only when HasRegion is true, so a chain that gained or lost a region describes differently.
    for (const TPropInfo* p : f->ClassType().Properties())
      if (p->Kind != TPropKind::Object) out << p->Name + QLatin1Char('=') + GetPropValue(*f, p->Name).toString();
    if (f->HasRegion())
      out << QStringLiteral("Region=%1,%2,%3,%4")
                 .arg(f->Region()->Left())
                 .arg(f->Region()->Top())
                 .arg(f->Region()->Width())
                 .arg(f->Region()->Height());
  }
  return out;
}

// Gives every filter values away from its defaults, so a round trip that dropped or reset any one
// changes Describe's text. The fractions 30.5 and 33.25 would be lost by whole-number storage, the
// invert filter is disabled, and its region has a negative height.
void FillChain(TFilterItems& chain) {
  auto* rotate = static_cast<TRotateFilter*>(chain.Add(TRotateFilter::StaticClass()));
  rotate->SetAngle(30.5);
  rotate->SetAutoSize(false);
  rotate->SetBackColor(clNone);
  auto* mosaic = static_cast<TMosaicFilter*>(chain.Add(TMosaicFilter::StaticClass()));
  mosaic->SetAmount(4);
  mosaic->SetPercent(true);
  static_cast<TGrayScaleFilter*>(chain.Add(TGrayScaleFilter::StaticClass()))->SetMethod(gmEye2);
  auto* replace = static_cast<TColorReplaceFilter*>(chain.Add(TColorReplaceFilter::StaticClass()));
  replace->SetColor(RGB(1, 2, 3));
  replace->SetMethod(cmHLS);
  replace->SetFromValue(10);
  replace->SetToValue(20);
  auto* crop = static_cast<TCropFilter*>(chain.Add(TCropFilter::StaticClass()));
  crop->SetLeft(1);
  crop->SetTop(2);
  crop->SetWidth(3);
  crop->SetHeight(4);
  crop->SetSmooth(true);
  TPloFilter* invert = chain.Add(TInvertFilter::StaticClass());
  invert->SetEnabled(false);
  invert->Region()->SetLeft(5);
  invert->Region()->SetHeight(-2);
  static_cast<TZoomFilter*>(chain.Add(TZoomFilter::StaticClass()))->SetPercent(33.25);
  static_cast<TBlurFilter*>(chain.Add(TBlurFilter::StaticClass()))->SetSteps(4);
}

// Writes the picture's properties and a list end, reads them into a fresh picture, and compares
// both chains as text from Describe.
TEST(FilterChain, RoundTripsThroughTheStreamWithEveryClassAndSetting) {
  PloEnsureInitialized();
  TPloPicture picture;
  TBitmap b(4, 4);
  picture.SetGraphic(&b);
  FillChain(*picture.Filters());
  const QStringList written = Describe(*picture.Filters());
  TMemoryStream s;
  {
    TWriter w(s);
    w.WriteProperties(picture);
    w.WriteListEnd();
  }
  s.SetPosition(0);
  TPloPicture back;
  // If reading appended instead of replacing, Describe would start with an extra TSepiaFilter and
  // the texts would differ.
  back.Filters()->Add(TSepiaFilter::StaticClass());  // replaced by what is read
  TReader r(s);
  r.ReadProperties(back);
  EXPECT_EQ(Describe(*back.Filters()), written);
}

// Describe lists each class name, so a copy that changed any filter's class would show in the
// comparison.
TEST(FilterChain, CopiesKeepEachFiltersClass) {
  TFilterItems chain, copy;
  FillChain(chain);
  copy.Assign(chain);
  EXPECT_EQ(Describe(copy), Describe(chain));
}

// Writes a one-filter chain, renames its class in the bytes, and expects reading to fail with
// SClassNotFound naming the new class.
TEST(FilterChain, AnUnknownFilterClassFailsWithTheRegistrysError) {
  PloEnsureInitialized();
  TPloPicture picture;
  TBitmap b(2, 2);
  picture.SetGraphic(&b);
  picture.Filters()->Add(TInvertFilter::StaticClass());
  TMemoryStream s;
  {
    TWriter w(s);
    w.WriteProperties(picture);
    w.WriteListEnd();
  }
  // The class name is written as a string; make it one no registry holds.
  QByteArray bytes = s.Data();
  const int at = int(bytes.indexOf("TInvertFilter"));
  ASSERT_GE(at, 0);
  // Both names are 13 characters, so the byte count of the stream and anything written ahead of
  // the string still match.
  bytes.replace(at, 13, "TUnknowFilter");
  TMemoryStream in;
  in.WriteBuffer(bytes.constData(), bytes.size());
  in.SetPosition(0);
  TPloPicture back;
  back.Filters()->Add(TSepiaFilter::StaticClass());
  TReader r(in);
  EXPECT_EQ(test::ErrorOf<Exception>([&] { r.ReadProperties(back); }),
            PlatformConsts::SClassNotFound.arg(QLatin1String("TUnknowFilter")));
  // After the failed read the chain still holds the one sepia filter it had before.
  ASSERT_EQ(back.Filters()->Count(), 1) << "the chain as it was";
  EXPECT_NE(dynamic_cast<TSepiaFilter*>(back.Filters()->Item(0)), nullptr);
}

// The region's right and bottom sides are inclusive: Left −2 with Width 3 ends at column 1, so
// columns 0 and 1 are inverted, and the same for rows. A width or height of 0 runs to the bitmap's
// edge, and a side ending left of where it starts, as 3 with −2, covers nothing.
TEST(FilterRegion, WorksOnlyOnThePartInsideTheBitmap) {
  // Invert over a 4×3 bitmap with regions that reach outside it, or have no size.
  const struct {
    const char* Name;
    int Left, Top, Width, Height;
    std::vector<const char*> Inverted;  // 'x' where a pixel is inverted
  } cases[] = {
      {"far beyond every edge", -5, -5, 100, 100, {"xxxx", "xxxx", "xxxx"}},
      {"no width or height: from the corner to the edges", 2, 1, 0, 0, {"....", "..xx", "..xx"}},
      {"left of the bitmap", -10, 0, 3, 0, {"....", "....", "...."}},
      {"right of the bitmap", 9, 0, 2, 2, {"....", "....", "...."}},
      {"below the bitmap", 0, 7, 0, 0, {"....", "....", "...."}},
      {"negative width", 3, 0, -2, 0, {"....", "....", "...."}},
      {"straddling the top left", -2, -2, 3, 3, {"xx..", "xx..", "...."}},
  };
  for (const auto& c : cases) {
    TBitmap b;
    SetPixels(b, TPixelRows(3, std::vector<test::TRGB>(4, test::Grey(10))));
    TInvertFilter invert;
    invert.Region()->SetLeft(c.Left);
    invert.Region()->SetTop(c.Top);
    invert.Region()->SetWidth(c.Width);
    invert.Region()->SetHeight(c.Height);
    invert.Apply(b);
    TPixelRows expected(3, std::vector<test::TRGB>(4));
    for (size_t y = 0; y < 3; ++y)
      for (size_t x = 0; x < 4; ++x) expected[y][x] = test::Grey(c.Inverted[y][x] == 'x' ? 245 : 10);
    EXPECT_EQ(PixelsOf(b), expected) << c.Name;
  }
}

// Puts the region at columns 20 to 25 and rows −30 to −25, wholly outside an 8×6 bitmap, and
// expects every filter that takes a region to leave the bitmap as it was.
TEST(FilterRegion, EveryFilterLeavesABitmapItsRegionMisses) {
  PloEnsureInitialized();
  TBitmap original;
  test::SetRandomPixels(original, 8, 6, 21);
  for (const TClassInfo* cls : FilterClasses()) {
    TFilterItems chain;
    TPloFilter* f = chain.Add(*cls);
    // These work on the whole bitmap.
    if (!f->AllowRegion() || cls == &TResizeFilter::StaticClass() || cls == &TRotateFilter::StaticClass()) continue;
    f->PrepareForGallery();
    f->Region()->SetLeft(20);
    f->Region()->SetTop(-30);
    f->Region()->SetWidth(5);
    f->Region()->SetHeight(5);
    TBitmap b;
    b.Assign(original);
    f->Apply(b);
    EXPECT_EQ(PixelsOf(b), PixelsOf(original)) << cls->Name().toStdString();
  }
}

// Restores the process's filter thread count.
struct TThreadsGuard {
  // The count is read when the guard is built; the destructor sets it back even when an ASSERT
  // returns from the test early.
  int Saved = TPloFilter::Threads();
  ~TThreadsGuard() { TPloFilter::SetThreads(Saved); }
};

TEST(FilterParallel, EveryFilterGivesTheSameRowsOnOneThreadAndOnFour) {
  PloEnsureInitialized();
  TThreadsGuard guard;
  // 400 × 300 is above the pixels from which rows are split across threads.
  static_assert(400 * 300 >= TPloFilter::ParallelPixels);
  TBitmap original;
  // Channels short of 0 and 255, so that equalize has something to stretch.
  test::SetRandomPixels(original, 400, 300, 77, 20, 230);
  for (const TClassInfo* cls : FilterClasses()) {
    TFilterItems chain;
    TPloFilter* f = chain.Add(*cls);
    f->PrepareForGallery();
    if (auto* amount = dynamic_cast<TAmountFilter*>(f); amount && cls != &TMosaicFilter::StaticClass())
      amount->SetAmount(40);
    if (auto* hls = dynamic_cast<THueLumSatFilter*>(f)) hls->SetHue(30);
    if (auto* shift = dynamic_cast<TColorFilter*>(f)) shift->SetRed(20);
    if (auto* replace = dynamic_cast<TColorReplaceFilter*>(f)) replace->SetToValue(60);
    if (auto* crop = dynamic_cast<TCropFilter*>(f)) {
      crop->SetLeft(10);
      crop->SetTop(10);
      crop->SetWidth(200);
      crop->SetHeight(150);
      crop->SetSmooth(true);
    }
    if (auto* blur = dynamic_cast<TBlurFilter*>(f)) blur->SetSteps(2);
    // The extra check keeps a crop filter, if it also casts to a resize filter, at the rectangle
    // set above.
    if (auto* resize = dynamic_cast<TResizeFilter*>(f); resize && !dynamic_cast<TCropFilter*>(f)) {
      resize->SetWidth(333);
      resize->SetHeight(251);
    }
    TBitmap one, four;
    one.Assign(original);
    four.Assign(original);
    TPloFilter::SetThreads(1);
    f->Apply(one);
    TPloFilter::SetThreads(4);
    f->Apply(four);
    // Whole QImage values are compared here, which also takes in the image's format and alpha, not
    // only the RGB that PixelsOf reads.
    EXPECT_EQ(one.Image(), four.Image()) << cls->Name().toStdString();
    EXPECT_NE(PixelsOf(one), PixelsOf(original)) << cls->Name().toStdString() << " did something";
  }
}

}  // namespace
}  // namespace plo

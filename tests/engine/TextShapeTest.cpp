// The lines of a text shape's or a label's text.
#include "engine/TextShape.h"

#include <gtest/gtest.h>

namespace plo {
namespace {

// Each case pairs a text with the lines it should split into. CR, LF and the pair CR LF each end
// one line, but LF followed by CR counts as two line ends, so the "LF CR" case leaves an empty
// line between a and b.
TEST(TextShapeLines, BreaksAtEveryKindOfLineEnd) {
  struct Case {
    const char* Name;
    QString Text;
    QStringList Lines;
  };
  // A null text still gives one empty line rather than none. A line end at the very start or end
  // gives an empty first or last line.
  const Case cases[] = {
      {"empty", QString(), {QString()}},
      {"one line", QStringLiteral("1,234.5"), {QStringLiteral("1,234.5")}},
      {"CR", QStringLiteral("a\rb"), {QStringLiteral("a"), QStringLiteral("b")}},
      {"LF", QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
      {"CR LF", QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
      {"LF CR", QStringLiteral("a\n\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
      {"line end first and last", QStringLiteral("\na\r"), {QString(), QStringLiteral("a"), QString()}},
      {"mixed", QStringLiteral("x\r\ny\nz\rw"),
       {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w")}},
  };
  // The case name goes into the failure message. EXPECT_EQ does not stop the loop, so every case
  // is checked.
  for (const Case& c : cases) EXPECT_EQ(TextShapeLines(c.Text), c.Lines) << c.Name;
}

}  // namespace
}  // namespace plo

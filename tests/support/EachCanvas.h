#pragma once
// Drawing tests that must hold on both canvases, the plain one and the anti-aliased one,
// written once and run once per canvas class:
//
//   class ShadowOnEachCanvas : public test::EachCanvas {};
//   TEST_P(ShadowOnEachCanvas, Blends) { RenderOffscreen(size, CanvasClass(), draw); ... }
//   PLO_INSTANTIATE_FOR_EACH_CANVAS(ShadowOnEachCanvas);
//
// The runs are named after the class: "Canvases/ShadowOnEachCanvas.Blends/TPloCanvas3D".
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace plo::test {

// The plain canvas and the anti-aliased one, by registered class name.
inline constexpr const char* CanvasClasses[] = {"TPloCanvas3D", "TGDIPlusCanvas"};

class EachCanvas : public ::testing::TestWithParam<const char*> {
protected:
  // The class name of the canvas under test, as RenderOffscreen and CreateCanvasByName take it.
  QString CanvasClass() const { return QString::fromLatin1(GetParam()); }
};

inline std::string CanvasClassTestName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

}  // namespace plo::test

#define PLO_INSTANTIATE_FOR_EACH_CANVAS(fixture)                                                      \
  INSTANTIATE_TEST_SUITE_P(Canvases, fixture, ::testing::ValuesIn(::plo::test::CanvasClasses), \
                           ::plo::test::CanvasClassTestName)

#pragma once
// The message of the library error a call raises.
#include <QString>
#include <gtest/gtest.h>

namespace plo::test {

// Calls `f` and returns the message of the exception of type `E` it throws; a call that
// throws nothing records a test failure and gives an empty message.
template <class E, class F>
QString ErrorOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  ADD_FAILURE() << "no exception of the expected type";
  return {};
}

}  // namespace plo::test

#pragma once
// A component in the text form of the component stream, as stored descriptions and chart
// files hold it: tests write and read it to see what a stream keeps.
#include "platform/Streaming.h"
#include "platform/Streams.h"

#include <QByteArray>

namespace plo::test {

// The component written and turned into its text form.
inline QByteArray WriteText(TComponent& component) {
  TMemoryStream binary, text;
  WriteComponentToStream(&component, binary);
  binary.SetPosition(0);
  ObjectBinaryToText(binary, text);
  return text.Data();
}

// Reads the text form `text` into `component`, as a stored description is read.
inline void ReadText(TComponent& component, const QByteArray& text) {
  TMemoryStream in, binary;
  in.WriteBuffer(text.constData(), text.size());
  in.SetPosition(0);
  ObjectTextToBinary(in, binary);
  binary.SetPosition(0);
  ReadComponentFromStream(&component, binary);
}

}  // namespace plo::test

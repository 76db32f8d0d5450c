// Creates a component, streams it to the text form and reads it back.
#include <Plotwise.h>

#include <cstdio>

int main() {
  using namespace plo;
  TComponent component(nullptr);
  component.SetName(QStringLiteral("Consumer"));
  component.SetTag(42);
  TMemoryStream binary, text;
  WriteComponentToStream(&component, binary);
  binary.SetPosition(0);
  ObjectBinaryToText(binary, text);
  binary.SetPosition(0);
  TComponent copy(nullptr);
  ReadComponentFromStream(&copy, binary);
  std::printf("%s", text.Data().constData());
  return copy.Tag() == 42 && copy.Name() == QStringLiteral("Consumer") ? 0 : 1;
}

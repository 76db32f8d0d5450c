// Until the example window exists, this program is a demo of what the library has so far:
// a component tree written in the native component stream, shown in its text form, and
// text that the user edits compiled back into a binary stream and read again.
#include <Plotwise.h>

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

using namespace plo;

// The demo's components: a root that stores the components it owns.
class TDemoRoot : public TComponent {
  PLO_CLASS(TDemoRoot)
public:
  using TComponent::TComponent;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) proc(Components(i));
  }
};
PLO_PUBLISH(TDemoRoot, TComponent, table) {}

QString TextOf(TComponent& root) {
  TMemoryStream binary, text;
  WriteComponentToStream(&root, binary);
  binary.SetPosition(0);
  ObjectBinaryToText(binary, text);
  return QString::fromLatin1(text.Data());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  RegisterClass(TDemoRoot::StaticClass());

  TDemoRoot root(nullptr);
  root.SetName(QStringLiteral("Demo"));
  root.SetTag(2026);
  for (const char* name : {"Cars", "Lamps", "Tables"}) {
    auto* c = new TComponent(&root);
    c->SetName(QString::fromLatin1(name));
    c->SetTag(int(std::strlen(name)));
  }

  QWidget window;
  window.setWindowTitle(QStringLiteral("Plotwise - demo of the component stream (the example window comes later)"));
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral(
      "The component tree below is stored in the library's native component stream, shown in its text form.\n"
      "Edit the text and press \"Compile and read back\": the text is compiled to the binary form, read into a\n"
      "fresh tree and written out again, or the library's error message is shown.")));
  auto* panes = new QHBoxLayout;
  auto* editor = new QPlainTextEdit(TextOf(root));
  auto* result = new QPlainTextEdit;
  result->setReadOnly(true);
  const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  editor->setFont(mono);
  result->setFont(mono);
  panes->addWidget(editor);
  panes->addWidget(result);
  layout->addLayout(panes);
  auto* button = new QPushButton(QStringLiteral("Compile and read back"));
  layout->addWidget(button);
  QObject::connect(button, &QPushButton::clicked, [&] {
    try {
      const QByteArray text = editor->toPlainText().toUtf8();
      TMemoryStream input, binary;
      input.WriteBuffer(text.constData(), text.size());
      input.SetPosition(0);
      ObjectTextToBinary(input, binary);
      binary.SetPosition(0);
      TDemoRoot copy(nullptr);
      ReadComponentFromStream(&copy, binary);
      result->setPlainText(QStringLiteral("%1 bytes in the binary form:\n%2\n\nRead back and written again:\n%3")
                               .arg(binary.Size())
                               .arg(QString::fromLatin1(binary.Data().toHex(' ')))
                               .arg(TextOf(copy)));
    } catch (const Exception& e) {
      result->setPlainText(QStringLiteral("Error: ") + e.Message());
    }
  });
  window.resize(1000, 600);
  window.show();
  return app.exec();
}

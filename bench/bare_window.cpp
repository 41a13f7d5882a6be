// A Qt window that does nothing: the reference a window's ping round trips are compared with,
// probed the same way in the same run (the X server and the machine add delays of their own).
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel window(QStringLiteral("bare window"));
  window.setWindowTitle(QStringLiteral("bare window"));
  window.resize(320, 200);
  window.show();
  return QApplication::exec();
}

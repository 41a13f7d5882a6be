// Renders an application icon from its SVG source into a PNG of a given size, for the icon
// theme folders that `cmake --install` fills. Used at build time only.
//
// Usage: render-icons SOURCE.svg SIZE OUTPUT.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <string>

namespace {

bool ParseSize(const char* text, int& size) {
  try {
    size_t used = 0;
    size = std::stoi(text, &used);
    return used == std::string(text).size() && size > 0 && size <= 1024;
  } catch (...) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: render-icons SOURCE.svg SIZE OUTPUT.png\n");
    return 64;
  }
  int size = 0;
  if (!ParseSize(argv[2], size)) {
    std::fprintf(stderr, "render-icons: the size must be a number from 1 to 1024, got '%s'\n",
                 argv[2]);
    return 64;
  }
  // No window is shown: the offscreen platform needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "render-icons: cannot read the SVG image %s\n", argv[1]);
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "render-icons: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}

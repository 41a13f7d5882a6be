#include "skin/artwork.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <array>
#include <cmath>
#include <utility>

namespace skin {
namespace {

// The bitmaps of burnbox by resource number. The name is the source file's name without
// ".svg"; the size is the pixel size the artwork was drawn for.
constexpr std::array kBurnboxArtwork{
    ArtworkEntry{128, "icon", ":/artwork/burnbox/icon.svg", QSize(256, 256)},
    ArtworkEntry{131, "background", ":/artwork/burnbox/background.svg", QSize(721, 327)},
    ArtworkEntry{134, "logo", ":/artwork/burnbox/logo.svg", QSize(26, 21)},
    ArtworkEntry{135, "exit", ":/artwork/burnbox/exit.svg", QSize(133, 35)},
    ArtworkEntry{136, "exit-pressed", ":/artwork/burnbox/exit-pressed.svg", QSize(133, 35)},
};

// The bitmaps of tonebox. The mute images come in the grey of a sounding channel, the amber of
// a muted one and the red of a channel that cannot be used.
constexpr std::array kToneboxArtwork{
    ArtworkEntry{108, "background", ":/artwork/tonebox/background.svg", QSize(721, 441)},
    ArtworkEntry{128, "icon", ":/artwork/tonebox/icon.svg", QSize(256, 256)},
    ArtworkEntry{130, "end-mark-right", ":/artwork/tonebox/end-mark-right.svg", QSize(20, 14)},
    ArtworkEntry{131, "end-mark-left", ":/artwork/tonebox/end-mark-left.svg", QSize(9, 14)},
    ArtworkEntry{132, "emblem", ":/artwork/tonebox/emblem.svg", QSize(26, 21)},
    ArtworkEntry{133, "input-sounding", ":/artwork/tonebox/input-sounding.svg", QSize(25, 24)},
    ArtworkEntry{134, "input-muted", ":/artwork/tonebox/input-muted.svg", QSize(25, 24)},
    ArtworkEntry{135, "earphone-sounding", ":/artwork/tonebox/earphone-sounding.svg",
                 QSize(25, 24)},
    ArtworkEntry{136, "earphone-muted", ":/artwork/tonebox/earphone-muted.svg", QSize(25, 24)},
    ArtworkEntry{137, "microphone-sounding", ":/artwork/tonebox/microphone-sounding.svg",
                 QSize(25, 24)},
    ArtworkEntry{138, "microphone-muted", ":/artwork/tonebox/microphone-muted.svg", QSize(25, 24)},
    ArtworkEntry{156, "earphone-disabled", ":/artwork/tonebox/earphone-disabled.svg",
                 QSize(25, 24)},
    ArtworkEntry{157, "microphone-disabled", ":/artwork/tonebox/microphone-disabled.svg",
                 QSize(25, 24)},
    ArtworkEntry{158, "input-disabled", ":/artwork/tonebox/input-disabled.svg", QSize(25, 24)},
};

// The resource number of the application icon in both programs.
constexpr int kIconNumber = 128;

// The pixel sizes an application icon is prepared at, for menus, task bars and launchers.
constexpr std::array kIconPixelSizes{16, 22, 24, 32, 48, 64, 128, 256};

// The device pixels that `logical_size` covers at `device_pixel_ratio`; an empty size when
// either is unusable.
QSize DevicePixelSize(QSize logical_size, qreal device_pixel_ratio) {
  if (logical_size.isEmpty() || !std::isfinite(device_pixel_ratio) || device_pixel_ratio <= 0) {
    return {};
  }
  return QSize(qRound(logical_size.width() * device_pixel_ratio),
               qRound(logical_size.height() * device_pixel_ratio));
}

QIcon IconFrom(const ArtworkCatalog& catalog) {
  QIcon icon;
  const std::optional<ArtworkEntry> entry = catalog.Find(kIconNumber);
  if (!entry) return icon;
  for (const int pixels : kIconPixelSizes) {
    const QPixmap pixmap = ArtworkCatalog::Render(*entry, QSize(pixels, pixels), 1.0);
    if (!pixmap.isNull()) icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

std::optional<ArtworkEntry> ArtworkCatalog::Find(int number) const {
  for (const ArtworkEntry& entry : entries_) {
    if (entry.number == number) return entry;
  }
  return std::nullopt;
}

std::optional<ArtworkEntry> ArtworkCatalog::Find(const QString& name) const {
  for (const ArtworkEntry& entry : entries_) {
    if (entry.name != nullptr && name == QLatin1String(entry.name)) return entry;
  }
  return std::nullopt;
}

QPixmap ArtworkCatalog::Render(const ArtworkEntry& entry, QSize logical_size,
                               qreal device_pixel_ratio) {
  const QSize pixels = DevicePixelSize(logical_size, device_pixel_ratio);
  if (pixels.isEmpty() || entry.svg_path == nullptr) return {};
  // Checked first, so that a missing source gives a null pixmap without the renderer's warning.
  const QString path = QString::fromUtf8(entry.svg_path);
  if (!QFile::exists(path)) return {};
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return {};
  // Stretched over the whole area, as a bitmap is stretched over its control.
  renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);

  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};  // too large to allocate
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
  }
  QPixmap pixmap = QPixmap::fromImage(std::move(image));
  pixmap.setDevicePixelRatio(device_pixel_ratio);
  return pixmap;
}

ArtworkCatalog BurnboxArtwork() {
  return ArtworkCatalog(kBurnboxArtwork);
}

ArtworkCatalog ToneboxArtwork() {
  return ArtworkCatalog(kToneboxArtwork);
}

QIcon BurnboxIcon() {
  return IconFrom(BurnboxArtwork());
}

QIcon ToneboxIcon() {
  return IconFrom(ToneboxArtwork());
}

}  // namespace skin

#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <optional>
#include <span>

namespace skin {

// One bitmap of a program's artwork: its resource number, its name, the SVG source in the Qt
// resources and the size in pixels it was designed for.
struct ArtworkEntry {
  int number;
  const char* name;
  const char* svg_path;  // for example ":/artwork/burnbox/background.svg"
  QSize size;
};

// The artwork of one program, looked up by resource number or name and rendered from its SVG
// source at any pixel size, so that it stays sharp on high-DPI screens.
class ArtworkCatalog {
 public:
  constexpr explicit ArtworkCatalog(std::span<const ArtworkEntry> entries) : entries_(entries) {}

  std::optional<ArtworkEntry> Find(int number) const;
  std::optional<ArtworkEntry> Find(const QString& name) const;

  // Every entry, in resource-number order.
  std::span<const ArtworkEntry> entries() const { return entries_; }

  // The bitmap rendered to `logical_size` times `device_pixel_ratio` (the pixmap carries that
  // ratio). A null pixmap when the entry or its source is missing.
  static QPixmap Render(const ArtworkEntry& entry, QSize logical_size, qreal device_pixel_ratio);

 private:
  std::span<const ArtworkEntry> entries_;
};

// The artwork of burnbox (background 131, logo 134, Exit images 135 and 136, icon 128) and of
// tonebox (background 108, end marks 130 and 131, emblem 132, mute images 133 to 138 and 156 to
// 158, icon 128).
// The catalogues view constant tables; they are cheap to copy.
ArtworkCatalog BurnboxArtwork();
ArtworkCatalog ToneboxArtwork();

// The application icons of the two programs, made from their SVG sources.
QIcon BurnboxIcon();
QIcon ToneboxIcon();

}  // namespace skin

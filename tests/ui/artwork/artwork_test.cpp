// The artwork of both programs: every bitmap renders from its SVG source at its designed size
// and at twice that, the catalogues find what the windows ask for, and missing or broken
// sources give null pixmaps. The renderings are written as PNG files to be looked at.
#include "skin/artwork.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using skin::ArtworkCatalog;
using skin::ArtworkEntry;

// Pairs a catalogue with the name that labels it in traces and PNG file names.
struct Program {
  const char* name;
  ArtworkCatalog catalog;
};

// Tests that loop over this list take in a program added here. kExpected and CatalogOf() name the
// programs on their own and have to be extended separately.
std::vector<Program> Programs() {
  return {{"burnbox", skin::BurnboxArtwork()}, {"tonebox", skin::ToneboxArtwork()}};
}

// The folder for the PNG files, or an empty string when the test runs without one.
QString ScreenshotFolder() {
  // The variable names a root folder, and the PNG files go into its "artwork" subfolder. mkpath()
  // also creates missing parents and succeeds when the folder is already there. If it fails, the
  // result is the same empty string as for an unset variable.
  const QString root = qEnvironmentVariable("CAPTOOLS_SCREENSHOT_DIR");
  if (root.isEmpty()) return {};
  const QString folder = root + QStringLiteral("/artwork");
  return QDir().mkpath(folder) ? folder : QString();
}

// Without a folder this returns quietly, so a run that wants no pictures still passes. A failed
// write is a non-fatal failure, and the caller's remaining checks go on. The file name must end in
// a suffix such as ".png", because save() picks the format from it.
void SaveScreenshot(const QPixmap& pixmap, const QString& file_name) {
  const QString folder = ScreenshotFolder();
  if (folder.isEmpty()) return;
  EXPECT_TRUE(pixmap.save(folder + '/' + file_name)) << file_name.toStdString();
}

// Gives labels such as "burnbox-131-background". The number keeps apart equal names and the
// program keeps apart equal numbers.
QString Describe(const Program& program, const ArtworkEntry& entry) {
  return QStringLiteral("%1-%2-%3").arg(program.name).arg(entry.number).arg(entry.name);
}

// Stops at the first pixel whose alpha is below 255. An image without pixels counts as opaque, so
// the caller has to rule out a null pixmap first.
bool FullyOpaque(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 255) return false;
    }
  }
  return true;
}

// Counts distinct ARGB values, alpha included. A blank rendering, whether transparent or filled
// with one colour, gives 1, which is why the caller asks for more than 1.
int DistinctColours(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  }
  return static_cast<int>(colours.size());
}

// Every bitmap at dpr 1 and 2: the right pixel count and ratio, something drawn, and (all but
// the application icons, which are shaped) no transparent pixel, since the windows draw the
// bitmaps over their controls without transparency.
TEST(Artwork, EveryEntryRendersAtItsDesignedSizeAtOneAndTwoTimes) {
  for (const Program& program : Programs()) {
    // With an empty catalogue the loop below would check nothing and the test would pass.
    ASSERT_FALSE(program.catalog.entries().empty());
    for (const ArtworkEntry& entry : program.catalog.entries()) {
      const QString label = Describe(program, entry);
      SCOPED_TRACE(label.toStdString());
      for (const int ratio : {1, 2}) {
        const QPixmap pixmap = ArtworkCatalog::Render(entry, entry.size, ratio);
        ASSERT_FALSE(pixmap.isNull());
        // For the 26x21 logo at ratio 2 this means 52x42 pixels, while the device-independent size
        // below stays 26x21.
        EXPECT_EQ(pixmap.size(), entry.size * ratio);
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(entry.size));
        const QImage image = pixmap.toImage();
        EXPECT_GT(DistinctColours(image), 1);
        // 128 is the application icon's number in both catalogues, so one exemption serves both
        // programs.
        if (entry.number != 128) {
          EXPECT_TRUE(FullyOpaque(image));
        }
        SaveScreenshot(pixmap, label + QStringLiteral("@%1x.png").arg(ratio));
      }
    }
  }
}

// The SVG sources are drawn in pixels of the designed size, so that their lines fall on whole
// pixels at 1x and 2x.
TEST(Artwork, EverySourceIsDrawnAtItsDesignedSize) {
  for (const Program& program : Programs()) {
    for (const ArtworkEntry& entry : program.catalog.entries()) {
      SCOPED_TRACE(Describe(program, entry).toStdString());
      QSvgRenderer renderer(QString::fromUtf8(entry.svg_path));
      // A source that failed to load has no view box worth comparing, so the test ends here.
      ASSERT_TRUE(renderer.isValid());
      // The origin is checked along with the size: a view box that starts elsewhere would shift
      // the drawing even if its width and height were right.
      EXPECT_EQ(renderer.viewBox(), QRect(QPoint(0, 0), entry.size));
    }
  }
}

// One strict comparison proves both order and uniqueness of the numbers, since a repeated number
// is not greater than the one before. The set of names is new for each program, because both may
// use the same name, as they do with "background".
TEST(Artwork, NumbersAndNamesAreUniqueAndInOrder) {
  for (const Program& program : Programs()) {
    SCOPED_TRACE(program.name);
    std::set<std::string> names;
    int previous = std::numeric_limits<int>::min();
    for (const ArtworkEntry& entry : program.catalog.entries()) {
      EXPECT_GT(entry.number, previous) << entry.name;
      previous = entry.number;
      EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    }
  }
}

// One hand-written row of what a catalogue must hold. It repeats the catalogue's data on purpose,
// so that a changed number, name or size there shows up as a mismatch.
struct Expected {
  const char* program;
  int number;
  const char* name;
  QSize size;
};

// What the two windows load, by number and by name.
const Expected kExpected[] = {
    {"burnbox", 128, "icon", {256, 256}},
    {"burnbox", 131, "background", {721, 327}},
    {"burnbox", 134, "logo", {26, 21}},
    {"burnbox", 135, "exit", {133, 35}},
    {"burnbox", 136, "exit-pressed", {133, 35}},
    {"tonebox", 108, "background", {721, 441}},
    {"tonebox", 128, "icon", {256, 256}},
    {"tonebox", 130, "end-mark-right", {20, 14}},
    {"tonebox", 131, "end-mark-left", {9, 14}},
    {"tonebox", 132, "emblem", {26, 21}},
    {"tonebox", 133, "input-sounding", {25, 24}},
    {"tonebox", 134, "input-muted", {25, 24}},
    {"tonebox", 135, "earphone-sounding", {25, 24}},
    {"tonebox", 136, "earphone-muted", {25, 24}},
    {"tonebox", 137, "microphone-sounding", {25, 24}},
    {"tonebox", 138, "microphone-muted", {25, 24}},
    {"tonebox", 156, "earphone-disabled", {25, 24}},
    {"tonebox", 157, "microphone-disabled", {25, 24}},
    {"tonebox", 158, "input-disabled", {25, 24}},
};

// Any name other than "burnbox" gives the tonebox catalogue, so a misspelt program in kExpected
// would be looked up there.
ArtworkCatalog CatalogOf(const std::string& program) {
  return program == "burnbox" ? skin::BurnboxArtwork() : skin::ToneboxArtwork();
}

// Checks the table against the catalogues in both directions. Each row must be found by number and
// by name, with both lookups leading to the same entry, and the counts at the end show that no
// catalogue holds an entry the table lacks.
TEST(Artwork, FindsEachBitmapByNumberAndByName) {
  size_t burnbox_rows = 0;
  for (const Expected& row : kExpected) {
    SCOPED_TRACE(std::string(row.program) + " " + row.name);
    const ArtworkCatalog catalog = CatalogOf(row.program);
    const std::optional<ArtworkEntry> by_number = catalog.Find(row.number);
    ASSERT_TRUE(by_number.has_value());
    EXPECT_STREQ(by_number->name, row.name);
    EXPECT_EQ(by_number->size, row.size);
    const std::optional<ArtworkEntry> by_name = catalog.Find(QString::fromLatin1(row.name));
    ASSERT_TRUE(by_name.has_value());
    EXPECT_EQ(by_name->number, row.number);
    if (std::string(row.program) == "burnbox") ++burnbox_rows;
  }
  // The table has 19 rows, 5 of them for burnbox, which leaves 14 for tonebox. A new bitmap
  // therefore needs a row in kExpected as well.
  EXPECT_EQ(skin::BurnboxArtwork().entries().size(), burnbox_rows);
  EXPECT_EQ(skin::ToneboxArtwork().entries().size(), std::size(kExpected) - burnbox_rows);
}

// Each program has its own resource numbers: 131 is the updater's background but the mixer's
// small speaker mark.
TEST(Artwork, EachProgramHasItsOwnNumbers) {
  const ArtworkCatalog burnbox = skin::BurnboxArtwork();
  const ArtworkCatalog tonebox = skin::ToneboxArtwork();
  ASSERT_TRUE(burnbox.Find(131).has_value());
  ASSERT_TRUE(tonebox.Find(131).has_value());
  EXPECT_EQ(burnbox.Find(131)->size, QSize(721, 327));
  EXPECT_EQ(tonebox.Find(131)->size, QSize(9, 14));
  // Renders the entry as well as looking it up, so the number is followed through to a pixmap of
  // tonebox's own size.
  EXPECT_EQ(ArtworkCatalog::Render(*tonebox.Find(131), {9, 14}, 1).size(), QSize(9, 14));
  // These exist only in the other program. "emblem" and "logo" have the same size, 26x21, but each
  // is known only under its own program's name.
  EXPECT_FALSE(burnbox.Find(108).has_value());
  EXPECT_FALSE(burnbox.Find(QStringLiteral("emblem")).has_value());
  EXPECT_FALSE(tonebox.Find(QStringLiteral("logo")).has_value());
}

TEST(Artwork, UnknownNumbersAndNamesAreNotFound) {
  for (const Program& program : Programs()) {
    SCOPED_TRACE(program.name);
    EXPECT_FALSE(program.catalog.Find(0).has_value());
    EXPECT_FALSE(program.catalog.Find(-1).has_value());
    EXPECT_FALSE(program.catalog.Find(999).has_value());
    EXPECT_FALSE(program.catalog.Find(QString()).has_value());
    // A name matches only in its exact case and as a whole: both catalogues have "background", but
    // neither this spelling nor the one with a file suffix finds it.
    EXPECT_FALSE(program.catalog.Find(QStringLiteral("Background")).has_value());
    EXPECT_FALSE(program.catalog.Find(QStringLiteral("background.svg")).has_value());
  }
}

// The mute images: the one-pixel frame has the icon's colour (grey for a sounding channel,
// amber for a muted one, red for one that cannot be used) round a near-black square.
TEST(Artwork, MuteImagesHaveTheirChannelStateColours) {
  const QColor grey(160, 160, 160);
  const QColor amber(255, 192, 46);
  const QColor red(220, 40, 40);
  // Sounding and muted alternate from 133 to 138 for input, earphone and microphone; the three
  // disabled images stand apart at 156 to 158.
  const struct {
    int number;
    QColor colour;
  } cases[] = {{133, grey},  {134, amber}, {135, grey}, {136, amber}, {137, grey},
               {138, amber}, {156, red},   {157, red},  {158, red}};
  const ArtworkCatalog tonebox = skin::ToneboxArtwork();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.number);
    const std::optional<ArtworkEntry> entry = tonebox.Find(row.number);
    ASSERT_TRUE(entry.has_value());
    for (const int ratio : {1, 2}) {
      const QImage image = ArtworkCatalog::Render(*entry, entry->size, ratio).toImage();
      ASSERT_EQ(image.size(), QSize(25, 24) * ratio);
      // Two opposite corners touch all four sides of the frame. The colours must match exactly, so
      // a frame edge blended with its surroundings by antialiasing would fail.
      for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)}) {
        EXPECT_EQ(image.pixelColor(corner), row.colour);
      }
      // The frame is as many pixels thick as the ratio, so this point lies one pixel beyond the
      // first one inside it: (2, 2) at ratio 1 and (3, 3) at ratio 2.
      const QColor inside = image.pixelColor(ratio + 1, ratio + 1);
      // The sum of the three channels is a brightness measure here; the grey frame would give 480.
      EXPECT_LT(inside.red() + inside.green() + inside.blue(), 30);
    }
  }
}

// A muted channel's button differs from a sounding one's in its shape, not in its colour
// alone: the sounding icon is not crossed out.
TEST(Artwork, MutedAndSoundingIconsDifferInShape) {
  const ArtworkCatalog tonebox = skin::ToneboxArtwork();
  // Reduces an icon to a mask of bright pixels, which drops its colour: grey sums to 480 and amber
  // to 493, both above 150, while the near-black ground stays below 30.
  const auto lit = [&tonebox](int number) {
    const ArtworkEntry entry = *tonebox.Find(number);
    const QImage image = ArtworkCatalog::Render(entry, entry.size, 1).toImage();
    std::vector<bool> drawn;
    // Leaves out two pixels on each side, and with them the frame that both states share. Of 25x24
    // pixels, 21x20 remain, so a mask has 420 values.
    for (int y = 2; y < image.height() - 2; ++y) {
      for (int x = 2; x < image.width() - 2; ++x) {
        const QColor c = image.pixelColor(x, y);
        drawn.push_back(c.red() + c.green() + c.blue() > 150);
      }
    }
    return drawn;
  };
  for (const auto& [sounding, muted] : {std::pair{133, 134}, {135, 136}, {137, 138}}) {
    SCOPED_TRACE(sounding);
    const std::vector<bool> a = lit(sounding);
    const std::vector<bool> b = lit(muted);
    int differing = 0;
    // Indexing both masks by the length of the first relies on the two icons having the same size.
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i] ? 1 : 0;
    EXPECT_GE(differing, 12) << "the icons differ only in colour";
  }
}

// A bitmap is rendered at any size the control has; a fractional ratio rounds the pixel count.
TEST(Artwork, RendersAtOtherSizesAndFractionalRatios) {
  const ArtworkEntry background = *skin::BurnboxArtwork().Find(131);
  // The proportions differ from the designed 721x327, and the result must still fill the requested
  // size: 630 and 246 times 1.5 are 945 and 369.
  const QPixmap scaled = ArtworkCatalog::Render(background, {630, 246}, 1.5);
  ASSERT_FALSE(scaled.isNull());
  EXPECT_EQ(scaled.size(), QSize(945, 369));
  EXPECT_EQ(scaled.devicePixelRatio(), 1.5);
  const QPixmap designed = ArtworkCatalog::Render(background, background.size, 1.25);
  // The two sides together pin down the rounding: cutting off the fraction would give a height of
  // 408, and rounding up a width of 902.
  EXPECT_EQ(designed.size(), QSize(901, 409));  // 901.25 and 408.75, rounded
}

TEST(Artwork, MissingOrBrokenSourcesAndUnusableSizesGiveNullPixmaps) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString broken_path = folder.filePath(QStringLiteral("broken.svg"));
  QFile broken(broken_path);
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // The text breaks off inside an attribute, so the file exists and can be read but is not
  // well-formed XML.
  broken.write("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=");
  // Closing flushes the text to disk before Render() opens the file by its path.
  broken.close();
  // The entry below keeps only a pointer to the path, so these bytes need a variable that outlives
  // it; a temporary would leave the pointer dangling.
  const QByteArray broken_path_bytes = broken_path.toUtf8();

  const ArtworkEntry missing{999, "missing", ":/artwork/burnbox/missing.svg", {10, 10}};
  const ArtworkEntry no_path{998, "no-path", nullptr, {10, 10}};
  const ArtworkEntry unreadable{997, "broken", broken_path_bytes.constData(), {10, 10}};
  EXPECT_TRUE(ArtworkCatalog::Render(missing, missing.size, 1).isNull());
  EXPECT_TRUE(ArtworkCatalog::Render(no_path, no_path.size, 1).isNull());
  EXPECT_TRUE(ArtworkCatalog::Render(unreadable, unreadable.size, 1).isNull());

  // This source renders at its designed size in an earlier test, so a null pixmap below can only
  // come from the size or the ratio.
  const ArtworkEntry logo = *skin::BurnboxArtwork().Find(134);
  EXPECT_TRUE(ArtworkCatalog::Render(logo, {0, 21}, 1).isNull());
  EXPECT_TRUE(ArtworkCatalog::Render(logo, {26, -1}, 1).isNull());
  // A default QSize is -1 by -1, which makes both sides invalid at once.
  EXPECT_TRUE(ArtworkCatalog::Render(logo, QSize(), 1).isNull());
  EXPECT_TRUE(ArtworkCatalog::Render(logo, logo.size, 0).isNull());
  EXPECT_TRUE(ArtworkCatalog::Render(logo, logo.size, -2).isNull());
  // NaN compares false with everything, so a plain "not above zero" test would let it through;
  // infinity is above zero and needs a check of its own.
  EXPECT_TRUE(ArtworkCatalog::Render(logo, logo.size, std::nan("")).isNull());
  EXPECT_TRUE(
      ArtworkCatalog::Render(logo, logo.size, std::numeric_limits<double>::infinity()).isNull());
}

TEST(Artwork, ApplicationIconsOfferSmallAndLargeSizes) {
  const struct {
    const char* name;
    QIcon icon;
  } icons[] = {{"burnbox", skin::BurnboxIcon()}, {"tonebox", skin::ToneboxIcon()}};
  for (const auto& [name, icon] : icons) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(256, 256)));
    for (const int pixels : {16, 32, 48}) {
      // The ratio is passed explicitly so that the pixel size does not depend on the screen. QIcon
      // may return a smaller pixmap than asked for, so the size check below shows that the icon
      // really fills 16, 32 and 48 pixels.
      const QPixmap pixmap = icon.pixmap(QSize(pixels, pixels), 1.0);
      ASSERT_FALSE(pixmap.isNull());
      EXPECT_EQ(pixmap.size(), QSize(pixels, pixels));
      SaveScreenshot(pixmap, QStringLiteral("%1-icon-%2px.png").arg(name).arg(pixels));
    }
  }
}

}  // namespace

// The tests need their own main() because QPixmap requires a running GUI application. The object
// lives until RUN_ALL_TESTS() returns, and Qt takes its own arguments out of argv before
// GoogleTest reads the rest.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

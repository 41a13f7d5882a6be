/*
 * Checks the German catalogue message by message and the pseudo-translation on a few fixed texts.
 * Both tests pass source and result through Placeholders and compare the lists. The catalogue test
 * stops at once if nothing could be read, since its loop would otherwise pass without checking
 * anything; inside the loop a failure does not stop it, so one run names every faulty message.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "catalogue.h"

namespace translations_test {
namespace {

// The catalogue to check: the one lupdate last brought up to date with the code when the test
// names one, else the German file of the source tree.
QString CataloguePath() {
  const QByteArray given = qgetenv("CAPTOOLS_CATALOGUE");
  return given.isEmpty() ? GermanCatalogue() : QString::fromLocal8Bit(given);
}

QStringList Placeholders(const QString& text) {
  static const QRegularExpression kPlaceholder(QStringLiteral("%[1-9]"));
  QStringList found;
  for (const QRegularExpressionMatch& match : kPlaceholder.globalMatch(text)) {
    found.push_back(match.captured());
  }
  // Sorting lets a translation reorder its placeholders: "%2 of %1" and "%1 of %2" both give %1,
  // %2. Repeats are kept, so a placeholder used twice must appear twice.
  found.sort();
  return found;
}

TEST(GermanTranslation, EveryTextIsTranslatedAndKeepsItsPlaceholdersMnemonicsAndLines) {
  QString error;
  const std::vector<Message> catalogue = ReadCatalogue(CataloguePath(), error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  ASSERT_FALSE(catalogue.empty());
  for (const Message& message : catalogue) {
    const std::string where =
        (message.context + QStringLiteral(": ") + message.source).toStdString();
    EXPECT_TRUE(message.finished) << "not translated: " << where;
    EXPECT_FALSE(message.translation.isEmpty()) << where;
    EXPECT_EQ(Placeholders(message.translation), Placeholders(message.source)) << where;
    EXPECT_EQ(message.translation.count(QLatin1Char('&')), message.source.count(QLatin1Char('&')))
        << where;
    EXPECT_EQ(message.translation.count(QLatin1Char('\n')), message.source.count(QLatin1Char('\n')))
        << where;
  }
}

TEST(PseudoTranslation, LengthensByFortyPercentAndKeepsPlaceholders) {
  const struct {
    const char* english;
    // The source length plus 40% rounded up: "Update" has 6 characters and gains ceil(2.4) = 3,
    // which makes 9.
    int at_least;
  } cases[] = {{"Update", 9}, {"Status: %1", 14}, {"Cu&t", 6}, {"%1: %2", 9}};
  for (const auto& c : cases) {
    const QString pseudo = PseudoText(QString::fromUtf8(c.english));
    EXPECT_GE(pseudo.size(), c.at_least) << c.english;
    EXPECT_EQ(Placeholders(pseudo), Placeholders(QString::fromUtf8(c.english))) << c.english;
    EXPECT_EQ(pseudo.count(QLatin1Char('&')), QString::fromUtf8(c.english).count(QLatin1Char('&')));
    EXPECT_NE(pseudo, QString::fromUtf8(c.english));
  }
}

}  // namespace
}  // namespace translations_test

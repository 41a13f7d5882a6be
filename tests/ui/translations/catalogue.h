#pragma once

#include <QString>
#include <QTranslator>
#include <map>
#include <utility>
#include <vector>

namespace translations_test {

// One text of a translation file: its context, its English and its translation.
struct Message {
  QString context;
  QString source;
  QString translation;
  bool finished = false;  // not marked unfinished, obsolete or vanished
};

// The messages of the translation file at `path`; empty with `error` set when it cannot be read.
std::vector<Message> ReadCatalogue(const QString& path, QString& error);

// The German translation file in the source tree.
QString GermanCatalogue();

// `english` lengthened by 40% (rounded up) and with its letters accented, for the check that
// the windows leave room for translations: placeholders (%1), mnemonics (&) and line breaks
// stay where they are.
QString PseudoText(const QString& english);

// A translator that turns every text of the catalogue into its pseudo-translation, as a
// translation would, and leaves every other text alone.
class PseudoTranslator final : public QTranslator {
 public:
  explicit PseudoTranslator(const std::vector<Message>& catalogue);

  bool isEmpty() const override { return texts_.empty(); }
  QString translate(const char* context, const char* source, const char* disambiguation,
                    int n) const override;

 private:
  std::map<std::pair<QString, QString>, QString> texts_;
};

}  // namespace translations_test

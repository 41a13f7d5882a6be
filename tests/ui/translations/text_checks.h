#pragma once

#include <QSet>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "catalogue.h"

class QWidget;

namespace translations_test {

// Installs the pseudo-translation of the German catalogue's texts for its lifetime.
class PseudoTranslation {
 public:
  PseudoTranslation();
  ~PseudoTranslation();
  PseudoTranslation(const PseudoTranslation&) = delete;
  PseudoTranslation& operator=(const PseudoTranslation&) = delete;

  // The English texts of the catalogue (none of which should show while it is installed).
  const QSet<QString>& english() const { return english_; }

 private:
  std::vector<Message> catalogue_;
  QSet<QString> english_;
  std::unique_ptr<PseudoTranslator> translator_;
};

// What is wrong with the texts `root` shows: each shown label and button whose text is cut
// short, that overlaps a shown sibling with a text, or that still shows one of `english` (its
// text or its accessible name). `exempt` names controls (object names) that elide on purpose.
std::vector<std::string> TextProblems(const QWidget* root, const QSet<QString>& english,
                                      const QSet<QString>& exempt = {});

}  // namespace translations_test

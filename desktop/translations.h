#pragma once

#include <QLocale>
#include <QTranslator>
#include <memory>
#include <vector>

class QCoreApplication;

namespace desktop {

// The translations a window program shows its words in: ours (built into the program) and
// Qt's own for its dialogs (from Qt's translations folder), for the user's languages in turn
// (LANGUAGE, then LC_ALL, LC_MESSAGES and LANG). English needs none. They stay installed for the
// object's lifetime.
class Translations {
 public:
  explicit Translations(const QLocale& locale = QLocale::system());
  ~Translations();
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;

 private:
  bool Install(const QString& name, const QString& folder, const QLocale& locale);

  std::vector<std::unique_ptr<QTranslator>> installed_;
};

}  // namespace desktop

#include "desktop/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace desktop {
namespace {

// Where the programs keep the compiled translations of their words.
constexpr char kOurFolder[] = ":/i18n";
constexpr char kOurName[] = "captools";

}  // namespace

Translations::Translations(const QLocale& locale) {
  const bool translated =
      Install(QString::fromLatin1(kOurName), QString::fromLatin1(kOurFolder), locale);
  // Qt's own words, in the same language: the buttons and titles of its dialogs and choosers.
  if (translated) {
    Install(QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath), locale);
  }
}

Translations::~Translations() {
  for (const std::unique_ptr<QTranslator>& translator : installed_) {
    QCoreApplication::removeTranslator(translator.get());
  }
}

bool Translations::Install(const QString& name, const QString& folder, const QLocale& locale) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(locale, name, QStringLiteral("_"), folder)) return false;
  if (!QCoreApplication::installTranslator(translator.get())) return false;
  installed_.push_back(std::move(translator));
  return true;
}

}  // namespace desktop

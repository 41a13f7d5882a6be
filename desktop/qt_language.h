#pragma once

#include <QCoreApplication>
#include <string>

#include "words/language.h"

namespace desktop {

// The language of the running application: its installed translations (see translations.h),
// for the words of the core libraries. Safe to use from any thread.
class QtLanguage final : public words::Language {
 public:
  std::string Translate(const char* context, const char* english) const override {
    return QCoreApplication::translate(context, english).toStdString();
  }
};

}  // namespace desktop

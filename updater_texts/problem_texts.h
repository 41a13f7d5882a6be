#pragma once

#include <string>

#include "firmware/problem.h"
#include "updater_settings/settings.h"
#include "words/language.h"

// The words burnbox shows for the problems the updater reports about images, setting.cfg, the
// device's USB string and dump files.
namespace updater_texts {

// The sentence (or sentences) on one problem, e.g. "The firmware image fw.hex is empty."; a
// problem of the dump file without its path speaks of the dump ("The dump could not be read
// back.").
std::string ProblemText(const firmware::Problem& problem,
                        const words::Language& language = words::English());

// The sentences on each problem in turn, joined by a space; empty when there are none.
std::string ProblemsText(const firmware::Problems& problems,
                         const words::Language& language = words::English());

// The sentence on a line of setting.cfg with white space around a key the updater reads or its
// value.
std::string SettingsWarningText(const updater_settings::SettingsWarning& warning,
                                const words::Language& language = words::English());

// Appends `sentence` to `text`, with a space between them; an empty sentence adds nothing.
void AppendSentence(std::string& text, const std::string& sentence);

}  // namespace updater_texts

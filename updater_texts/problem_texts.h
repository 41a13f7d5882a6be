#pragma once

#include <string>

#include "firmware/problem.h"

// The words burnbox shows for the problems the updater reports about images, setting.cfg, the
// device's USB string and dump files.
namespace updater_texts {

// The sentence (or sentences) on one problem, e.g. "The firmware image fw.hex is empty."; a
// problem of the dump file without its path speaks of the dump ("The dump could not be read
// back.").
std::string ProblemText(const firmware::Problem& problem);

// The sentences on each problem in turn, joined by a space; empty when there are none.
std::string ProblemsText(const firmware::Problems& problems);

// Appends `sentence` to `text`, with a space between them; an empty sentence adds nothing.
void AppendSentence(std::string& text, const std::string& sentence);

}  // namespace updater_texts

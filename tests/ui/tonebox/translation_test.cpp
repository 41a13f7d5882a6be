// tonebox under a translation that lengthens every text by 40%: nothing is cut short, nothing
// overlaps, and nothing is left in English.
#include <gtest/gtest.h>

#include "mixer_core/mixer_layout.h"
#include "mixer_core/mixer_view.h"
#include "tests/ui/tonebox/window_rig.h"
#include "text_checks.h"

namespace tonebox_test {
namespace {

std::string Joined(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

TEST(TranslatedToneboxWindow, EveryTextShowsWholeWithAndWithoutADevice) {
  const translations_test::PseudoTranslation translation;
  for (const bool plugged : {true, false}) {
    SCOPED_TRACE(plugged ? "with a device" : "without a device");
    WindowRig rig(0, {.plugged = plugged});
    rig.app().Start();
    rig.Settle();
    rig.window().show();
    // The title buttons show symbols, not words, and touch by design; the mute buttons show
    // pictures.
    QSet<QString> symbols = {QString::number(mixer::kMinimiseId), QString::number(mixer::kCloseId)};
    for (const mixer::ChannelTraits& traits : mixer::kChannelTraits) {
      symbols.insert(QString::number(traits.button_id));
    }
    EXPECT_EQ(
        Joined(translations_test::TextProblems(&rig.window(), translation.english(), symbols)), "");
    rig.SaveScreenshot(plugged ? QStringLiteral("pseudo-translated")
                               : QStringLiteral("pseudo-translated-no-device"));
  }
}

}  // namespace
}  // namespace tonebox_test

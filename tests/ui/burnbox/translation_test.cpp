// burnbox under a translation that lengthens every text by 40%: nothing is cut short, nothing
// overlaps, and nothing is left in English.

#include "burnbox_fixture.h"
#include "text_checks.h"

namespace burnbox_test {
namespace {

class TranslatedWindowTest : public BurnboxTest {
 protected:
  // The message line wraps and elides with a tool tip by its own rule; the title buttons show
  // symbols, not words, and touch by design.
  QSet<QString> Eliding() const {
    return {screen().message->objectName(), screen().minimise->objectName(),
            screen().close->objectName()};
  }

  translations_test::PseudoTranslation translation;
};

std::string Joined(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

TEST_F(TranslatedWindowTest, EveryTextOfTheUpdateScreenAndThePanelShowsWhole) {
  WriteUsbImage("1.0.3.0");
  WriteMcuImage(1, 7);
  Open("usb3", /*engineering=*/true);
  EXPECT_EQ(Joined(translations_test::TextProblems(window.get(), translation.english(), Eliding())),
            "");
  Screenshot(QStringLiteral("pseudo-translated"));
  // The device line the panel composes is said in the window's language too.
  const QString device_info = panel().device_info->text();
  ASSERT_FALSE(device_info.isEmpty());
  const auto& record = ctx().device.record;
  EXPECT_NE(device_info.toStdString(),
            updater_core::engineering::DeviceInfoText(
                ctx().discovery.found_index, record.attributes.vendor_id,
                record.attributes.product_id, record.caps.usage_page, record.caps.usage))
      << device_info.toStdString();

  // A whole update: the activity, status and message texts come and go.
  ASSERT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);
  for (const RecordingPresenter::Box& box : presenter.boxes) {
    EXPECT_FALSE(translation.english().contains(box.text)) << box.text.toStdString();
    EXPECT_FALSE(translation.english().contains(box.title)) << box.title.toStdString();
  }
  EXPECT_EQ(Joined(translations_test::TextProblems(window.get(), translation.english(), Eliding())),
            "");
  Screenshot(QStringLiteral("pseudo-translated-updated"));
}

}  // namespace
}  // namespace burnbox_test

// The number formats of the progress fields and of the Flash Information, and the texts of the
// message table, which setting.cfg may replace.

#include "updater_texts/updater_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bridge/progress_view.h"
#include "updater_settings/settings.h"
#include "updater_texts/progress_texts.h"
#include "updater_texts/table_messages.h"

namespace {

using bridge::Percentage;
using firmware::UpdaterMessage;
using usbport::UsbPortStatus;
using usbport::WorkingState;

// The number counts tenths of a percent, so 410 reads "41.0%" and 5 reads "0.5%". The flag adds
// one trailing space, which is part of the expected text and must not be trimmed. No percentage at
// all gives an empty field, which differs from the "0.0%" of a pass that has just begun.
TEST(ProgressTextsTest, PercentageField) {
  struct Case {
    std::optional<Percentage> percentage;
    const char* text;
  };
  const Case cases[] = {
      {Percentage{410, false}, "41.0%"},   {Percentage{410, true}, "41.0% "},
      {Percentage{819, false}, "81.9%"},   {Percentage{1000, false}, "100.0%"},
      {Percentage{1000, true}, "100.0% "}, {Percentage{0, false}, "0.0%"},
      {Percentage{5, true}, "0.5% "},      {std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(updater_texts::PercentageText(c.percentage), c.text);
  }
}

// The bytes done of a pass become the field's text: the single-precision ratio rounded to the
// nearest tenth, a tie to the even one.
TEST(ProgressTextsTest, PercentageOfAPass) {
  struct Case {
    uint32_t done, total;
    bool flash_compare;
    const char* text;
  };
  // The two sixteenths pin down the tie rule. 1 of 16 is 62.5 tenths and goes down to the even 62,
  // giving "6.2%"; 3 of 16 is 187.5 tenths and goes up to the even 188, giving "18.8%". Rounding
  // halves up would turn the first into "6.3%". A total of 0 must give "0.0%" and not the result
  // of a division by zero.
  const Case cases[] = {
      {4096, 10000, false, "41.0%"}, {8192, 10000, true, "81.9% "}, {10000, 10000, false, "100.0%"},
      {1, 16, false, "6.2%"},        {3, 16, false, "18.8%"},       {1, 3, true, "33.3% "},
      {2, 3, false, "66.7%"},        {0, 0, false, "0.0%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(updater_texts::PercentageText(bridge::PercentageOf(c.done, c.total, c.flash_compare)),
              c.text);
  }
}

TEST(ProgressTextsTest, FlashIdentityFields) {
  struct Case {
    bridge::FlashIdentity identity;
    updater_texts::FlashIdentityTexts texts;
  };
  // The texts are not in the order of the numbers. In the first row 22 is the second value of the
  // identity but the fifth text, and 64 moves from seventh to fourth. The third row uses mostly
  // different numbers, so a swapped pair shows. In the last row 4294967295 / 1024 is cut to
  // 4194303, and rounding it up would give 4194304.
  const Case cases[] = {
      {{"MX__25L3205D", 22, 256, 65536, 256, 1, 64, 4194304},
       {"MX__25L3205D", "256 bytes", "65536 bytes", "64", "22", "256", "1", "4096 KB"}},
      {{"", 65535, 0, 0, 0, 0, 0, 0}, {"", "0 bytes", "0 bytes", "0", "65535", "0", "0", "0 KB"}},
      // The total size is shown in whole kilobytes, rounded down.
      {{"X", 1, 512, 1536, 3, 1, 1, 1536},
       {"X", "512 bytes", "1536 bytes", "1", "1", "3", "1", "1 KB"}},
      {{"Y", 4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u,
        4294967295u},
       {"Y", "4294967295 bytes", "4294967295 bytes", "4294967295", "4294967295", "4294967295",
        "4294967295", "4194303 KB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts.flash_id);
    // The whole structure is compared at once, so the eight texts must all match for a row to
    // pass.
    EXPECT_EQ(updater_texts::FlashIdentityFields(c.identity), c.texts);
  }
}

// Each message of the table: its built-in text, and the text setting.cfg gives its key
// instead; an empty value keeps the built-in text.
TEST(TableMessagesTest, BuiltInTextOrTheFilesText) {
  struct Case {
    UpdaterMessage message;
    const char* key;
    const char* built_in;
  };
  const Case cases[] = {
      {UpdaterMessage::kUpToDate, "msg_update_uptodate", "The firmware are up-to-date already."},
      {UpdaterMessage::kUpdatePassed, "msg_update_pass",
       "The entire flash has been updated, please re-plug the device."},
      {UpdaterMessage::kUsbUpdateFailed, "msg_usb_update_fail",
       "The firmware update of USB is failed."},
      {UpdaterMessage::kMcuUpdateFailed, "msg_mcu_update_fail",
       "The firmware update of MCU is failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Fresh settings for each row keep a text set for one message from reaching the next. Within a
    // row the order matters: the key is first missing, then empty, then filled, and the first two
    // must both give the built-in text.
    updater_settings::Settings settings;
    EXPECT_EQ(updater_texts::UpdaterMessageText(c.message, settings), c.built_in);
    settings.table.Set(c.key, "");
    EXPECT_EQ(updater_texts::UpdaterMessageText(c.message, settings), c.built_in);
    // The key is part of the replacement text, so a message that looked up another message's key
    // could not pass.
    settings.table.Set(c.key, std::string("Own text of ") + c.key);
    EXPECT_EQ(updater_texts::UpdaterMessageText(c.message, settings),
              std::string("Own text of ") + c.key);
  }
}

// The settings object is changed between two calls with nothing else done, so a text remembered
// from the first call would fail the second check.
TEST(TableMessagesTest, PortMessageIsReadFromTheSettingsWhenShown) {
  updater_settings::Settings settings;
  EXPECT_EQ(updater_texts::PortCheckMessage(settings),
            "Please run FW update tool on USB 3.0 port.");
  settings.table.Set("msg_usb_port_2", "Use a blue port");
  EXPECT_EQ(updater_texts::PortCheckMessage(settings), "Use a blue port");
}

TEST(TableMessagesTest, ModeMessages) {
  struct Case {
    WorkingState state;
    const char* key;
    const char* built_in;
  };
  // Each working state has its own key and its own built-in sentence. A lookup that ignored the
  // state would fail one of the two rows.
  const Case cases[] = {
      {WorkingState::kWorking, "msg_usb_port_3_Working_Mode",
       "Please close your preview software, such as OBS."},
      {WorkingState::kStandby, "msg_usb_port_3_Standby_Mode",
       "Don't run any preview software during updating firmware."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    updater_settings::Settings settings;
    EXPECT_EQ(updater_texts::ModeCheckMessage(c.state, settings), c.built_in);
    settings.table.Set(c.key, "Stop streaming first");
    EXPECT_EQ(updater_texts::ModeCheckMessage(c.state, settings), "Stop streaming first");
  }
}

// The port and mode messages are boxes titled "burnbox"; their texts are read when the box is
// shown, so a setting.cfg read again in between counts.
TEST(TableMessagesTest, PortAndModeNoticesReadTheirTextsWhenShown) {
  updater_settings::Settings settings;
  // Both notices are built once, before any text is set, and used again after the table changes.
  // They carry only the state that chooses the message, so the later checks can pass only if
  // NoticeMessage looks the text up each time.
  const firmware::Notice port{.id = firmware::NoticeId::kPortCheck,
                              .port = UsbPortStatus::kNotSuperSpeed};
  const firmware::Notice mode{.id = firmware::NoticeId::kModeCheck,
                              .working_state = WorkingState::kStandby};
  updater_texts::MessageBox box = updater_texts::NoticeMessage(port, settings);
  EXPECT_EQ(box.kind, updater_texts::MessageKind::kWarning);
  EXPECT_EQ(box.title, "burnbox");
  EXPECT_EQ(box.text, "Please run FW update tool on USB 3.0 port.");
  box = updater_texts::NoticeMessage(mode, settings);
  EXPECT_EQ(box.kind, updater_texts::MessageKind::kWarning);
  EXPECT_EQ(box.title, "burnbox");
  EXPECT_EQ(box.text, "Don't run any preview software during updating firmware.");

  // Two different replacements are set before either notice is shown again, so each notice must
  // find the one under its own key.
  settings.table.Set("msg_usb_port_2", "Use a blue port");
  settings.table.Set("msg_usb_port_3_Standby_Mode", "Keep the preview closed");
  EXPECT_EQ(updater_texts::NoticeMessage(port, settings).text, "Use a blue port");
  EXPECT_EQ(updater_texts::NoticeMessage(mode, settings).text, "Keep the preview closed");
}

}  // namespace

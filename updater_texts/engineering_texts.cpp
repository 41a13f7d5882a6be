/*
 * Builds the sentence shown for an engineering access from the fields of its result. A cause leads
 * to a sentence naming the exchange and the reason; without one, a held value leads to a sentence
 * comparing it with the value written; with neither, the text is empty. Sentence patterns are
 * translated first and filled afterwards, so a translation can place the numbered parts in its own
 * order.
 */
#include "updater_texts/engineering_texts.h"

#include <cstdio>

namespace updater_texts {
namespace {

using bridge::EngineeringAccess;

// The access, as the subject of "The %1 failed".
std::string AccessName(EngineeringAccess access, const words::Language& language) {
  // The last enumerator breaks out to the return after the switch, so a value outside the
  // enumerators also gets a text and the function never ends without one. CauseText is built the
  // same way.
  switch (access) {
    case EngineeringAccess::kRegisterWrite:
      return language.Translate("EngineeringTexts", "register write");
    case EngineeringAccess::kRegisterRead:
      return language.Translate("EngineeringTexts", "register read");
    case EngineeringAccess::kIicWrite:
      return language.Translate("EngineeringTexts", "IIC write");
    case EngineeringAccess::kIicRead:
      return language.Translate("EngineeringTexts", "IIC read");
    case EngineeringAccess::kGpioDirection:
      return language.Translate("EngineeringTexts", "GPIO direction setting");
    case EngineeringAccess::kGpioWrite:
      return language.Translate("EngineeringTexts", "GPIO write");
    case EngineeringAccess::kGpioRead:
      return language.Translate("EngineeringTexts", "GPIO read");
    case EngineeringAccess::kHdmiInfo:
      break;
  }
  return language.Translate("EngineeringTexts", "HDMI information request");
}

// Why the device did not do what it was asked, as the end of a sentence.
std::string CauseText(platform::ErrorCause cause, const words::Language& language) {
  switch (cause) {
    case platform::ErrorCause::kRefused:
      return language.Translate("EngineeringTexts", "refused by the device");
    case platform::ErrorCause::kGone:
      return language.Translate("EngineeringTexts", "the device is gone");
    case platform::ErrorCause::kTimedOut:
      return language.Translate("EngineeringTexts", "the device did not answer in time");
    case platform::ErrorCause::kInvalidAnswer:
      return language.Translate("EngineeringTexts", "the device's answer is not valid");
    case platform::ErrorCause::kNotSupported:
      return language.Translate("EngineeringTexts", "not supported by the device");
    case platform::ErrorCause::kInvalidRequest:
      break;
  }
  return language.Translate("EngineeringTexts", "the request does not fit");
}

// Padded with zeros to eight digits, so 0xbadbeef reads "0badbeef"; the buffer has room for those
// digits and the terminating null.
std::string Hex8(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// `result.holds` must be set, as it is read without a test here; AccessFailureText tests it before
// the call.
std::string NotKeptText(const bridge::AccessResult& result, const words::Language& language) {
  // A GPIO write is told in decimal, with the pin number as target and levels as values. Other
  // accesses are told as a register, with address and values in hexadecimal.
  if (result.access == EngineeringAccess::kGpioWrite) {
    return words::Fill(language.Translate("EngineeringTexts",
                                          "GPIO_%1 reads level %2 after the write of level %3."),
                       {std::to_string(result.target), std::to_string(*result.holds),
                        std::to_string(result.wanted)});
  }
  return words::Fill(
      language.Translate("EngineeringTexts", "Register %1 holds %2 after the write of %3."),
      {Hex8(result.target), Hex8(*result.holds), Hex8(result.wanted)});
}

}  // namespace

std::string AccessFailureText(const bridge::AccessResult& result, const words::Language& language) {
  // The cause is tested before `holds`, so a result with both set is reported as a failed
  // exchange, not as a value that was not kept. `reading_back` changes the sentence only, as the
  // name of the access stays that of the write.
  if (result.cause) {
    const std::string text =
        result.reading_back ? language.Translate("EngineeringTexts",
                                                 "The %1 was sent, but reading it back failed: %2.")
                            : language.Translate("EngineeringTexts", "The %1 failed: %2.");
    return words::Fill(text,
                       {AccessName(result.access, language), CauseText(*result.cause, language)});
  }
  if (result.holds) return NotKeptText(result, language);
  return {};
}

// `created` true picks the sentence about creating the file, false the one about writing it;
// `error` is inserted as given, without translation.
std::string DumpFileText(bool created, const std::string& error, const words::Language& language) {
  return words::Fill(
      created ? language.Translate("EngineeringTexts", "The dump file cannot be created: %1")
              : language.Translate("EngineeringTexts", "The dump file cannot be written: %1"),
      {error});
}

}  // namespace updater_texts

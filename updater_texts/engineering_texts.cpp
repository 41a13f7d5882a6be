#include "updater_texts/engineering_texts.h"

#include <cstdio>

namespace updater_texts {
namespace {

using bridge::EngineeringAccess;

const char* AccessName(EngineeringAccess access) {
  switch (access) {
    case EngineeringAccess::kRegisterWrite:
      return "register write";
    case EngineeringAccess::kRegisterRead:
      return "register read";
    case EngineeringAccess::kIicWrite:
      return "IIC write";
    case EngineeringAccess::kIicRead:
      return "IIC read";
    case EngineeringAccess::kGpioDirection:
      return "GPIO direction setting";
    case EngineeringAccess::kGpioWrite:
      return "GPIO write";
    case EngineeringAccess::kGpioRead:
      return "GPIO read";
    case EngineeringAccess::kHdmiInfo:
      break;
  }
  return "HDMI information request";
}

std::string NotKeptText(const bridge::AccessResult& result) {
  char text[128];
  if (result.access == EngineeringAccess::kGpioWrite) {
    std::snprintf(text, sizeof text, "GPIO_%u reads level %u after the write of level %u.",
                  result.target, *result.holds, result.wanted);
  } else {
    std::snprintf(text, sizeof text, "Register %08x holds %08x after the write of %08x.",
                  result.target, *result.holds, result.wanted);
  }
  return text;
}

}  // namespace

std::string AccessFailureText(const bridge::AccessResult& result) {
  if (result.cause) {
    const std::string how =
        result.reading_back ? " was sent, but reading it back failed: " : " failed: ";
    return std::string("The ") + AccessName(result.access) + how +
           platform::DescribeCause(*result.cause) + ".";
  }
  if (result.holds) return NotKeptText(result);
  return {};
}

}  // namespace updater_texts

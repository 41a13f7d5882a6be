// Feeds arbitrary bytes to what the terminal tools make of outside text and arguments: JSON
// strings must be valid UTF-8 with no raw control character, terminal text must have no control
// character but line feeds and tabs, and --sim-fault values parse or are refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "apps/cli_common/json_writer.h"
#include "apps/cli_common/text_safety.h"
#include "devsim/fault_injection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string valid = cli::ValidUtf8(text);
  if (cli::ValidUtf8(valid) != valid) std::abort();  // idempotent: the result is valid
  const std::string quoted = cli::JsonQuote(text);
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') std::abort();
  for (const char ch : quoted) {
    if (static_cast<unsigned char>(ch) < 0x20) std::abort();
  }
  if (cli::ValidUtf8(quoted) != quoted) std::abort();
  const std::string safe = cli::TerminalSafe(text);
  for (const char ch : safe) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) std::abort();
  }
  if (cli::ValidUtf8(safe) != safe) std::abort();

  std::string error;
  const auto fault = devsim::ParseExchangeFault(text, error);
  if (fault.has_value() == !error.empty()) std::abort();
  if (fault && fault->at == 0) std::abort();
  return 0;
}

#pragma once

#include <string>

#include "bridge/engineering_access.h"
#include "words/language.h"

// The words both burnbox programs show for an engineering access that failed.
namespace updater_texts {

// One sentence on a failed access: the exchange that failed and why ("The register write
// failed: refused by the device."; "... was sent, but reading it back failed: ..." when only
// the read-back failed), or what the device holds after a write it did not keep
// ("Register 03ff0004 holds 00000000 after the write of 0badbeef."). Empty for a success.
std::string AccessFailureText(const bridge::AccessResult& result,
                              const words::Language& language = words::English());

// The panel's dump file could not be made ready beside the chosen one (`created` false: the
// dump could not be put in its place); `error` says why.
std::string DumpFileText(bool created, const std::string& error,
                         const words::Language& language = words::English());

}  // namespace updater_texts

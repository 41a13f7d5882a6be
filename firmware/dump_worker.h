#pragma once

#include "firmware/updater_context.h"

namespace firmware {

// "Dump": checks that a dump file is open and that "Get ID" has run, then starts DumpWorker on
// the worker thread. False, with its error box, when it cannot start.
bool DumpFlash(UpdaterContext& ctx);

// Reads the whole flash (flash_size bytes) into the open dump file, flushing after each chunk,
// and shows "Dump firmware has finished!" when every byte was written. Always closes the file.
void DumpWorker(UpdaterContext& ctx);

}  // namespace firmware

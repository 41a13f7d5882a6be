#pragma once

#include "firmware/updater_context.h"

namespace firmware {

// "Dump": checks that a dump file is open, that "Get ID" has run and that it found a chip of
// known size, then starts DumpWorker on the worker thread. False, with the refusal reported on the
// view (and kept in ctx.failure), when it cannot start.
bool DumpFlash(UpdaterContext& ctx);

// Reads the whole flash (flash_size bytes) into the open dump file, flushing after each chunk,
// then reads the flash again and compares it with the file, and reports that the dump has
// finished only when the file holds the whole flash. A failure is reported with its cause.
// Always closes the file.
void DumpWorker(UpdaterContext& ctx);

}  // namespace firmware

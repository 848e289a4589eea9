#pragma once
// Shared set-up of the fuzz targets: the base library with a large memory table, a log that
// swallows its lines (refused inputs log on every run), headless SDL drivers, and a scratch file
// for loaders that read files.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// Once per process; later calls do nothing.
void Init();
// Writes the input to the process's scratch file (in a private directory under TMPDIR, removed at
// exit) and returns its path.
const std::string& WriteInput(const uint8_t* data, size_t size);

} // namespace fuzzsupport

#pragma once
// Shared set-up for tests of the library: the memory table and a default log whose lines are
// captured in a fixed table (so capturing allocates nothing the tests' block counts would see).
#include <cstdint>

#include "logsys.h"

namespace testsupport {

// Starts the base library with a large memory table and makes a capturing log the default.
// Register it once per test program:
//   static auto* const env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);
// The base library is never ended: the test framework keeps blocks of its own in the table, and
// ending it would free them under the framework.
class LibEnvironment;

// Lines written to the default log since the last ClearLog (at most 64 are kept).
void ClearLog();
// A captured line of that level (LOG_ERROR, LOG_WARNING, ...) contains text.
bool Logged(uint32_t level, const char* text);
// No captured line at any level contains text.
bool NothingLogged(const char* text);
int LoggedCount();
const char* LoggedLine(int index);

// Blocks and bytes in the memory table now.
uint32_t TrackedBlocks();
uint32_t TrackedBytes();

} // namespace testsupport

#include <gtest/gtest.h>

namespace testsupport {
class LibEnvironment : public testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};
} // namespace testsupport

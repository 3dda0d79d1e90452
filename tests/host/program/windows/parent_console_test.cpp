#include <gmock/gmock.h>

#include <cstdio>
#include <io.h>

#include "host/program/windows/parent_console.h"

namespace quorlin::host::windows {
namespace {

// The test program is a console program that already has a console (or ctest's pipes),
// so there is nothing to attach to; what it had must still work afterwards. The other
// paths need a windowed program started from a console or under a debugger.
TEST(ParentConsole, AProcessWithItsOwnOutputKeepsIt)
{
    const int outBefore = _fileno(stdout);
    EXPECT_EQ(attachToConsole(), ConsoleOutcome::None);
    EXPECT_EQ(_fileno(stdout), outBefore);
    EXPECT_GE(std::fputs("", stdout), 0);
}

} // namespace
} // namespace quorlin::host::windows

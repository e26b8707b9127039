// Teamwork hand-over: the add-on's elements depend on each other, so they are reserved, released and
// granted in groups. The reservation hook collects the group of every element whose owner changed and
// posts the module command "GRNE" to the add-on itself; the command then reserves, releases or grants each
// whole group as its element decided, trying up to GrantAttempts times, GrantWaitNanoseconds apart.
#pragma once

#include <functional>

#include "HostApi.hpp"

namespace TervalonTeamwork {

constexpr int GrantAttempts = 50;
constexpr Int64 GrantWaitNanoseconds = 100000000;  // 100 ms

// The wait between two attempts. The default lets the host's clock run on by the time asked for; tests
// may count the waits instead.
using Sleeper = std::function<void(Int64 nanoseconds)>;
void SetSleeper(Sleeper sleeper);
// Back to the default.
void ResetSleeper();
// Waits through the current sleeper.
void Sleep(Int64 nanoseconds);

}  // namespace TervalonTeamwork

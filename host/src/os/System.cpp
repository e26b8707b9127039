// The operating-system seam under the headless host: the virtual clock and the opener's record.
#include "OS/System.hpp"

#include "HostEmu.hpp"
#include "HostServices.hpp"

namespace OS {

std::int64_t CurrentTimeMilliseconds() { return HostEmu::Now(); }

void Sleep(std::int64_t milliseconds)
{
    if (milliseconds > 0)
        HostEmu::AdvanceClock(milliseconds);
}

void OpenWithDesktop(const std::string& target) { HostServices::OpenURL(target); }

}  // namespace OS

// The operating system as the add-on reaches it: the wall clock, waiting, and handing a document or
// web address to the desktop. The add-on calls these and nothing below them; under the headless host
// the clock is the host's virtual clock (a wait lets it run on) and opened documents are recorded.
#pragma once
#include <cstdint>
#include <string>

namespace OS {

// Milliseconds of local time since 1 January 1970.
std::int64_t CurrentTimeMilliseconds();
// Blocks the calling thread for the given time; zero or less returns at once.
void Sleep(std::int64_t milliseconds);
// Hands a web address or a document path to the desktop's opener, as one argument (never a shell).
void OpenWithDesktop(const std::string& target);

}  // namespace OS

// Control of the emulated host itself (not part of the add-on programming interface): strict mode,
// the host log, the host-call log, project-file sections, the virtual clock and the random guids.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <iosfwd>
#include <nlohmann/json_fwd.hpp>

namespace HostEmu {

// ---- strict mode -------------------------------------------------------------------------------
// In strict mode a misuse of the host (an unimplemented call, a handle released twice, a write past
// a handle, a model change outside an undoable command, an unknown four-character code) throws
// StrictViolation. Outside strict mode the same events are logged as warnings and the call fails.
class StrictViolation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

void SetStrict(bool on);
bool IsStrict();
// Reports a misuse: always logged; throws StrictViolation in strict mode.
void Violation(const std::string& what);
// Strict-mode warnings that never throw (e.g. a nested undoable command).
void Warning(const std::string& what);

// ---- host log ----------------------------------------------------------------------------------
// Everything the host wants a user to see (warnings, alerts shown, undo step names, ...), in order.
void Log(const std::string& line);
const std::vector<std::string>& LogLines();
void ClearLog();
// Optional echo of each new log line (the headless host prints them).
void SetLogSink(std::function<void(const std::string&)> sink);

// ---- host-call log -----------------------------------------------------------------------------
// When recording, host facilities append one entry per call, e.g. "ACAPI_Element_Change",
// "ACAPI_Element_Tool ULCK", "ACAPI_Goodies RPAS". Tests assert sequences on it.
void SetCallLogging(bool on);
bool IsCallLogging();
void LogCall(const std::string& entry);
const std::vector<std::string>& CallLog();
void ClearCallLog();

// ---- project-file sections ---------------------------------------------------------------------
// Each host area registers one named section; the project file is one JSON object with a member per
// section, written in name order so equal state gives equal bytes.
struct ProjectSection {
    std::string name;
    std::function<void(nlohmann::json& out)> save;       // writes the section's state
    std::function<bool(const nlohmann::json& in)> load;  // replaces the state; false = bad data
    std::function<void()> reset;                          // empty project
    // Preferred to `load`: reads and checks the section (a null value when the file has none)
    // without touching any state, and returns what installs it after the reset; an empty function
    // (with a message in *error) for bad data. Sections are prepared, then installed, in name order.
    std::function<std::function<void()>(const nlohmann::json& in, std::string* error)> prepare;
};
void RegisterProjectSection(ProjectSection section);
// A value of a section written while the project file is written, not kept in memory with the rest: a
// section's save stores the returned text as the value, and `write` puts the value's JSON text in its
// place, its nested lines indented by `indent` spaces more than the JSON layout at depth 0 (as the
// project file's layout has them at that place). Values are written in the order of the file, each
// once; one written later may use what an earlier one left.
std::string DeferredValue(std::function<void(std::ostream& out, int indent)> write);
// Writes every section to `path`; false on an I/O error.
bool SaveProjectFile(const std::string& path, std::string* error = nullptr);
// A project file read and checked, ready to replace the open project (true when it did).
using ProjectInstaller = std::function<bool(std::string* error)>;
// Reads and checks a whole project file without touching the open project; an empty installer with
// a message when the file cannot be read or any of its content is bad.
ProjectInstaller ReadProjectFile(const std::string& path, std::string* error = nullptr);
// Replaces the open project by the file's; on any failure the open project stays as it was and
// false is returned with a message.
bool OpenProjectFile(const std::string& path, std::string* error = nullptr);
// The whole state as text (what SaveProjectFile writes).
std::string ProjectFileText();
// Resets every section (an empty, new project).
void ResetProject();

// ---- the memory the process holds (benchmarks and tests) -------------------------------------
// The bytes the host's files of large blocks hold (its shared memory of large arrays), whether anything
// maps them or not.
double HeldLargeBlockBytes();
// Starts the memory watch in this process (once; a process forked from one that watches starts its own):
// a thread samples the memory the process holds every `periodMilliseconds` (0: no thread; the samples are
// then taken only where the host unmaps its files' pages and when the peak is read), and the host samples
// where the pages of its files stop being mapped. While it runs, the kernel's own high-water mark (VmHWM,
// the maximum resident size of getrusage) is reset at every sample: read the peak here.
void StartMemoryWatch(int periodMilliseconds = 1);
// The most memory the process has held at once since the watch started (started by the first call when it
// was not): its own pages and those of mapped files as the kernel counts them (RssAnon + RssFile), and
// every page the host's files of large blocks hold, counted once, mapped or not. 0 where /proc cannot be
// read.
double PeakMemoryBytes();
// The processor seconds the watch's thread has used in this process (a benchmark takes them off its times).
double MemoryWatchSeconds();

// ---- clock and random numbers ------------------------------------------------------------------
// The host's virtual clock in milliseconds: waits advance it instead of sleeping.
std::int64_t Now();
void AdvanceClock(std::int64_t milliseconds);
// Seeds the guid generator (and everything else the host randomises). Same seed, same guids.
void Seed(std::uint64_t seed);
std::uint64_t NextRandom();
// True for a guid that a project file opened in this session holds (of an element, an attribute, an
// add-on object, a library part or anything else the file names by guid): the generator hands none of
// them out, since a session that starts from the same seed as the one that wrote the file would.
bool IsHeldGuid(const std::uint8_t (&bytes)[16]);

}  // namespace HostEmu

// Strict mode, logs, project-file sections, the virtual clock and the seeded generator.
#include "HostEmu.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "GS/Guid.hpp"

namespace HostEmu {

namespace {

struct EmuState {
    bool strict = false;
    std::vector<std::string> log;
    std::function<void(const std::string&)> sink;
    bool callLogging = false;
    std::vector<std::string> callLog;
    std::map<std::string, ProjectSection> sections;
    std::int64_t clock = 0;
    std::uint64_t random = 0x5EED5EED5EEDull;
};

EmuState& State()
{
    static EmuState* state = [] {
        auto* s = new EmuState;
        const char* env = std::getenv("TERVALON_STRICT");
        s->strict = env != nullptr && env[0] == '1';
        return s;
    }();
    return *state;
}

constexpr const char* kFormat = "tervalon-project";
constexpr int kFormatVersion = 1;

}  // namespace

void SetStrict(bool on) { State().strict = on; }
bool IsStrict() { return State().strict; }

void Violation(const std::string& what)
{
    Log("host error: " + what);
    if (State().strict) throw StrictViolation(what);
}

void Warning(const std::string& what) { Log("host warning: " + what); }

void Log(const std::string& line)
{
    State().log.push_back(line);
    if (State().sink) State().sink(line);
}
const std::vector<std::string>& LogLines() { return State().log; }
void ClearLog() { State().log.clear(); }
void SetLogSink(std::function<void(const std::string&)> sink) { State().sink = std::move(sink); }

void SetCallLogging(bool on) { State().callLogging = on; }
bool IsCallLogging() { return State().callLogging; }
void LogCall(const std::string& entry)
{
    if (State().callLogging) State().callLog.push_back(entry);
}
const std::vector<std::string>& CallLog() { return State().callLog; }
void ClearCallLog() { State().callLog.clear(); }

void RegisterProjectSection(ProjectSection section)
{
    std::string name = section.name;
    State().sections[name] = std::move(section);
}

namespace {

// The values deferred by the sections being saved, by number; the marker of number n is the text
// "\x01deferred n\x01", in the file "\u0001deferred n\u0001" (a control character a section's own
// text never holds as it stands: the JSON text escapes it).
std::vector<std::function<void(std::ostream&, int)>>& Deferred()
{
    static std::vector<std::function<void(std::ostream&, int)>> deferred;
    return deferred;
}

// Writes the project file: the sections' JSON text, with each deferred value written in its place.
void WriteProject(std::ostream& out)
{
    Deferred().clear();
    nlohmann::json root;
    root["format"] = kFormat;
    root["version"] = kFormatVersion;
    nlohmann::json sections = nlohmann::json::object();
    for (auto& [name, section] : State().sections) {
        nlohmann::json o = nlohmann::json::object();
        if (section.save) section.save(o);
        sections[name] = std::move(o);
    }
    root["sections"] = std::move(sections);
    const std::string text = root.dump(1) + "\n";
    std::size_t from = 0;
    for (std::size_t n = 0; n < Deferred().size(); ++n) {
        const std::string marker = "\"\\u0001deferred " + std::to_string(n) + "\\u0001\"";
        const std::size_t at = text.find(marker, from);
        if (at == std::string::npos) continue;  // a value its section dropped again
        const std::size_t lineStart = text.rfind('\n', at) + 1;
        const std::size_t indent = text.find_first_not_of(' ', lineStart) - lineStart;
        out.write(text.data() + from, static_cast<std::streamsize>(at - from));
        Deferred()[n](out, static_cast<int>(indent));
        from = at + marker.size();
    }
    out.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
    Deferred().clear();
}

}  // namespace

std::string DeferredValue(std::function<void(std::ostream& out, int indent)> write)
{
    Deferred().push_back(std::move(write));
    const std::string mark(1, '\x01');
    return mark + "deferred " + std::to_string(Deferred().size() - 1) + mark;
}

std::string ProjectFileText()
{
    std::ostringstream out;
    WriteProject(out);
    return out.str();
}

bool SaveProjectFile(const std::string& path, std::string* error)
{
    // Written beside the target and renamed over it, so a write that fails keeps the previous file.
    const std::string tmp = path + ".tmp";
    std::error_code ec;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (out) {
            WriteProject(out);
            out.close();
        }
        if (!out) {
            std::filesystem::remove(tmp, ec);
            if (error) *error = "cannot write " + path;
            return false;
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

void ResetProject()
{
    for (auto& [name, section] : State().sections)
        if (section.reset) section.reset();
}

namespace {

// Replaces the state of every section by the content of `sections` in one pass (to put back a copy of
// the open project); false with a message on bad data.
bool LoadSections(const nlohmann::json& sections, std::string* error)
{
    ResetProject();
    for (auto& [name, section] : State().sections) {
        if (section.prepare) {
            static const nlohmann::json kNone;
            std::string why;
            std::function<void()> install = section.prepare(sections.contains(name) ? sections[name] : kNone, &why);
            if (!install) {
                if (error) *error = "bad section " + name + ": " + why;
                return false;
            }
            install();
            continue;
        }
        if (!sections.contains(name) || !section.load) continue;
        bool ok = false;
        try {
            ok = section.load(sections[name]);
        } catch (const std::exception& e) {
            if (error) *error = "bad section " + name + ": " + e.what();
            return false;
        }
        if (!ok) {
            if (error) *error = "bad section " + name;
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// A guid as two words of its 16 bytes, in text order.
struct GuidKey {
    std::uint64_t high = 0, low = 0;
    bool operator==(const GuidKey& o) const { return high == o.high && low == o.low; }
};

struct GuidKeyHash {
    std::size_t operator()(const GuidKey& k) const
    {
        std::uint64_t z = k.high ^ (k.low * 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(z ^ (z >> 27));
    }
};

GuidKey KeyOf(const std::uint8_t (&bytes)[16])
{
    GuidKey key;
    for (int i = 0; i < 8; ++i) {
        key.high = key.high << 8 | bytes[i];
        key.low = key.low << 8 | bytes[8 + i];
    }
    return key;
}

// Every guid a project file's text names, wherever it stands (an element's, an attribute's, an add-on
// object's, the two of a library part's unique identifier, a link's ends, ...): a scan of the text, far
// cheaper than a walk over the values read from it.
std::vector<GuidKey> GuidsOf(const std::string& text)
{
    std::vector<GuidKey> keys;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (end - at >= 38) {
        const char* brace = static_cast<const char*>(std::memchr(at, '{', static_cast<std::size_t>(end - at) - 37));
        if (brace == nullptr) break;
        GS::Guid guid;
        if (brace[37] == '}' && guid.FromString(std::string(brace, 38).c_str()) && !guid.IsNull()) {
            keys.push_back(KeyOf(guid.bytes));
            at = brace + 38;
        } else {
            at = brace + 1;
        }
    }
    return keys;
}

std::unordered_set<GuidKey, GuidKeyHash>& HeldGuids()
{
    static std::unordered_set<GuidKey, GuidKeyHash> held;
    return held;
}

}  // namespace

bool IsHeldGuid(const std::uint8_t (&bytes)[16])
{
    const std::unordered_set<GuidKey, GuidKeyHash>& held = HeldGuids();
    return !held.empty() && held.count(KeyOf(bytes)) != 0;
}

ProjectInstaller ReadProjectFile(const std::string& path, std::string* error)
{
    auto fail = [&](const std::string& msg) -> ProjectInstaller {
        if (error) *error = msg;
        return nullptr;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot read " + path);
    std::stringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return fail("cannot read " + path);
    const std::string text = buf.str();
    auto root = std::make_shared<nlohmann::json>(nlohmann::json::parse(text, nullptr, false));
    if (root->is_discarded() || !root->is_object()) return fail(path + " is not a project file (damaged or cut short)");
    const nlohmann::json& format = (*root)["format"];
    if (!format.is_string() || format.get<std::string>() != kFormat) return fail(path + " is not a project file");
    const nlohmann::json& version = (*root)["version"];
    if (!version.is_number_integer() || version.get<std::int64_t>() < 1) return fail(path + ": bad format version");
    if (version.get<std::int64_t>() > kFormatVersion) return fail(path + " was written by a newer host");
    if (!root->contains("sections") || !(*root)["sections"].is_object()) return fail(path + ": no sections");
    const nlohmann::json& sections = (*root)["sections"];
    // Every section is read and checked before anything changes.
    std::vector<std::function<void()>> installs;
    bool legacy = false;
    for (auto& [name, section] : State().sections) {
        if (!section.prepare) {
            legacy = legacy || (section.load && sections.contains(name));
            installs.emplace_back();
            continue;
        }
        static const nlohmann::json kNone;
        std::string why;
        std::function<void()> install;
        try {
            install = section.prepare(sections.contains(name) ? sections[name] : kNone, &why);
        } catch (const std::exception& e) {
            why = e.what();
            install = nullptr;
        }
        if (!install) return fail(path + ": bad section " + name + (why.empty() ? std::string() : ": " + why));
        installs.push_back(std::move(install));
    }
    // What the file names by guid keeps its guid for the rest of the session once the file is open.
    auto held = std::make_shared<std::vector<GuidKey>>(GuidsOf(text));
    return [root, installs = std::move(installs), legacy, path, held](std::string* error) {
        // Sections that only load in place are put back from a copy of the open project if they fail.
        const nlohmann::json current = legacy ? nlohmann::json::parse(ProjectFileText())["sections"] : nlohmann::json();
        ResetProject();
        const nlohmann::json& sections = (*root)["sections"];
        size_t i = 0;
        for (auto& [name, section] : State().sections) {
            const std::function<void()>& install = installs[i++];
            if (install) {
                install();
                continue;
            }
            if (!section.load || !sections.contains(name)) continue;
            bool ok = false;
            std::string why;
            try {
                ok = section.load(sections[name]);
            } catch (const std::exception& e) {
                why = std::string(": ") + e.what();
            }
            if (!ok) {
                LoadSections(current, nullptr);
                if (error) *error = path + ": bad section " + name + why;
                return false;
            }
        }
        HeldGuids().insert(held->begin(), held->end());
        return true;
    };
}

bool OpenProjectFile(const std::string& path, std::string* error)
{
    ProjectInstaller install = ReadProjectFile(path, error);
    return install && install(error);
}

std::int64_t Now() { return State().clock; }
void AdvanceClock(std::int64_t milliseconds)
{
    if (milliseconds > 0) State().clock += milliseconds;
}

void Seed(std::uint64_t seed) { State().random = seed; }

std::uint64_t NextRandom()
{
    // splitmix64
    std::uint64_t z = (State().random += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace HostEmu

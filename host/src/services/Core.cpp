// Shared state of the host services, the project-file section of the stored data, and small helpers.
#include <limits>
#include <stdexcept>
#include <cstring>

#include <nlohmann/json.hpp>

#include "Services.hpp"

namespace Services {

void Trace(const std::string& entry)
{
    if (HostEmu::IsCallLogging()) HostEmu::LogCall(entry);
}

// With a literal argument this overload is the better match, so no std::string is built at the
// call.
void Trace(const char* entry)
{
    if (HostEmu::IsCallLogging()) HostEmu::LogCall(entry);
}

// Spells the code from its highest byte down: 0x41424344 gives "ABCD". The result has four
// characters whatever the code, so log entries keep their shape.
std::string CodeText(GSType code)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
        // Bytes outside 32 to 126 become '?'. Where char is signed, bytes from 128 up are negative
        // here and fail the first test; where it is unsigned, they fail the second.
        s[i] = (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// Built on the first call, so static constructors in other sources can use it whatever their
// order. The accessors below work the same way.
AddOn& TheAddOn()
{
    static AddOn addOn;
    return addOn;
}

std::vector<std::string>& RegistrationLog()
{
    static std::vector<std::string> log;
    return log;
}

void Record(const std::string& entry)
{
    RegistrationLog().push_back(entry);
    // The entry is kept in the log in either case; the test only spares building the joined string
    // when nobody reads it.
    if (HostEmu::IsCallLogging()) Trace("ACAPI_" + entry);
}

ProjectData& Project()
{
    static ProjectData data;
    return data;
}

// The pointer goes into the vector itself: adding or removing objects, or installing another
// project, makes it stale. Look the object up again after such a step.
StoredAddOnObject* FindAddOnObject(const API_Guid& guid)
{
    for (auto& o : Project().addOnObjects)
        if (o.guid == guid) return &o;
    return nullptr;
}

// A null, dead or empty handle gives an empty vector, so the caller cannot tell them apart from
// the result. The handle stays with the caller.
std::vector<char> HandleBytes(GSHandle handle)
{
    std::vector<char> bytes;
    if (handle == nullptr || !BMIsHandleLive(handle)) return bytes;
    GSSize n = BMGetHandleSize(handle);
    if (n > 0) bytes.assign(*handle, *handle + n);
    return bytes;
}

// The new handle belongs to the caller. Null means that the allocation failed; empty input still
// asks for a handle, of size 0.
GSHandle BytesToHandle(const std::vector<char>& bytes)
{
    GSHandle h = BMAllocateHandle(static_cast<GSSize>(bytes.size()));
    if (h == nullptr) return nullptr;
    // The data pointer of an empty vector may be null, which memcpy must not get even for a length
    // of 0.
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

std::string ToHex(const std::vector<char>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // Without the cast a negative char would give a negative index into the digits. Byte 0x9F
        // gives 9 and 15, so "9f".
        unsigned char u = static_cast<unsigned char>(c);
        s += digits[u >> 4];
        s += digits[u & 15];
    }
    return s;
}

// Reverses ToHex and also takes capital digits. The target is written only on success, so a failed
// call leaves it as it was; empty text succeeds with no bytes.
bool FromHex(const std::string& text, std::vector<char>* bytes)
{
    if (text.size() % 2 != 0) return false;
    std::vector<char> out;
    out.reserve(text.size() / 2);
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = val(text[i]), lo = val(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>((hi << 4) | lo));
    }
    *bytes = std::move(out);
    return true;
}

// ---- call depth and queues ----------------------------------------------------------------------

static int g_callDepth = 0;

// Above 0 while add-on code is running. DrainEventLoop looks at it to keep queued work from
// starting inside such a call.
int CallDepth() { return g_callDepth; }
CallScope::CallScope() { ++g_callDepth; }
// Being a destructor, this lowers the depth on every way out of the scope, an early return or an
// exception included.
CallScope::~CallScope() { --g_callDepth; }

// An entry owns its params handle: Pump kills it after the run, and ResetProjectState kills it for
// commands that are dropped.
std::deque<PostedCommand>& PostedCommands()
{
    static std::deque<PostedCommand> q;
    return q;
}

std::deque<API_Neig>& PendingSelectionNotifications()
{
    static std::deque<API_Neig> q;
    return q;
}

std::deque<std::function<void()>>& PendingNotifications()
{
    static std::deque<std::function<void()>> q;
    return q;
}

bool IsOwnedByCurrentMember(short owner)
{
    const ProjectData& p = Project();
    // Outside teamwork the owner number is ignored and everything counts as owned.
    return !p.teamwork || owner == p.currentMember;
}

// ---- project-file section -----------------------------------------------------------------------

static std::string Utf8(const GS::UniString& s) { return s.ToUtf8(); }
static GS::UniString Uni(const std::string& s) { return GS::UniString::FromUtf8(s); }

// Bytes are written as hex text because a JSON string must be valid UTF-8, which raw data need not
// be. PrepareSection reads the same keys, so a change of name or type here needs the same change
// there.
static void SaveSection(nlohmann::json& out)
{
    const ProjectData& p = Project();
    nlohmann::json md = nlohmann::json::array();
    for (const auto& [name, d] : p.modulData) {
        md.push_back({{"name", GS::Utf16ToUtf8(name)},
                      {"version", d.dataVersion},
                      {"platformSign", d.platformSign},
                      {"hasHandle", d.hasHandle},
                      {"bytes", ToHex(d.bytes)}});
    }
    nlohmann::json objs = nlohmann::json::array();
    for (const auto& o : p.addOnObjects) {
        objs.push_back({{"guid", Utf8(APIGuidToString(o.guid))},
                        {"name", Utf8(o.name)},
                        {"hasContent", o.hasContent},
                        {"unique", o.unique},
                        {"owner", o.owner},
                        {"bytes", ToHex(o.bytes)}});
    }
    nlohmann::json members = nlohmann::json::array();
    for (const auto& m : p.members)
        members.push_back({{"id", m.id}, {"fullName", Utf8(m.fullName)}, {"loginName", Utf8(m.loginName)}});
    out = {{"modulData", md},
           {"addOnObjects", objs},
           {"teamwork", {{"on", p.teamwork}, {"currentMember", p.currentMember}, {"members", members}}}};
}

// An integer of the file that must fit its field exactly.
template <class T>
static T Ranged(const nlohmann::json& j)
{
    // A number written as 2.0 is a float to the JSON library and is refused, even though its value
    // is whole.
    if (!j.is_number_integer()) throw std::invalid_argument("expected an integer");
    const auto v = j.get<long long>();
    // Compared in the wide type before the cast, which would otherwise change the value silently:
    // 40000 read as a short exceeds 32767 and throws.
    if (v < static_cast<long long>(std::numeric_limits<T>::min()) || v > static_cast<long long>(std::numeric_limits<T>::max()))
        throw std::out_of_range("integer out of range");
    return static_cast<T>(v);
}

// First half of a two-step load: returns the function that installs the section, or an empty one
// with the error text set. The live project is touched only when the returned function runs.
static std::function<void()> PrepareSection(const nlohmann::json& in, std::string* error)
{
    // Everything is read into a fresh record first: a bad section changes nothing.
    auto bad = [&](const char* what) -> std::function<void()> {
        if (error) *error = what;
        return nullptr;
    };
    // A null section is accepted, and its installer leaves the project as it is.
    if (in.is_null()) return [] {};
    // Shared because std::function needs a copyable target, which a lambda holding a unique_ptr is
    // not.
    auto freshPtr = std::make_shared<ProjectData>();
    ProjectData& fresh = *freshPtr;
    // A missing key, a wrong type and a failed Ranged all throw, and the handler below turns them
    // into the error text.
    try {
        if (!in.is_object()) return bad("the section must be an object");
        for (const auto& e : in.at("modulData")) {
            StoredModulData d;
            d.dataVersion = Ranged<Int32>(e.at("version"));
            d.platformSign = Ranged<UInt16>(e.at("platformSign"));
            d.hasHandle = e.at("hasHandle").get<bool>();
            if (!FromHex(e.at("bytes").get<std::string>(), &d.bytes)) return bad("module data: bad bytes");
            std::u16string name = GS::Utf8ToUtf16(e.at("name").get<std::string>());
            // Checked before the insert, as operator[] would silently replace the first record.
            if (fresh.modulData.count(name)) return bad("module data stored twice under one name");
            fresh.modulData[name] = std::move(d);
        }
        for (const auto& e : in.at("addOnObjects")) {
            StoredAddOnObject o;
            std::string g = e.at("guid").get<std::string>();
            o.guid = APIGuidFromString(g.c_str());
            if (IsNullGuid(o.guid)) return bad("add-on object without a guid");
            o.name = Uni(e.at("name").get<std::string>());
            o.hasContent = e.at("hasContent").get<bool>();
            o.unique = e.at("unique").get<bool>();
            o.owner = Ranged<short>(e.at("owner"));
            if (!FromHex(e.at("bytes").get<std::string>(), &o.bytes)) return bad("add-on object: bad bytes");
            for (const auto& other : fresh.addOnObjects)
                if (other.guid == o.guid) return bad("add-on object stored twice");
            fresh.addOnObjects.push_back(std::move(o));
        }
        const auto& tw = in.at("teamwork");
        fresh.teamwork = tw.at("on").get<bool>();
        fresh.currentMember = Ranged<short>(tw.at("currentMember"));
        for (const auto& m : tw.at("members"))
            fresh.members.push_back(
                {Ranged<short>(m.at("id")), Uni(m.at("fullName").get<std::string>()), Uni(m.at("loginName").get<std::string>())});
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
    return [freshPtr] {
        ProjectData& p = Project();
        // The fresh record holds only defaults for these two, and the move below replaces the
        // whole record, so the live values are carried over first.
        freshPtr->untitled = p.untitled;
        freshPtr->projectPath = p.projectPath;
        // This empties the prepared record, so the installer is good for one run.
        p = std::move(*freshPtr);
    };
}

static void ResetSection()
{
    ProjectData& p = Project();
    p.modulData.clear();
    p.addOnObjects.clear();
    p.teamwork = false;
    p.currentMember = 0;
    p.members.clear();
    // The project's file name belongs to the host's project actions, not to the file's content.
    ResetProjectState();
}

// Drops the queued work of the old project without running it: no notification is delivered and no
// command callback is called.
void ResetProjectState()
{
    ResetSelectionState();
    ResetNotificationState();
    ResetTeamworkState();
    PendingSelectionNotifications().clear();
    PendingNotifications().clear();
    // The handles must go before the queue is cleared, since the entries hold the only reference
    // kept here.
    for (auto& c : PostedCommands())
        if (c.params) BMKillHandle(&c.params);
    PostedCommands().clear();
    HostServices::ResetModelViewOptions();
}

namespace {
struct SectionRegistration {
    // Runs during static initialisation, so the section is known before main starts.
    SectionRegistration()
    {
        HostEmu::RegisterProjectSection({"services", SaveSection, nullptr, ResetSection, PrepareSection});
    }
} g_sectionRegistration;
}  // namespace

}  // namespace Services

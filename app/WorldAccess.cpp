// The element world as the script commands read it.
#include "WorldAccess.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "HostEmu.hpp"
#include "Script.hpp"

namespace WorldAccess {

using Script::Error;

// Guards may nest: ReadStories opens one inside a caller's own. The inner guard finds logging
// already off, records false and leaves it off when it ends, so only the guard that turned logging
// off turns it on again.
QuietCalls::QuietCalls() : was_(HostEmu::IsCallLogging())
{
    if (was_) HostEmu::SetCallLogging(false);
}

QuietCalls::~QuietCalls()
{
    if (was_) HostEmu::SetCallLogging(true);
}

namespace {

const KindName kKinds[] = {
    {"fall-line", "{570F1E03-C4BA-4245-AF93-53264B43474A}"},
    {"spot-level", "{BF672E24-97BF-4233-8241-9ED725B681B3}"},
    {"terrain-surface", "{662BC977-65AF-42BD-BC35-8C06A632158B}"},
    {"ridge-line", "{D646AE6E-2673-452D-96FE-E4D8379EA368}"},
    {"options", "{52D6E2C2-077B-4346-9111-95D2EBA9E5A3}"},
};

}  // namespace

const KindName* FindKind(const std::string& text)
{
    std::string t = text;
    // "Spot_Level" becomes "spot-level". The cast to unsigned char is needed because tolower is
    // undefined for negative char values.
    for (char& c : t) c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& k : kKinds)
        if (t == k.name) return &k;
    return nullptr;
}

std::string KindOfUnId(const std::string& unid)
{
    // The 38 characters are one guid with its braces, so whatever follows the main guid in the id
    // is ignored. An empty or shorter id matches no kind.
    for (const auto& k : kKinds)
        if (unid.compare(0, 38, k.mainGuid) == 0) return k.name;
    return {};
}

std::string UnIdOf(const API_Element& e) { return HostWorld::ElementLibPartUnId(e.header.guid); }

StoryState ReadStories()
{
    QuietCalls quiet;
    API_StoryInfo info;
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    if (GSErrCode err = ACAPI_Environment(APIEnv_GetStorySettingsID, &info))
        throw Error("cannot read the stories: " + Script::ErrText(err));
    StoryState s;
    s.first = info.firstStory;
    s.active = info.actStory;
    s.fromOne = info.skipNullFloor;
    // The handle's byte size gives the number of stories; without a handle the list stays empty.
    std::size_t n = info.data ? static_cast<std::size_t>(BMGetHandleSize(reinterpret_cast<GSHandle>(info.data))) / sizeof(API_StoryType) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const API_StoryType& st = (*info.data)[i];
        // The scan stops at the array's end, so a name that fills it without a terminating zero is
        // still read within bounds.
        std::size_t len = 0;
        while (len < std::size(st.uName) && st.uName[len] != 0) ++len;
        s.stories.push_back({st.level, GS::Utf16ToUtf8(std::u16string(st.uName, len))});
    }
    if (info.data) BMKillHandle(reinterpret_cast<GSHandle*>(&info.data));
    return s;
}

Int16 StoryArg(const std::string& text)
{
    StoryState s = ReadStories();
    auto range = [&] {
        return " (stories " + std::to_string(s.first) + ".." + std::to_string(s.first + static_cast<int>(s.stories.size()) - 1) + ")";
    };
    bool number = !text.empty() && std::all_of(text.begin() + (text[0] == '-' ? 1 : 0), text.end(),
                                               [](char c) { return c >= '0' && c <= '9'; });
    if (!number) {
        // Names match exactly, and the lowest story wins among duplicates. With first = -1, the
        // entry at i = 2 is story 1.
        for (std::size_t i = 0; i < s.stories.size(); ++i)
            if (s.stories[i].name == text) return static_cast<Int16>(s.first + static_cast<int>(i));
        throw Error("no story named \"" + text + "\"" + range());
    }
    auto v = Script::ParseInt(text, "a story index");
    // The range is checked before narrowing, so 65536 is refused rather than wrapping to story 0.
    if (v < s.first || v >= s.first + static_cast<std::int64_t>(s.stories.size())) throw Error("no story " + text + range());
    return static_cast<Int16>(v);
}

}  // namespace WorldAccess

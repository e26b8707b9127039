// The element world as the script commands read it: host calls kept out of the call log, the
// add-on's library-part kinds, the stories.
#pragma once
#include <string>
#include <vector>

#include "HostApi.hpp"
#include "HostWorld.hpp"

namespace WorldAccess {

// Host calls made by the commands on the script's behalf stay out of the host-call log, so that a
// scenario's call expectations see only the add-on's calls.
class QuietCalls {
public:
    QuietCalls();
    ~QuietCalls();
    QuietCalls(const QuietCalls&) = delete;
    QuietCalls& operator=(const QuietCalls&) = delete;

private:
    bool was_;
};

// The add-on's library parts by kind ("spot-level", "fall-line", ...) and their main guids.
struct KindName {
    const char* name;
    const char* mainGuid;
};
const KindName* FindKind(const std::string& text);  // case and '_' for '-' do not matter; nullptr for none
std::string KindOfUnId(const std::string& unid);    // "" for a part that is none of the kinds

// The unique id of the element's library part ("" for other elements or a part no longer loaded).
std::string UnIdOf(const API_Element& e);

struct StoryState {
    Int16 first = 0;
    Int16 active = 0;
    bool fromOne = false;
    std::vector<HostWorld::Story> stories;  // bottom up from `first`
};
StoryState ReadStories();
// A story named by its index or its name; Script::Error when the project has none such.
Int16 StoryArg(const std::string& text);

}  // namespace WorldAccess

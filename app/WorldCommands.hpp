// What the element-world commands (cmd_world.cpp) lend the other command files.
#pragma once

#include <string>

#include "HostApi.hpp"

namespace WorldCommands {

// Sets NAME=VALUE in a parameter list as `element create object` takes it: numbers (on/off for
// switches), texts, whole arrays [..;..] and single cells NAME[r,c]. Throws Script::Error for a
// parameter the list lacks or a value that does not fit it.
void AssignParameter(API_AddParType** params, const std::string& key, const std::string& value);

// One element in one line, as `world print` lists it: guid, type, library kind, layer, story, position,
// level, vertices and lock ("(deleted or unknown)" for an element the project does not have).
std::string ElementLine(const API_Guid& guid);

}  // namespace WorldCommands

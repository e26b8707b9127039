// What the element-world commands (cmd_world.cpp) lend the other command files.
#pragma once

#include <string>

#include "HostApi.hpp"

namespace WorldCommands {

// Sets NAME=VALUE in a parameter list as `element create object` takes it: numbers (on/off for
// switches), texts, whole arrays [..;..] and single cells NAME[r,c]. Throws Script::Error for a
// parameter the list lacks or a value that does not fit it.
void AssignParameter(API_AddParType** params, const std::string& key, const std::string& value);

}  // namespace WorldCommands

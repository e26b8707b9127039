// The increment rule of spot-level identifiers: the trailing run of ASCII digits counts up by one
// (leading zeros are dropped: "A009" -> "A10", "007" -> "8"), a text that does not end in a digit gets
// "1" appended, and the empty text becomes "1". The run is added to as a decimal string, so any length
// of digits counts on. An identifier holds at most MaxUnits UTF-16 units.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace SpotLevelIdentifier {

// Units an identifier holds: a host parameter text of 256 units with its terminating zero.
constexpr std::size_t MaxUnits = 255;

// The identifier after `current`; nullopt when it would be longer than MaxUnits (the counter then
// stays where it is).
std::optional<std::u16string> Next(std::u16string_view current);

}  // namespace SpotLevelIdentifier

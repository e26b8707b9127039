/*
 * Computes the next identifier by string arithmetic: the text is split before its trailing digits,
 * the digits are incremented, and both parts are joined again.
 */
#include "levels/SpotLevelIdentifier.hpp"

namespace SpotLevelIdentifier {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::optional<std::u16string> Next(std::u16string_view current)
{
    std::size_t runStart = current.size();
    while (runStart > 0 && IsDigit(current[runStart - 1])) --runStart;

    std::u16string next(current.substr(0, runStart));
    if (runStart == current.size()) {
        next += u'1';
    } else {
        // The run without its leading zeros (at least one digit stays), plus one with carry.
        std::size_t first = runStart;
        while (first + 1 < current.size() && current[first] == u'0') ++first;
        std::u16string run(current.substr(first));
        // Trailing nines become zeros until a smaller digit takes the carry, so "A199" gives
        // "A200"; i reaches 0 when all were nines, and "99" becomes "100".
        std::size_t i = run.size();
        while (i > 0 && run[i - 1] == u'9') run[--i] = u'0';
        if (i == 0)
            run.insert(run.begin(), u'1');
        else
            ++run[i - 1];
        next += run;
    }
    if (next.size() > MaxUnits) return std::nullopt;
    return next;
}

}  // namespace SpotLevelIdentifier

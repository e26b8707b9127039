// RARUrud: text and number utilities.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/RARUrud.hpp"

// Filters the text down to digits, signs and points before parsing, so other characters vanish
// instead of ending the number: "3,5 m" becomes "3.5" and "12 m 5" becomes "125". On failure
// *value keeps its old content.
bool RARUrud::ConvertToNum(const char* text, double* value)
{
    if (text == nullptr || value == nullptr)
        return false;
    std::string kept;
    for (const char* p = text; *p != 0 && kept.size() < 49; ++p) {
        const char c = *p;
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')
            kept.push_back(c);
        else if (c == ',')
            kept.push_back('.');
    }
    // One number as the C library's "%lf" reads it, independent of the process locale: an optional
    // sign, then digits with at most one decimal point; it stops at the first character that cannot
    // continue the number.
    std::size_t pos = 0;
    bool negative = false;
    if (pos < kept.size() && (kept[pos] == '+' || kept[pos] == '-')) {
        negative = kept[pos] == '-';
        ++pos;
    }
    // from_chars accepts a minus but no plus, so the sign is taken off by hand above. A second
    // sign is refused here; otherwise "+-5" would be read as -5.
    if (pos >= kept.size() || kept[pos] == '+' || kept[pos] == '-')
        return false;
    double v = 0.0;
    const char* first = kept.data() + pos;
    const char* last = kept.data() + kept.size();
    const auto result = std::from_chars(first, last, v, std::chars_format::fixed);
    // "1,234.5" was kept as "1.234.5" and gives 1.234, because parsing stops at the second point.
    // A lone "." or a value too large for a double fails here.
    if (result.ec != std::errc() || result.ptr == first)
        return false;
    *value = negative ? -v : v;
    return true;
}

// Appends to tokens without clearing them. A run of white space counts as one gap, so " a  bc "
// adds "a" and "bc" and never an empty token.
void RARUrud::SplitStringWhiteSpace(const GS::UniString& text, GS::PagedArray<GS::UniString, 8u>& tokens)
{
    const GS::USize n = text.GetLength();
    GS::UIndex i = 0;
    while (i < n) {
        while (i < n && text[i].IsWhiteSpace())
            ++i;
        const GS::UIndex start = i;
        while (i < n && !text[i].IsWhiteSpace())
            ++i;
        if (i > start)
            tokens.Push(text.GetSubstring(start, i - start));
    }
}

// Appends to parts without clearing them and matches the separator as a whole. Neighbouring
// separators give empty parts: "a;;b" split at ";" adds "a", "" and "b".
void RARUrud::SplitString(const GS::UniString& text, const GS::UniString& separator, GS::Array<GS::UniString>& parts)
{
    if (separator.IsEmpty()) {
        parts.Push(text);
        return;
    }
    GS::UIndex from = 0;
    for (;;) {
        const GS::UIndex at = text.FindFirst(separator, from);
        if (at == GS::MaxUIndex) {
            parts.Push(text.GetSubstring(from, text.GetLength() - from));
            return;
        }
        parts.Push(text.GetSubstring(from, at - from));
        from = at + separator.GetLength();
    }
}

// Unlike SplitString, this empties parts first and takes each character of delimiters as a
// separator of its own: "a,;b" with ",;" gives "a", "" and "b".
void RARUrud::GetParts(const GS::UniString& text, const GS::UniString& delimiters, TypVektor<GS::UniString>& parts)
{
    parts.Clear();
    GS::UniString current;
    const GS::USize n = text.GetLength();
    for (GS::UIndex i = 0; i < n; ++i) {
        const GS::UniChar c = text[i];
        if (delimiters.Contains(c)) {
            parts.Append(current);
            current.Clear();
        } else {
            current.Append(c);
        }
    }
    parts.Append(current);
}

void RARUrud::RemoveWhiteSpaces(GS::UniString& text, bool front, bool back)
{
    const GS::USize n = text.GetLength();
    GS::UIndex first = 0;
    while (first < n && text[first].IsWhiteSpace())
        ++first;
    if (first == n)
        return;  // empty, or white space only: left as it is
    GS::UIndex end = n;
    while (end > first && text[end - 1].IsWhiteSpace())
        --end;
    // For "  ab " first is 2 and end is 4; trimming the front alone takes 2 to 5 and leaves "ab ".
    const GS::UIndex from = front ? first : 0;
    const GS::UIndex to = back ? end : n;
    text = text.GetSubstring(from, to - from);
}

// Truncates each share to the wanted decimals, then hands out the missing units one by one from
// the front to bring the sum to 100: 1, 1, 1 without decimals gives 33, 33, 33 and then 34, 33,
// 33. The two vectors must be different objects, because percents is cleared before values is
// read.
void RARUrud::GetPercentsFromValues(const TypVektor<double>& values, TypVektor<double>& percents, int decimals)
{
    percents.Clear();
    const GS::USize n = values.GetSize();
    double sum = 0.0;
    for (GS::UIndex i = 0; i < n; ++i)
        sum += values[i];
    if (std::fabs(sum) < 1e-5) {
        for (GS::UIndex i = 0; i < n; ++i)
            percents.Append(0.0);
        return;
    }
    const double f = decimals > 0 ? std::pow(10.0, decimals) : 1.0;
    double total = 0.0;
    for (GS::UIndex i = 0; i < n; ++i) {
        const double p = std::trunc(values[i] / sum * 100.0 * f) / f;
        percents.Append(p);
        total += p;
    }
    double d = total - 100.0;
    const double c = 1.0 / f;
    // One unit of the last decimal is c. The 1e-5 lets a difference that rounding left just under
    // a unit still count as one; if a pass over the entries is not enough, another follows.
    while (std::fabs(d) >= c - 1e-5) {
        bool changed = false;
        for (GS::UIndex i = 0; i < percents.GetSize() && std::fabs(d) >= c - 1e-5; ++i) {
            if (std::fabs(percents[i]) < 1e-5)
                continue;
            // Negative values can push the total above 100: 8, -1, -1 gives 133, -16, -16, which
            // sum to 101, so the first drops to 132.
            if (d > 0) {
                percents[i] -= c;
                d -= c;
            } else {
                percents[i] += c;
                d += c;
            }
            changed = true;
        }
        // Every percentage is 0: the difference has nowhere to go.
        if (!changed)
            break;
    }
}

void RARUrud::DotToComa(char* text)
{
    if (text == nullptr)
        return;
    char* dot = CHSearchCharLeft(".", text);
    if (dot != nullptr)
        *dot = ',';
}

// Works in place: "2.500" becomes "2.5", and "3.00" loses its zeros and then the bare point. The
// first character always stays.
void RARUrud::RemoveTrailingZeroes(char* text)
{
    if (text == nullptr)
        return;
    // Only the fraction of a decimal number has zeros to lose: "100" keeps its own.
    if (std::strchr(text, '.') == nullptr && std::strchr(text, ',') == nullptr)
        return;
    std::size_t n = std::strlen(text);
    while (n > 1 && text[n - 1] == '0')
        text[--n] = 0;
    if (n > 1 && (text[n - 1] == '.' || text[n - 1] == ','))
        text[--n] = 0;
}

bool RARUrud::GetTextBetweenDelimiters(const char* text, char* output, std::size_t outputSize, const char* startMarker,
                                       const char* endMarker, bool /*unused*/)
{
    if (text == nullptr || startMarker == nullptr)
        return false;
    const char* start = std::strstr(text, startMarker);
    if (start == nullptr)
        return false;
    start += std::strlen(startMarker);
    // Without an end marker, or when it does not occur after the start marker, the result runs to
    // the end of the text and still counts as found.
    const char* end = (endMarker != nullptr && *endMarker != 0) ? std::strstr(start, endMarker) : nullptr;
    std::size_t len = end != nullptr ? static_cast<std::size_t>(end - start) : std::strlen(start);
    if (output != nullptr && outputSize > 0) {
        if (len > outputSize - 1)
            len = outputSize - 1;
        std::memcpy(output, start, len);
        output[len] = 0;
    }
    return true;
}

double RARUrud::DetermineTextWidth(short font, double size, short face, const char* text)
{
    if (text == nullptr)
        return 0.0;
    API_TextLinePars pars;
    pars.font = font;
    pars.size = size;
    pars.face = face;
    pars.slant = 1.5707963267948966;
    pars.angle = 0.0;
    pars.lineStr = text;
    pars.lineLen = 0;
    pars.index = 0;
    double length = 0.0;
    // A failed measurement yields 0, which CutLeftTextInto takes as a text that fits any ordinary
    // width.
    if (ACAPI_Goodies(APIAny_GetTextLineLengthID, &pars, &length) != NoError)
        return 0.0;
    return length;
}

namespace {

// The first `count` bytes of the text, not ending inside a UTF-8 character.
std::string PrefixBytes(const std::string& text, std::size_t count)
{
    if (count >= text.size())
        return text;
    // Bytes of the form 10xxxxxx continue a character. For "aéb" and a count of 2, byte 2 is such
    // a byte, so the cut moves back to 1 and leaves "a".
    while (count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
        --count;
    return text.substr(0, count);
}

}  // namespace

// Shortens the text in place by binary search for the longest beginning that fits together with
// "...". At most n - 3 bytes are kept, so the result is never longer than the text it replaces.
void RARUrud::CutLeftTextInto(short font, double size, short face, double width, char* text)
{
    if (text == nullptr || *text == 0)
        return;
    std::string copy(text, std::min<std::size_t>(std::strlen(text), 255));
    if (DetermineTextWidth(font, size, face, text) < width - 1e-5)
        return;
    std::size_t n = copy.size();
    if (n > 252) {
        n = 252;
        copy.resize(252);
    }
    if (n < 3) {
        std::strcpy(text, ".");
        return;
    }
    auto candidateFor = [&](std::size_t mid) {
        return (mid < n - 3 ? PrefixBytes(copy, mid + 1) : PrefixBytes(copy, n - 3)) + "...";
    };
    std::size_t lo = 0;
    std::size_t hi = n - 1;
    do {
        const std::size_t mid = (lo + hi) / 2;
        if (DetermineTextWidth(font, size, face, candidateFor(mid).c_str()) < width)
            lo = mid;
        else
            hi = mid;
    } while (lo + 1 < hi);
    // No tried length fitted, so even the shortest candidate with its dots is too wide and a
    // single point stands in.
    if (lo == 0) {
        std::strcpy(text, ".");
        return;
    }
    const std::string result = candidateFor(lo);
    std::memcpy(text, result.c_str(), result.size() + 1);
}

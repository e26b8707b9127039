/*
 * Converts text between UTF-8 and UTF-16, and implements a string held as UTF-16 units together
 * with its searching, cutting, case and number operations. UTF-8 input is decoded by a single
 * sequence reader, which the validity check and the converter share, so both agree on what is
 * malformed. Positions and lengths count 16-bit units, so a character above U+FFFF takes two.
 * Numbers are parsed in two steps: the text is reduced to plain ASCII and checked against a strict
 * grammar, and only then handed to the C library.
 */
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GS/UniString.hpp"

namespace GS {

bool UniChar::IsWhiteSpace() const
{
    switch (c_) {
        case u' ': case u'\t': case u'\n': case u'\r': case u'\v': case u'\f':
        case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            // The run 0x2000 to 0x200A is tested as a range. The zero width space 0x200B falls
            // just outside it and is not trimmed.
            return c_ >= 0x2000 && c_ <= 0x200A;
    }
}

// Decodes one sequence starting at byte i and returns its length, 1 to 4. The result is 0 at the
// end of the text or for malformed input, and then codePoint is left untouched, so callers must
// test the length before using it.
size_t Utf8SequenceAt(const std::string& text, size_t i, UInt32* codePoint)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    if (i >= n) return 0;
    unsigned char c = s[i];
    UInt32 cp = 0;
    size_t len = 0;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    // A stray continuation byte matches none of the lead patterns and leaves len at 0. The second
    // test keeps the loop below from reading past the end when the last sequence is cut short.
    if (len == 0 || i + len > n) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Smallest code point that needs each length, indexed by len. It rejects overlong forms: C0 80
    // decodes to 0 with len 2, which is below 0x80. Surrogate values and anything above 0x10FFFF
    // are refused as well.
    static const UInt32 minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    *codePoint = cp;
    return len;
}

bool IsValidUtf8(const std::string& text)
{
    UInt32 cp = 0;
    for (size_t i = 0; i < text.size();) {
        size_t len = Utf8SequenceAt(text, i, &cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    // The byte count is a sufficient upper bound, because no sequence yields more units than it
    // has bytes.
    out.reserve(text.size());
    size_t n = text.size(), i = 0;
    while (i < n) {
        UInt32 cp = 0;
        size_t len = Utf8SequenceAt(text, i, &cp);
        if (len == 0) {  // an invalid byte stands for itself (one unit)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
            ++i;
            continue;
        }
        // Split into a surrogate pair. For U+1F600 the remainder is 0xF600; its upper bits 0x3D
        // give 0xD83D and its low ten bits 0x200 give 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        UInt32 cp = text[i];
        // The length test comes before text[i + 1] is looked at, so a high surrogate in last place
        // falls through to the replacement branch.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low half is already used; without this step the loop would meet it again and
            // treat it as unpaired.
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // unpaired surrogate
        }
        if (cp < 0x80) out.push_back(static_cast<char>(cp));
        else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

UniString::UniString(const char16_t* units)
{
    if (units != nullptr) s_ = units;
}

// Copies exactly count units and does not stop at a zero unit, so the caller must provide that
// many. A null pointer gives an empty string.
UniString::UniString(const char16_t* units, USize count)
{
    if (units != nullptr) s_.assign(units, count);
}

// The code argument is ignored; the bytes are read as UTF-8 whatever is passed.
UniString::UniString(const char* text, GSCharCode)
{
    if (text != nullptr) s_ = Utf8ToUtf16(text);
}

// Formats in two passes, the first only measuring the length. A formatting error or an empty
// result gives an empty string.
UniString UniString::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up the list it is given, so it works on a copy and leaves args
    // intact for the second pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string buf(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The extra byte is for the terminator, which lands on the string's own closing zero.
    if (n > 0) std::vsnprintf(buf.data(), buf.size() + 1, format, args);
    va_end(args);
    return UniString(buf.c_str(), CC_UTF8);
}

std::string UniString::ToCStr(GSCharCode) const { return Utf16ToUtf8(s_); }

UIndex UniString::FindFirst(UniChar c, UIndex from) const
{
    size_t p = s_.find(static_cast<char16_t>(c), from);
    return p == std::u16string::npos ? MaxUIndex : static_cast<UIndex>(p);
}

// The result is a unit index, or MaxUIndex when nothing is found. A from beyond the end simply
// finds nothing.
UIndex UniString::FindFirst(const UniString& text, UIndex from) const
{
    size_t p = s_.find(text.s_, from);
    return p == std::u16string::npos ? MaxUIndex : static_cast<UIndex>(p);
}

UIndex UniString::FindLast(UniChar c) const
{
    size_t p = s_.rfind(static_cast<char16_t>(c));
    return p == std::u16string::npos ? MaxUIndex : static_cast<UIndex>(p);
}

// compare clamps the range to the units present, so a text longer than this string compares
// unequal without a separate length test.
bool UniString::BeginsWith(const UniString& text) const { return s_.compare(0, text.s_.size(), text.s_) == 0; }

bool UniString::EndsWith(const UniString& text) const
{
    // The size test must come first, since the subtraction would wrap around for a longer text.
    return s_.size() >= text.s_.size() && s_.compare(s_.size() - text.s_.size(), text.s_.size(), text.s_) == 0;
}

UniString UniString::GetSubstring(UIndex from, USize length) const
{
    // substr throws when from is past the end, hence the early return. A length that is too large
    // is cut to what remains.
    if (from >= s_.size()) return UniString();
    return UniString(s_.substr(from, length));
}

UniString UniString::GetSuffix(USize length) const
{
    if (length >= s_.size()) return *this;
    return UniString(s_.substr(s_.size() - length));
}

// Replaces from left to right and returns the number of replacements.
USize UniString::ReplaceAll(const UniString& what, const UniString& with)
{
    // An empty pattern matches at each position, so the loop below would not end.
    if (what.s_.empty()) return 0;
    USize count = 0;
    size_t pos = 0;
    while ((pos = s_.find(what.s_, pos)) != std::u16string::npos) {
        s_.replace(pos, what.s_.size(), with.s_);
        // Continue behind the inserted text so that it is not searched again. Replacing "a" by
        // "aa" in "aaa" moves pos through 0, 2, 4 and stops after three replacements.
        pos += with.s_.size();
        ++count;
    }
    return count;
}

void UniString::TrimLeft()
{
    size_t i = 0;
    while (i < s_.size() && UniChar(s_[i]).IsWhiteSpace()) ++i;
    s_.erase(0, i);
}

void UniString::TrimRight()
{
    size_t n = s_.size();
    while (n > 0 && UniChar(s_[n - 1]).IsWhiteSpace()) --n;
    s_.resize(n);
}

void UniString::Trim()
{
    // Cutting the right end first leaves fewer units for TrimLeft to move down.
    TrimRight();
    TrimLeft();
}

// Only the ASCII letters change; accented and other letters stay as they are, and so does the
// length. ToLowerCase has the same limit.
UniString UniString::ToUpperCase() const
{
    UniString r(*this);
    for (auto& c : r.s_)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return r;
}

UniString UniString::ToLowerCase() const
{
    UniString r(*this);
    for (auto& c : r.s_)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return r;
}

// Replaces the contents of parts and returns their number. "a,,b" split at "," gives "a", "" and
// "b", or just "a" and "b" with SkipEmptyParts.
USize UniString::Split(const UniString& separator, Array<UniString>* parts, SplitMode mode) const
{
    if (parts == nullptr) return 0;
    parts->Clear();
    auto add = [&](std::u16string piece) {
        if (mode == SkipEmptyParts && piece.empty()) return;
        parts->Push(UniString(std::move(piece)));
    };
    // An empty separator cannot divide anything, so the whole text becomes the single part.
    if (separator.s_.empty()) {
        add(s_);
        return parts->GetSize();
    }
    size_t start = 0, pos;
    while ((pos = s_.find(separator.s_, start)) != std::u16string::npos) {
        add(s_.substr(start, pos - start));
        start = pos + separator.s_.size();
    }
    // The rest after the last separator. If the text ends with a separator, start equals the size
    // and this adds an empty part, subject to the mode.
    add(s_.substr(start));
    return parts->GetSize();
}

bool UniString::IsEqual(const UniString& o, CaseComparison cmp) const
{
    if (cmp == CaseSensitive) return s_ == o.s_;
    // Case is ignored through ToLowerCase, so for ASCII letters only.
    return ToLowerCase().s_ == o.ToLowerCase().s_;
}

UniString ValueToUniString(Int32 value) { return UniString(std::to_string(value)); }
UniString ValueToUniString(UInt32 value) { return UniString(std::to_string(value)); }
UniString ValueToUniString(Int64 value) { return UniString(std::to_string(value)); }

UniString ValueToUniString(double value)
{
    char buf[64];
    // Fifteen significant digits keep short decimals readable: 0.1 prints as 0.1, where seventeen
    // digits would show 0.10000000000000001. Some values therefore do not read back bit for bit.
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return UniString(buf);
}

namespace {

// Strips white space around the text when allowed; false when the remainder is empty.
bool NumberBody(const UniString& text, Int32 whiteSpaceMode, std::string* body)
{
    UniString t(text);
    // In other modes the blanks stay in the text, and IsNumberText then rejects them.
    if (whiteSpaceMode == 0) t.Trim();
    if (t.IsEmpty()) return false;
    for (UIndex i = 0; i < t.GetLength(); ++i)
        if (t[i] > 0x7F) return false;
    *body = t.ToUtf8();
    return true;
}

// Accepts an optional sign and digits, plus a decimal point and exponent if allowFraction is set.
// "5." and ".5" pass, "." and "1e" do not. This also keeps out forms strtod would take, such as
// "inf" or hexadecimal.
bool IsNumberText(const std::string& s, bool allowFraction)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++digits; }
    if (allowFraction && i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++digits; }
    }
    if (digits == 0) return false;
    if (allowFraction && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++exp; }
        if (exp == 0) return false;
    }
    return i == s.size();
}

}  // namespace

// On failure value keeps its old contents. The unnamed parameter has no effect.
bool UniStringToValue(const UniString& text, Int32& value, Int32, Int32 whiteSpaceMode)
{
    std::string body;
    if (!NumberBody(text, whiteSpaceMode, &body) || !IsNumberText(body, false)) return false;
    errno = 0;
    long long v = std::strtoll(body.c_str(), nullptr, 10);
    // ERANGE covers what does not fit long long, the comparisons what does not fit Int32:
    // 2147483648 parses but is refused.
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<Int32>(v);
    return true;
}

bool UniStringToValue(const UniString& text, double& value, Int32, Int32 whiteSpaceMode)
{
    std::string body;
    if (!NumberBody(text, whiteSpaceMode, &body) || !IsNumberText(body, true)) return false;
    errno = 0;
    double v = std::strtod(body.c_str(), nullptr);  // the host runs in the "C" locale
    // Only overflow is an error. "1e999" is refused, while a number too small to represent is
    // accepted as the tiny or zero result of strtod.
    if (errno == ERANGE && std::isinf(v)) return false;
    value = v;
    return true;
}

}  // namespace GS

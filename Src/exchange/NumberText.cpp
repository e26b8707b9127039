#include "exchange/NumberText.hpp"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "foundation/RARUrud.hpp"

namespace NumberText {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The "C" locale, made once, for strtod_l.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// A decimal token (IsDecimalToken) of at most 19 significant digits whose digits, as a whole number, and
// power of ten are exact doubles (below 2^53 and from 10^-22 to 10^22): their product or quotient, one
// rounding, is the correctly rounded value that strtod gives. False for any other token.
bool ExactDecimal(std::u16string_view token, double* value)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::size_t i = 0;
    const std::size_t n = token.size();
    const bool negative = token[0] == u'-';
    if (token[0] == u'+' || token[0] == u'-') ++i;
    uint64_t digits = 0;
    int significant = 0, exponent = 0;
    for (bool fraction = false; i < n; ++i) {
        const char16_t c = token[i];
        if (c == u'.') {
            fraction = true;
            continue;
        }
        if (!IsDigit(c)) break;
        if (digits == 0 && c == u'0') {
            if (fraction) --exponent;
            continue;
        }
        if (++significant > 19) return false;
        digits = digits * 10 + static_cast<uint64_t>(c - u'0');
        if (fraction) --exponent;
    }
    if (i < n) {  // the exponent
        ++i;
        const bool down = token[i] == u'-';
        if (token[i] == u'+' || token[i] == u'-') ++i;
        int e = 0;
        for (; i < n; ++i) {
            if (e > 1000) return false;
            e = e * 10 + (token[i] - u'0');
        }
        exponent += down ? -e : e;
    }
    if (digits > (uint64_t{1} << 53)) return false;
    if (digits == 0) exponent = 0;
    if (exponent < -22 || exponent > 22) return false;
    const double whole = static_cast<double>(digits);
    const double v = exponent >= 0 ? whole * kPowers[exponent] : whole / kPowers[-exponent];
    *value = negative ? -v : v;
    return true;
}

}  // namespace

bool IsDecimalToken(std::u16string_view token)
{
    std::size_t i = 0;
    const std::size_t n = token.size();
    auto digits = [&] {
        const std::size_t start = i;
        while (i < n && IsDigit(token[i])) ++i;
        return i > start;
    };
    if (i < n && (token[i] == u'+' || token[i] == u'-')) ++i;
    if (!digits()) return false;
    if (i < n && token[i] == u'.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n && (token[i] == u'e' || token[i] == u'E')) {
        ++i;
        if (i < n && (token[i] == u'+' || token[i] == u'-')) ++i;
        if (!digits()) return false;
    }
    return i == n;
}

bool TokenToNumber(std::u16string_view token, double* value)
{
    if (value == nullptr) return false;
    if (IsDecimalToken(token)) {
        if (ExactDecimal(token, value)) return true;
        // Only ASCII characters: the units narrow to bytes unchanged (on the stack for usual lengths).
        char shortText[64];
        std::string longText;
        char* bytes = shortText;
        if (token.size() >= sizeof shortText) {
            longText.resize(token.size() + 1);
            bytes = longText.data();
        }
        for (std::size_t i = 0; i < token.size(); ++i) bytes[i] = static_cast<char>(token[i]);
        bytes[token.size()] = 0;
        char* end = nullptr;
        const double v = strtod_l(bytes, &end, CLocale());
        if (end != bytes + token.size() || !std::isfinite(v)) return false;
        *value = v;
        return true;
    }
    const std::string bytes = GS::UniString(std::u16string(token)).ToCStr();
    return RARUrud::ConvertToNum(bytes.c_str(), value);
}

}  // namespace NumberText

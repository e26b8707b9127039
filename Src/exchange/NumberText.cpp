#include "exchange/NumberText.hpp"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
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

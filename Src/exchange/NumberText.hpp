// Numbers in text read from files (LandXML, delimited point files). A token of the form
//   [sign] digits [. digits] [e|E [sign] digits]
// is a decimal number read in the "C" locale, whatever the process locale: "1e3" is 1000, "-1.5E-05" is
// -0.000015. Any other token goes through the lenient reading of RARUrud::ConvertToNum, which keeps only
// digits, signs, "." and "," (as "."): "1,5" is 1.5, "12m" is 12, "inf", "nan" and "x" give nothing. A
// number too large for a double (such as "1e400") gives nothing either.
#pragma once

#include <cstddef>
#include <string_view>

#include "GSRoot.hpp"

namespace NumberText {

// Whether the token has the decimal form above.
bool IsDecimalToken(std::u16string_view token);
// The token's number; false, with *value untouched, when it gives none.
bool TokenToNumber(std::u16string_view token, double* value);

// GS::UniChar::IsWhiteSpace, answered here for ASCII characters (the usual ones in numbers).
inline bool IsWhiteSpace(char16_t c)
{
    if (c < 0x80) return c == u' ' || (c >= u'\t' && c <= u'\r');
    return GS::UniChar::IsWhiteSpace(c);
}

// Calls f(number) for every token of the text that gives a number, in order. Tokens are the maximal
// runs of characters that are not white space (GS::UniChar::IsWhiteSpace).
template <class F>
void ForEachNumber(std::u16string_view text, F f)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && IsWhiteSpace(text[i])) ++i;
        const std::size_t start = i;
        while (i < n && !IsWhiteSpace(text[i])) ++i;
        if (i == start) break;
        double value = 0.0;
        if (TokenToNumber(text.substr(start, i - start), &value)) f(value);
    }
}

}  // namespace NumberText

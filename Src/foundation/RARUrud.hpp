// RARUrud: static utilities of the add-on over the host programming interface. The collection grows
// section by section; each section's members are defined in their own source file
// (RARUrud_<section>.cpp). Add new sections below the existing ones.
#pragma once

#include "APIdefs_Base.h"
#include "APIdefs_Elements.h"
#include "APIdefs_Services.h"
#include "GSRoot.hpp"
#include "TypVektor.hpp"

class RARUrud {
public:
    // ==== Text and number utilities (RARUrud_Text.cpp) ============================================

    // Reads a number leniently: only digits, "+", "-", "." and "," (as ".") are kept, in order, at
    // most 49 of them, and one number is read from what was kept ("1 234,5" gives 1234.5, "12 m"
    // gives 12). False, with *value untouched, when no number can be read.
    static bool ConvertToNum(const char* text, double* value);
    // Appends every maximal run of non-white characters, in order (the list is not emptied first).
    static void SplitStringWhiteSpace(const GS::UniString& text, GS::PagedArray<GS::UniString, 8u>& tokens);
    // Appends the parts between the occurrences of the separator, empty parts included (the list is
    // not emptied first). An empty separator gives the whole text as one part.
    static void SplitString(const GS::UniString& text, const GS::UniString& separator, GS::Array<GS::UniString>& parts);
    // Empties the list, then splits at every character of `delimiters`; empty parts are kept and the
    // rest after the last delimiter is always the final part.
    static void GetParts(const GS::UniString& text, const GS::UniString& delimiters, TypVektor<GS::UniString>& parts);
    // Removes white space at the front and/or the back; a text of white space only stays as it is.
    static void RemoveWhiteSpaces(GS::UniString& text, bool front, bool back);
    // One percentage per value, truncated to `decimals` and corrected so that they add up to 100.
    static void GetPercentsFromValues(const TypVektor<double>& values, TypVektor<double>& percents, int decimals);
    // Replaces the first "." by ",".
    static void DotToComa(char* text);
    // "2.500" gives "2.5", "3.000" gives "3"; a text without "." or "," (such as "100") is left alone.
    static void RemoveTrailingZeroes(char* text);
    // Copies into `output` (of `outputSize` bytes, always terminated) the text after the first start
    // marker up to the next end marker (or the end of the text). False when the start marker is absent.
    static bool GetTextBetweenDelimiters(const char* text, char* output, std::size_t outputSize, const char* startMarker,
                                         const char* endMarker, bool unused = false);
    // Length of the text as one upright line in the font, size and face; 0 when the host refuses.
    static double DetermineTextWidth(short font, double size, short face, const char* text);
    // Shortens the text in place to its longest beginning that, followed by "...", is narrower than
    // the width; "." when not even that fits.
    static void CutLeftTextInto(short font, double size, short face, double width, char* text);
};

/*
 * Compares, searches and copies C strings, with null pointers handled in each function by its own
 * rule.
 */
#include <cstring>

#include "GS/CH.hpp"

bool CHEqualCStrings(const char* a, const char* b)
{
    // Null equals only null here, not "", whereas CHCompareCStrings treats the two as the same.
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
}

Int32 CHCompareCStrings(const char* a, const char* b, CHCaseSensitivity cs)
{
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (;; ++a, ++b) {
        // Unsigned bytes make values above 127 sort after ASCII.
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (cs == CS_CaseInsensitive) {
            if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
            if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

char* CHSearchCharLeft(const char* c, const char* text, Int32 length)
{
    if (c == nullptr || text == nullptr) return nullptr;
    // A negative length searches up to the terminator.
    size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    for (size_t i = 0; i < n && text[i] != '\0'; ++i)
        if (text[i] == *c) return const_cast<char*>(text + i);
    return nullptr;
}

Int32 CHTruncate(const char* source, char* target, Int32 maxLength)
{
    if (target == nullptr || maxLength <= 0) return 0;
    Int32 n = 0;
    // One place stays free for the terminator: "abcdef" with maxLength 4 gives "abc" and returns
    // 3.
    if (source != nullptr)
        while (n < maxLength - 1 && source[n] != '\0') {
            target[n] = source[n];
            ++n;
        }
    target[n] = '\0';
    return n;
}

void CHCopyC(const char* source, char* target)
{
    // There is no length limit, so the target must hold the source and its terminator.
    if (target == nullptr) return;
    std::strcpy(target, source == nullptr ? "" : source);
}

// C-string helpers.
#pragma once
#include "GS/Types.hpp"

enum CHCaseSensitivity { CS_CaseSensitive = 0, CS_CaseInsensitive = 1 };

// Exact, case-sensitive equality (null pointers equal only each other).
bool CHEqualCStrings(const char* a, const char* b);
// <0, 0, >0 like strcmp; CS_CaseInsensitive folds ASCII letters.
Int32 CHCompareCStrings(const char* a, const char* b, CHCaseSensitivity cs = CS_CaseSensitive);
// First occurrence of character c in text (searching from the left); nullptr when absent.
char* CHSearchCharLeft(const char* c, const char* text, Int32 length = -1);
// Copies at most maxLength-1 bytes and terminates; returns the copied length.
Int32 CHTruncate(const char* source, char* target, Int32 maxLength);
void CHCopyC(const char* source, char* target);

// GS::UniString: text as UTF-16 code units, compared and ordered unit by unit.
#pragma once
#include <string>

#include "GS/Array.hpp"
#include "GS/Types.hpp"

namespace GS {

class UniChar {
public:
    UniChar() = default;
    UniChar(char16_t c) : c_(c) {}
    UniChar(char c) : c_(static_cast<char16_t>(static_cast<unsigned char>(c))) {}
    operator char16_t() const { return c_; }
    char16_t GetValue() const { return c_; }
    bool IsWhiteSpace() const;
    static bool IsWhiteSpace(char16_t c) { return UniChar(c).IsWhiteSpace(); }
    bool IsDigit() const { return c_ >= u'0' && c_ <= u'9'; }

private:
    char16_t c_ = 0;
};

enum SplitMode { KeepEmptyParts = 0, SkipEmptyParts = 1 };
enum CaseComparison { CaseSensitive = 0, CaseInsensitive = 1 };

class UniString {
public:
    UniString() = default;
    UniString(const char16_t* units);
    UniString(const char16_t* units, USize count);
    UniString(const std::u16string& units) : s_(units) {}
    // 8-bit text in a host character code (0, 3 and 99 are all UTF-8; an invalid byte becomes one unit).
    UniString(const char* text, GSCharCode code = CC_Default);
    UniString(const std::string& text, GSCharCode code = CC_Default) : UniString(text.c_str(), code) {}
    static UniString FromUtf8(const std::string& text) { return UniString(text.c_str(), CC_UTF8); }
    static UniString Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

    USize GetLength() const { return static_cast<USize>(s_.size()); }
    USize Count() const { return GetLength(); }
    bool IsEmpty() const { return s_.empty(); }
    void Clear() { s_.clear(); }
    UniChar operator[](UIndex idx) const { return s_[idx]; }
    UniChar GetChar(UIndex idx) const { return s_[idx]; }
    void SetChar(UIndex idx, UniChar c) { s_[idx] = c; }
    const char16_t* ToUStr() const { return s_.c_str(); }
    const std::u16string& Std() const { return s_; }
    std::u16string& Std() { return s_; }

    // 8-bit text in a host character code.
    std::string ToCStr(GSCharCode code = CC_Default) const;
    std::string ToUtf8() const { return ToCStr(CC_UTF8); }

    UniString& Append(const UniString& o) { s_ += o.s_; return *this; }
    UniString& Append(UniChar c) { s_ += static_cast<char16_t>(c); return *this; }
    UniString& operator+=(const UniString& o) { return Append(o); }
    UniString& operator+=(UniChar c) { return Append(c); }
    UniString& operator+=(const char* utf8) { return Append(UniString(utf8)); }
    friend UniString operator+(const UniString& a, const UniString& b) { UniString r(a); r += b; return r; }
    friend UniString operator+(const UniString& a, const char* b) { UniString r(a); r += b; return r; }
    friend UniString operator+(const char* a, const UniString& b) { UniString r(a); r += b; return r; }

    // Index of the first occurrence, or MaxUIndex.
    UIndex FindFirst(UniChar c, UIndex from = 0) const;
    UIndex FindFirst(const UniString& text, UIndex from = 0) const;
    UIndex FindLast(UniChar c) const;
    bool Contains(const UniString& text) const { return FindFirst(text) != MaxUIndex; }
    bool Contains(UniChar c) const { return FindFirst(c) != MaxUIndex; }
    bool BeginsWith(const UniString& text) const;
    bool EndsWith(const UniString& text) const;

    UniString GetSubstring(UIndex from, USize length) const;
    UniString GetPrefix(USize length) const { return GetSubstring(0, length); }
    UniString GetSuffix(USize length) const;
    void Insert(UIndex idx, const UniString& text) { s_.insert(idx, text.s_); }
    void Delete(UIndex idx, USize length = 1) { s_.erase(idx, length); }
    void DeleteFirst() { if (!s_.empty()) s_.erase(0, 1); }
    void DeleteLast() { if (!s_.empty()) s_.pop_back(); }
    USize ReplaceAll(const UniString& what, const UniString& with);
    void Trim();  // white space at both ends
    void TrimLeft();
    void TrimRight();
    UniString ToUpperCase() const;  // ASCII letters
    UniString ToLowerCase() const;

    // Splits at every occurrence of the whole separator text. KeepEmptyParts keeps empty pieces
    // (an empty string gives one empty part); returns the number of parts.
    USize Split(const UniString& separator, Array<UniString>* parts, SplitMode mode = KeepEmptyParts) const;
    USize Split(const UniString& separator, SplitMode mode, Array<UniString>* parts) const
    {
        return Split(separator, parts, mode);
    }

    bool IsEqual(const UniString& o, CaseComparison cmp = CaseSensitive) const;
    int Compare(const UniString& o) const { return s_.compare(o.s_); }
    bool operator==(const UniString& o) const { return s_ == o.s_; }
    bool operator!=(const UniString& o) const { return s_ != o.s_; }
    bool operator<(const UniString& o) const { return s_ < o.s_; }
    bool operator>(const UniString& o) const { return s_ > o.s_; }
    bool operator<=(const UniString& o) const { return s_ <= o.s_; }
    bool operator>=(const UniString& o) const { return s_ >= o.s_; }
    bool operator==(const char* utf8) const { return *this == UniString(utf8); }
    bool operator!=(const char* utf8) const { return !(*this == utf8); }

private:
    std::u16string s_;
};

// Decimal text of a number ("C" locale; doubles with up to 15 significant digits, no trailing zeros).
UniString ValueToUniString(Int32 value);
UniString ValueToUniString(UInt32 value);
UniString ValueToUniString(Int64 value);
UniString ValueToUniString(double value);

// Text to number. Accepted forms: optional white space around (white-space mode 0 allows it),
// an optional sign, decimal digits, for doubles an optional '.' fraction and an e/E exponent.
// Conversion mode 1 requires the whole text (after white space) to be the number.
// Returns false and leaves `value` untouched on anything else (empty text, trailing characters, overflow).
bool UniStringToValue(const UniString& text, Int32& value, Int32 conversionMode = 1, Int32 whiteSpaceMode = 0);
bool UniStringToValue(const UniString& text, double& value, Int32 conversionMode = 1, Int32 whiteSpaceMode = 0);

// UTF-8 helpers.
// The UTF-8 sequence at text[i]: its length (1 to 4), with its code point in *codePoint; 0 when the
// bytes there are not UTF-8 (a stray byte, a sequence cut short, an overlong form, a surrogate or a
// value past U+10FFFF).
size_t Utf8SequenceAt(const std::string& text, size_t i, UInt32* codePoint);
bool IsValidUtf8(const std::string& text);
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace GS

namespace std {
template <>
struct hash<GS::UniString> {
    size_t operator()(const GS::UniString& s) const noexcept { return hash<u16string>()(s.Std()); }
};
}  // namespace std

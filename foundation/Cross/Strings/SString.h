// SString: the text type of every interface of the system.
//
// Holds UTF-16 code units (char16_t); the length is the number of code units.
// Converts to and from UTF-8 (the narrow form handed to the OS and libraries),
// Latin-1 (8-bit text of stored files and peers), juce::String and numbers.
// Numbers are always written and read in the C locale (a point as decimal
// separator), whatever the process locale is.
//
// Copies are independent values. A string has no lock: one thread at a time.
// The pointers returned by GetCString/GetMultiByteString stay valid until the next
// call of either on the same object or its destruction.
#pragma once

#include "SStringBase.h"

#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// One argument of the printf-style formatter: a number, a code unit or a text.
// Texts are referenced, not copied: an argument lives only for one Format call.
struct SFormatArg {
    enum eKind { kSigned, kUnsigned, kDouble, kChar, kText, kUTF8Text };
    eKind kind = kText;
    int64_t s = 0;
    uint64_t u = 0;
    double d = 0.0;
    std::u16string_view text;
    std::string_view utf8;

    SFormatArg(int v) : kind(kSigned), s(v) {}
    SFormatArg(long v) : kind(kSigned), s(v) {}
    SFormatArg(long long v) : kind(kSigned), s(v) {}
    SFormatArg(unsigned v) : kind(kUnsigned), u(v) {}
    SFormatArg(unsigned long v) : kind(kUnsigned), u(v) {}
    SFormatArg(unsigned long long v) : kind(kUnsigned), u(v) {}
    SFormatArg(short v) : kind(kSigned), s(v) {}
    SFormatArg(unsigned short v) : kind(kUnsigned), u(v) {}
    SFormatArg(bool v) : kind(kSigned), s(v ? 1 : 0) {}
    SFormatArg(float v) : kind(kDouble), d(v) {}
    SFormatArg(double v) : kind(kDouble), d(v) {}
    SFormatArg(char16_t v) : kind(kChar), u(v) {}
    SFormatArg(char v) : kind(kChar), u(static_cast<unsigned char>(v)) {}
    SFormatArg(const char16_t* v) : kind(kText), text(v ? std::u16string_view(v) : std::u16string_view()) {}
    SFormatArg(std::u16string_view v) : kind(kText), text(v) {}
    SFormatArg(const std::u16string& v) : kind(kText), text(v) {}
    SFormatArg(const char* v) : kind(kUTF8Text), utf8(v ? std::string_view(v) : std::string_view()) {}
    SFormatArg(const std::string& v) : kind(kUTF8Text), utf8(v) {}
    SFormatArg(std::string_view v) : kind(kUTF8Text), utf8(v) {}
    SFormatArg(const SString& v);
    // Other pointers would silently turn into bool: refuse them.
    template <typename T> SFormatArg(const T*) = delete;
};

class SString : public SStringBase {
public:
    // An empty string; fills the unused arguments of the 15-argument Format.
    static const SString s_BlankString;

    constexpr SString() = default;
    SString(const SString& other);
    SString(SString&& other) noexcept;
    SString(const juce::String& text);
    explicit SString(int32_t value);         // "%d"
    explicit SString(uint32_t value);        // "%u"
    explicit SString(double value);          // "%.10f"
    SString(const char16_t* text);           // up to its NUL; null gives empty
    explicit SString(uint64_t value);        // "%I64d": 2^64 - 1 gives "-1"
    explicit SString(int64_t value);         // "%lld"
    explicit SString(char16_t unit);         // one code unit
    SString(std::u16string_view text);       // exactly these code units
    SString(std::u16string&& text) noexcept; // takes the text over
    SString(const std::u16string& text);     // exactly these code units
    SString(const char* utf8);               // UTF-8 up to its NUL, strict: invalid gives empty
    ~SString() override;

    // UTF-8 conversions. FromUTF8 is strict: an invalid sequence gives an empty string.
    static SString FromUTF8(std::string_view utf8);
    std::string ToUTF8() const;
    // Latin-1: each byte is the code unit of the same value; ToLatin1 writes '?' for
    // every unit above U+00FF.
    static SString FromLatin1(std::string_view latin1);
    std::string ToLatin1() const;
    // UTF-8 when the bytes are valid UTF-8, else Latin-1 (the texts of older files
    // and peers that may be either).
    static SString FromUTF8OrLatin1(std::string_view bytes);
    // UTF-8 for display: each byte that does not begin a valid sequence becomes
    // U+FFFD and decoding goes on after it.
    static SString FromUTF8Lenient(std::string_view utf8);
    // UTF-16 code units from bytes in either byte order; an odd last byte is dropped.
    static SString FromUTF16Bytes(std::string_view bytes, bool bigEndian);
    // Unicode code points: a surrogate pair gives one; an unpaired surrogate stays
    // its own value, so that FromCodePoints gives back the same code units.
    static std::u32string ToCodePoints(std::u16string_view text);
    static SString FromCodePoints(std::u32string_view codePoints);
    // Whether every surrogate is paired, so that the text converts to UTF-8 and back
    // without loss.
    bool IsWellFormed() const;

    const std::u16string& Str() const { return m_Text; }
    std::u16string_view View() const { return m_Text; }

    uint32_t Length() const override;
    bool IsEmpty() const override;
    void Clear() override;
    bool IsValid() const override;

    // Latin-1 text (the 8-bit code page of this system); length -1 takes the text up
    // to its NUL, any other length at most that many bytes, stopping at a NUL.
    void AssignCString(const char* text, int32_t length = -1) override;
    void AssignCTString(const char16_t* text) override;
    // Exactly count code units; NUL units inside become part of the text.
    void AssignPtr(const char16_t* data, uint32_t count) override;
    void AssignChar(char16_t unit) override;
    void AssignLong(int32_t value) override;
    // NUL-terminated UTF-8, strict: an invalid sequence leaves the string empty; a
    // null pointer leaves it unchanged.
    void AssignMultiByteString(const char* utf8) override;
    void AssignUInt64(uint64_t value) override;

    // printf-style formatting into this string (replaces the text). Conversions:
    // %s %d %i %u %x %X %o %f %F %e %E %g %G %c %% with flags "-+ #0", width and
    // precision (also "*"), length modifiers h l ll I64 I32 L z j t. The format is
    // scanned once: argument texts are inserted literally. "%n" is never honoured;
    // a conversion without an argument, or with an argument of an unsuitable kind,
    // produces nothing. Numbers use the C locale.
    void FormatArgs(const char16_t* format, const SFormatArg* args, size_t count);
    void FormatArgs(const char16_t* format, std::initializer_list<SFormatArg> args);

    // Type-safe variadic form: each argument is checked by its C++ type.
    template <typename... Args> void FormatNative(const char16_t* format, const Args&... args)
    {
        const SFormatArg list[] = {SFormatArg(args)..., SFormatArg(0)};
        FormatArgs(format, list, sizeof...(Args));
    }
    template <typename... Args> static SString Formatted(const char16_t* format, const Args&... args)
    {
        SString result;
        result.FormatNative(format, args...);
        return result;
    }

    virtual void Format(const char16_t* format, float a1, float a2 = 0, float a3 = 0, float a4 = 0, float a5 = 0);
    virtual void Format(const char16_t* format, double a1, double a2 = 0, double a3 = 0, double a4 = 0, double a5 = 0);
    virtual void Format(const char16_t* format, int32_t a1, int32_t a2 = 0, int32_t a3 = 0, int32_t a4 = 0,
                        int32_t a5 = 0);
    virtual void Format(const char16_t* format, const SString& a1, const SString& a2 = s_BlankString,
                        const SString& a3 = s_BlankString, const SString& a4 = s_BlankString,
                        const SString& a5 = s_BlankString, const SString& a6 = s_BlankString,
                        const SString& a7 = s_BlankString, const SString& a8 = s_BlankString,
                        const SString& a9 = s_BlankString, const SString& a10 = s_BlankString,
                        const SString& a11 = s_BlankString, const SString& a12 = s_BlankString,
                        const SString& a13 = s_BlankString, const SString& a14 = s_BlankString,
                        const SString& a15 = s_BlankString);

    // Case changes touch the ASCII letters only.
    void MakeUpper() override;
    void MakeLower() override;

    // Numbers read from the start of the text; they stop at the first character that
    // does not fit and never fail (0 without digits). See the .cpp for the rules.
    int32_t GetLongValue() const override;
    uint32_t GetUnsignedLongValue() const override;
    uint64_t GetUInt64Value() const override;
    double GetDoubleValue() const override;
    // The whole text, blanks around it aside, is one number as GetDoubleValue
    // reads it (so "nan", "inf", "2x" and "" are not).
    bool IsDecimalNumber() const;

    const char16_t* c_str() const override;
    // Latin-1 form in the narrow cache; units above U+00FF become '?'.
    const char* GetCString() const override;
    // UTF-8 form in the narrow cache (unpaired surrogates become U+FFFD).
    const char* GetMultiByteString() const override;

    // An index equal to the length gives 0; a larger one too (caller error).
    char16_t GetCharAtIndex(uint32_t index) const override;
    // Index must be below the length; a larger one changes nothing (caller error).
    void SetCharAtIndex(uint32_t index, char16_t unit) override;

    bool IsFound(const SString& part) const override;
    int32_t Find(const SString& part) const override;
    int32_t FindOneOf(const SString& set) const override;
    int32_t ReverseFind(char16_t unit) const override;
    // Overwrites units from index on, one for one, never changing the length.
    void Replace(uint32_t index, const SString& with) override;
    void ReplaceChar(uint32_t index, char16_t unit) override;
    void ReplaceAll(const SString& oldText, const SString& newText) override;
    SString Left(uint32_t count) const override;
    // The last count code units; the whole text when count is at least the length.
    SString Right(uint32_t count) const;
    // A count of 0 means up to the end.
    SString Middle(uint32_t first, uint32_t count) const override;
    void Delete(uint32_t index, uint32_t count) override;
    // Removes leading and trailing units found in the NUL-terminated list.
    void Trim(const char16_t* units) override;
    void TrimLeft(const char16_t* units);
    void TrimRight(const char16_t* units);

    void AssignJuceString(const juce::String& text) override;
    juce::String GetJuceString() const override;

    virtual SString& operator=(const char16_t* text);
    virtual SString& operator=(const SString& other);
    SString& operator=(SString&& other) noexcept;
    virtual SString& operator+=(const char16_t* text);
    virtual SString& operator+=(const SString& other);
    SString& operator+=(char16_t unit);
    virtual bool operator==(const char16_t* text) const;
    virtual bool operator==(const SString& other) const;
    virtual bool operator!=(const SString& other) const;
    bool operator!=(const char16_t* text) const { return !(*this == text); }
    virtual SString operator+(const SString& other) const;
    // Ordinal order of the code units.
    virtual bool operator<(const SString& other) const;
    virtual bool operator>(const SString& other) const;
    bool operator<=(const SString& other) const { return !(*this > other); }
    bool operator>=(const SString& other) const { return !(*this < other); }
    virtual eCompareResult Compare(const SString& other) const;
    // Ordinal order after folding A-Z to a-z; negative, 0 or positive.
    virtual int32_t CompareIgnoreCase(const SString& other) const;

    operator const char16_t*() const { return m_Text.c_str(); }

private:
    std::u16string m_Text;
};

SString operator+(const char16_t* left, const SString& right);
// Writes the UTF-8 form (for diagnostics and test output).
std::ostream& operator<<(std::ostream& out, const SString& text);

template <> struct std::hash<SString> {
    size_t operator()(const SString& s) const noexcept { return std::hash<std::u16string>()(s.Str()); }
};

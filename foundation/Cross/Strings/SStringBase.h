// Abstract text interface shared by every string class of the system.
//
// SStringBase declares the whole interface of SString as virtual operations and
// owns the narrow cache: the 8-bit copy that GetCString and GetMultiByteString
// build on request. The cache is a snapshot; it is rebuilt by each of those calls
// and never follows later changes of the text. One thread uses a string at a time,
// and that includes the narrow-form calls, which change the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace juce {
class String;
}

class SString;

class SStringBase {
public:
    // Result of SString::Compare.
    enum eCompareResult : int32_t { kLessThan = -1, kEqual = 0, kGreaterThan = 1 };

    virtual ~SStringBase();

    virtual uint32_t Length() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual void Clear() = 0;
    virtual bool IsValid() const = 0;
    virtual void AssignCString(const char* text, int32_t length = -1) = 0;
    virtual void AssignCTString(const char16_t* text) = 0;
    virtual void AssignPtr(const char16_t* data, uint32_t count) = 0;
    virtual void AssignChar(char16_t unit) = 0;
    virtual void AssignLong(int32_t value) = 0;
    virtual void AssignMultiByteString(const char* utf8) = 0;
    virtual void AssignUInt64(uint64_t value) = 0;
    virtual void MakeUpper() = 0;
    virtual void MakeLower() = 0;
    virtual int32_t GetLongValue() const = 0;
    virtual uint32_t GetUnsignedLongValue() const = 0;
    virtual uint64_t GetUInt64Value() const = 0;
    virtual double GetDoubleValue() const = 0;
    virtual const char16_t* c_str() const = 0;
    virtual const char* GetCString() const = 0;
    virtual const char* GetMultiByteString() const = 0;
    virtual char16_t GetCharAtIndex(uint32_t index) const = 0;
    virtual void SetCharAtIndex(uint32_t index, char16_t unit) = 0;
    virtual bool IsFound(const SString& part) const = 0;
    virtual int32_t Find(const SString& part) const = 0;
    virtual int32_t FindOneOf(const SString& set) const = 0;
    virtual int32_t ReverseFind(char16_t unit) const = 0;
    virtual void Replace(uint32_t index, const SString& with) = 0;
    virtual void ReplaceChar(uint32_t index, char16_t unit) = 0;
    virtual void ReplaceAll(const SString& oldText, const SString& newText) = 0;
    virtual SString Left(uint32_t count) const = 0;
    virtual SString Middle(uint32_t first, uint32_t count) const = 0;
    virtual void Delete(uint32_t index, uint32_t count) = 0;
    virtual void Trim(const char16_t* units) = 0;
    // Copy of the text without a numbering suffix " (N)" or "(N)".
    virtual SString TrimUniqueSuffix() const;
    virtual void AssignJuceString(const juce::String& text) = 0;
    virtual juce::String GetJuceString() const = 0;

    operator const char16_t*() const { return c_str(); }

protected:
    constexpr SStringBase() = default;
    // A copy starts without a narrow cache.
    SStringBase(const SStringBase&) {}
    SStringBase& operator=(const SStringBase&) { return *this; }

    // Replaces the narrow cache by a zeroed buffer of the given size and returns it.
    char* NewNarrowCache(size_t bytes) const;

private:
    mutable std::unique_ptr<char[]> m_pNarrow;
};

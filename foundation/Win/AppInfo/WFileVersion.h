// WFileVersion: the version resource of one program or library file.
//
// On this platform a file's version resource is a section named ".tf_version" in
// the ELF file: UTF-8 text of "Name=Value" lines ("\n" between them, a zero at the
// end) with the string values of the resource ("CompanyName", "FileDescription",
// "FileVersion", "InternalName", "LegalCopyright", "OriginalFilename",
// "ProductName", "ProductVersion"). The fixed file and product versions are the
// first four dot-separated numbers of "FileVersion" and "ProductVersion" (missing
// numbers are 0). A program puts its resource in with TF_VERSION_RESOURCE in one
// of its source files:
//
//   TF_VERSION_RESOURCE("CompanyName=Orvalon\nProductVersion=6.1.0.0\nFileVersion=6.1.0.0\n")
//
// The only translation is English (United States) in Unicode, 0x040904B0.
// Read once by Open and kept; one thread at a time.
#pragma once

#include "SString.h"

#include <cstdint>
#include <map>
#include <string>

#define TF_VERSION_RESOURCE(text)                                                                                      \
    extern "C" __attribute__((section(".tf_version"), used)) const char tf_version_resource[] = text;

// The fixed part of a version resource: each version as two 32-bit words, the high
// word holding the first two numbers (16 bits each), the low word the last two.
struct WFixedFileInfo {
    uint32_t fileVersionMS = 0;
    uint32_t fileVersionLS = 0;
    uint32_t productVersionMS = 0;
    uint32_t productVersionLS = 0;
};

class WFileVersion {
public:
    static constexpr uint32_t kTranslation = 0x040904B0;

    WFileVersion() = default;
    virtual ~WFileVersion() = default;

    // Reads the version resource of the file; false (holding nothing) when the file
    // cannot be read or has none.
    bool Open(const SString& path);
    void Close();
    bool IsOpen() const { return m_bOpen; }
    uint32_t GetLanguageCodePage() const { return m_LangCodePage; }

    SString GetCompanyName() const { return QueryValue(u"CompanyName"); }
    SString GetFileDescription() const { return QueryValue(u"FileDescription"); }
    SString GetFileVersion() const { return QueryValue(u"FileVersion"); }
    SString GetInternalName() const { return QueryValue(u"InternalName"); }
    SString GetLegalCopyright() const { return QueryValue(u"LegalCopyright"); }
    SString GetOriginalFilename() const { return QueryValue(u"OriginalFilename"); }
    SString GetProductName() const { return QueryValue(u"ProductName"); }
    SString GetProductVersion() const { return QueryValue(u"ProductVersion"); }

    bool GetFixedInfo(WFixedFileInfo& info) const;
    // "%u,%u,%u,%u"; empty without a resource.
    SString GetFixedFileVersion() const;
    SString GetFixedProductVersion() const;

protected:
    // The named string value for the translation (0: the one found by Open); empty
    // when there is none.
    SString QueryValue(const char16_t* name, uint32_t langCodePage = 0) const;

private:
    bool m_bOpen = false;
    uint32_t m_LangCodePage = 0;
    std::map<std::string, std::string> m_Values;
};

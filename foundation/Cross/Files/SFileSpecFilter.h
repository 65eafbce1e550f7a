// Filters that narrow a list of file specs in place, keeping the order of
// what stays. SFileSpecExtensionFilter keeps the specs whose extension is in
// its list (ignoring ASCII case); the file-type and resolve filters keep
// everything.
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include <cstdint>
#include <vector>

class SFileSpecFilter {
public:
    virtual ~SFileSpecFilter() = default;
    virtual void Filter(std::vector<SFileSpec>& list) = 0;
};

class SFileSpecExtensionFilter : public SFileSpecFilter {
public:
    SFileSpecExtensionFilter() = default;
    explicit SFileSpecExtensionFilter(const std::vector<SString>& extensions) : m_Extensions(extensions) {}
    void Filter(std::vector<SFileSpec>& list) override { Filter(m_Extensions, list); }
    // An empty extension list removes everything.
    virtual void Filter(const std::vector<SString>& extensions, std::vector<SFileSpec>& list);

private:
    std::vector<SString> m_Extensions;
};

class SFileSpecFileTypeFilter : public SFileSpecFilter {
public:
    SFileSpecFileTypeFilter() = default;
    explicit SFileSpecFileTypeFilter(std::vector<uint32_t> types) : m_Types(std::move(types)) {}
    void Filter(std::vector<SFileSpec>&) override {}

private:
    std::vector<uint32_t> m_Types;
};

class SFileSpecResolveFilter : public SFileSpecFilter {
public:
    void Filter(std::vector<SFileSpec>&) override {}
};

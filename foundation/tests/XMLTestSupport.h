// Test helper for the XML document tests: keeps the XML library initialized
// for one test and parses documents from text.
#pragma once

#include "REVODatabase.h"

#include <gtest/gtest.h>

#include <string>

class XMLDocumentTest : public ::testing::Test {
protected:
    // The library stays initialized until the derived fixture's documents are gone.
    XMLDocumentTest() { m_bInitialized = REVODatabase::InitializeXMLFramework(); }
    ~XMLDocumentTest() override
    {
        if (m_bInitialized)
            REVODatabase::TerminateXMLFramework();
    }
    void SetUp() override { ASSERT_TRUE(m_bInitialized); }

    bool m_bInitialized = false;

    static bool Import(REVODatabase& db, const std::string& xml)
    {
        return db.ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size()));
    }
    static SString U(const std::string& utf8) { return SString::FromUTF8(utf8); }
    static std::string N(const SString& s) { return s.ToUTF8(); }
};

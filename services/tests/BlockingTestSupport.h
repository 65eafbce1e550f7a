// Test helper for the blocking tests: keeps the XML library up while a test's
// documents live, opens block files and finds cues in them.
#pragma once

#include "REVODatabase.h"
#include "SCueBlockingInfo.h"
#include "SFileSpec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class BlockFileTest : public ::testing::Test {
protected:
    BlockFileTest() { m_bInitialized = REVODatabase::InitializeXMLFramework(); }
    ~BlockFileTest() override
    {
        m_pDocument.reset();
        if (m_bInitialized)
            REVODatabase::TerminateXMLFramework();
    }
    void SetUp() override { ASSERT_TRUE(m_bInitialized); }

    // Opens a file of tests/data as the test's document.
    REVODatabase& OpenFixture(const std::string& name = "blocking.pwx")
    {
        return OpenFile(std::string(TF_TEST_DATA_DIR) + name);
    }
    REVODatabase& OpenFile(const std::string& path)
    {
        const SFileSpec spec(SString::FromUTF8(path));
        m_pDocument = std::make_unique<REVODatabase>(&spec);
        EXPECT_TRUE(m_pDocument->Open()) << path;
        return *m_pDocument;
    }
    // Parses text as the test's document.
    REVODatabase& Parse(const std::string& xml)
    {
        m_pDocument = std::make_unique<REVODatabase>();
        EXPECT_TRUE(m_pDocument->ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()),
                                                 static_cast<uint32_t>(xml.size())));
        return *m_pDocument;
    }
    REVODatabase& Document() { return *m_pDocument; }

    // The cue whose "UID" is the id, or null.
    static std::unique_ptr<SCueBlockingInfo> FindCue(REVODatabase& db, const std::string& uid)
    {
        const SString path = SString(u"/Libraries/Library/Cue[@UID=") +
                             REVOBase::MakeXPathLiteral(SString::FromUTF8(uid)) + SString(u"]");
        xercesc::DOMNode* node = db.FindOneOf(path, db.GetDocument());
        if (!node)
            return nullptr;
        return std::make_unique<SCueBlockingInfo>(&db, node, nullptr);
    }
    std::unique_ptr<SCueBlockingInfo> Cue(const std::string& uid) { return FindCue(*m_pDocument, uid); }

    static std::string N(const SString& s) { return s.ToUTF8(); }

private:
    bool m_bInitialized = false;
    std::unique_ptr<REVODatabase> m_pDocument;
};

// Shared fixture of the string database tests: a fresh SText for every test,
// opened on a file of tests/data, with the missing-package warnings collected.
#pragma once

#include "SFileSpec.h"
#include "SText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class StringDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SText::Destroy();
        SText::SetWarningHandler([this](const SString& message) { m_Warnings.push_back(message); });
    }
    void TearDown() override
    {
        SText::Destroy();
        SText::SetWarningHandler(nullptr);
    }

    static SFileSpec DataFile(const std::string& name)
    {
        return SFileSpec(SString::FromUTF8(std::string(TF_TEST_DATA_DIR) + name));
    }
    SText* OpenFixture(const std::string& name)
    {
        SText* text = SText::Get();
        const SFileSpec spec = DataFile(name);
        EXPECT_TRUE(text->Open(&spec)) << name;
        return text;
    }

    std::vector<SString> m_Warnings;
};

// Stand-ins for the broadcaster's tests: a listener that records what reaches
// it, a change object of any message, a track of the base class, and ids.
#pragma once

#include "REVODatabase.h"
#include "SBroadcast.h"
#include "SChanges.h"
#include "SMessageId.h"
#include "SProjectMessageListener.h"
#include "SSeqTrackBase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// A document's identity.
class TestMessageId : public SMessageId {
public:
    explicit TestMessageId(std::string name) : m_Name(std::move(name)) {}
    const std::string& Name() const { return m_Name; }

private:
    std::string m_Name;
};

// Writes each message it receives as "<tag><number>[@<id>][=<param2 hex>]"
// into a shared log; a hook may act during the delivery and decide whether
// the delivery goes on.
class RecordingListener : public SMessageListener {
public:
    RecordingListener(std::string tag, std::vector<std::string>& log) : m_Tag(std::move(tag)), m_Log(log) {}

    std::function<bool(int32_t message)> onMessage;

protected:
    bool OnMessage(int32_t message, SMessageId* id, void* param1, void* param2) override
    {
        std::string entry = m_Tag + std::to_string(message);
        if (auto* named = dynamic_cast<TestMessageId*>(id))
            entry += "@" + named->Name();
        if (param2 != nullptr) {
            char hex[32];
            std::snprintf(hex, sizeof hex, "=%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(param2)));
            entry += hex;
        }
        (void)param1;
        m_Log.push_back(entry);
        return onMessage ? onMessage(message) : true;
    }

private:
    std::string m_Tag;
    std::vector<std::string>& m_Log;
};

// A change object announcing its changes with the given message (0: none).
class TestChanges : public SChanges {
public:
    explicit TestChanges(eBroadcastMessage message = kMsgNone, bool disabled = false)
        : SChanges(disabled), m_Message(message)
    {
    }
    eBroadcastMessage ChangeMessage() override { return m_Message; }
    void HandleChange() override
    {
        ++m_ChangeEvents;
        if (onHandleChange)
            onHandleChange();
    }
    int m_ChangeEvents = 0;
    std::function<void()> onHandleChange;

private:
    eBroadcastMessage m_Message;
};

// A track of the base class alone.
class TestTrack : public SSeqTrackBase {
public:
    TestTrack() = default;
    explicit TestTrack(uint32_t usage) : SSeqTrackBase(usage) {}
    TestTrack(const TestTrack& other) : SSeqTrackBase(other) {}
    STime GetLength() override { return STime(); }
    bool IsEmpty() override { return true; }
    boost::shared_ptr<SSeqTrackBase> MakeCopy() override
    {
        return boost::shared_ptr<SSeqTrackBase>(new TestTrack(*this));
    }
    // Records the flags of each change event before passing them on.
    void HandleChange() override
    {
        handled.push_back(GetChangedFlags().GetFlags());
        SSeqTrackBase::HandleChange();
    }
    std::vector<uint32_t> handled;
};

// Every test starts and ends with no broadcaster and no suspension.
class BroadcastTest : public ::testing::Test {
protected:
    void SetUp() override { SBroadcast::Destroy(); }
    void TearDown() override
    {
        while (SChanges::IsChangesSuspend())
            SChanges::ResumeChanges();
        SBroadcast::Destroy();
    }
    static SBroadcast* B() { return SBroadcast::Get(); }
};

// A broadcaster test with an empty project document ("Project") to write into.
class ProjectXMLTest : public BroadcastTest {
protected:
    void SetUp() override
    {
        BroadcastTest::SetUp();
        ASSERT_TRUE(REVODatabase::InitializeXMLFramework());
        ASSERT_TRUE(m_Db.CreateDocument(SString(u"Project")));
        m_Root = m_Db.GetDocumentRootNode();
        m_Xml.Initialize(&m_Db, m_Root);
    }
    void TearDown() override
    {
        m_Db.Close();
        REVODatabase::TerminateXMLFramework();
        BroadcastTest::TearDown();
    }
    static void Tick() { SBroadcast::Get()->BroadcastAllWaiting(); }

    REVODatabase m_Db;
    REVOBase m_Xml;
    xercesc::DOMNode* m_Root = nullptr;
};

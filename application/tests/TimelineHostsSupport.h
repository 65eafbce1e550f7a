// What the tests of the timeline hosts share: a document whose transport is
// a plain recorded time (no engine), a fixture that fills it with cues, and a stand-in for the document view that holds
// the four hosts in linked viewports (ruler above the elements, headers beside them, the corner in the top left) and
// records the menus and zoom values the hosts ask it to show.
#pragma once

#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SJuceTimelineViewElements.h"
#include "SJuceTimelineViewElementsTitle.h"
#include "SJuceTimelineViewInfo.h"
#include "SJuceTimelineViewInfoTitle.h"
#include "SSeqTrack.h"
#include "STNRProjectController.h"
#include "STimelineColors.h"
#include "STimelineHostOwner.h"
#include "SUserPrefs.h"
#include "TimelineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace tf::test {

// The transport as a recorded time: playing is a flag.
class HostsRecordingSound : public STNRSoundController {
public:
    using STNRSoundController::STNRSoundController;
    bool IsPlaying() override { return playing; }
    bool Play(bool) override
    {
        playing = true;
        return true;
    }
    bool Stop() override
    {
        playing = false;
        return true;
    }
    STime GetTime() override { return time; }
    bool SetTime(const STime& t, bool) override
    {
        time = t;
        return true;
    }
    STime GetLength() override { return STime(60000.0); }
    bool playing = false;
    STime time{0.0};
};

// The program's document controller with the recorded transport.
class HostsDocument : public STNRProjectController {
public:
    using STNRProjectController::STNRProjectController;
    void Initialize() override
    {
        STNRProjectController::Initialize();
        auto sound = std::make_unique<HostsRecordingSound>(GetProjectData());
        sound->SetProjectController(this);
        m_pSound = sound.get();
        SetSoundController(std::move(sound));
    }
    HostsRecordingSound* m_pSound = nullptr;
};

// A viewport that tells when the user (or anyone) scrolls it.
class HostsViewport : public juce::Viewport {
public:
    void visibleAreaChanged(const juce::Rectangle<int>& area) override
    {
        if (onScroll)
            onScroll(area);
    }
    std::function<void(const juce::Rectangle<int>&)> onScroll;
};

// The document view's share of the hosts: four linked panes and the seam.
class HostsOwner : public juce::Component, public STimelineHostOwner {
public:
    static constexpr int kHeaderWidth = 200;
    static constexpr int kRulerHeight = 60;

    struct Menu {
        int32_t menu;
        SPoint point;
        juce::Component* host;
        bool buttonDown; // whether a mouse button was still down when it showed
    };

    explicit HostsOwner(STNRProjectController& document) : elements(this), ruler(this), headers(this), corner(this)
    {
        SJuceTimelineViewElements::Wire(&document, elements, ruler, headers, corner);
        elementsPort.setViewedComponent(&elements, false);
        rulerPort.setViewedComponent(&ruler, false);
        headersPort.setViewedComponent(&headers, false);
        cornerPort.setViewedComponent(&corner, false);
        rulerPort.setScrollBarsShown(false, false);
        headersPort.setScrollBarsShown(false, false);
        cornerPort.setScrollBarsShown(false, false);
        // The elements pane leads; the others follow it.
        elementsPort.onScroll = [this](const juce::Rectangle<int>& area) {
            ruler.ScrollToPosition({area.getX(), 0});
            headers.ScrollToPosition({0, area.getY()});
        };
        for (juce::Component* port : {&elementsPort, &rulerPort, &headersPort, &cornerPort})
            addAndMakeVisible(port);
        corner.setSize(kHeaderWidth, kRulerHeight);
        headers.GetView().Initialize();
        ruler.GetView().Initialize();
    }
    ~HostsOwner() override
    {
        elements.PreDestroy();
        ruler.PreDestroy();
        headers.PreDestroy();
        headers.GetView().RemoveAll();
    }

    void resized() override
    {
        cornerPort.setBounds(0, 0, kHeaderWidth, kRulerHeight);
        rulerPort.setBounds(kHeaderWidth, 0, getWidth() - kHeaderWidth, kRulerHeight);
        headersPort.setBounds(0, kRulerHeight, kHeaderWidth, getHeight() - kRulerHeight);
        elementsPort.setBounds(kHeaderWidth, kRulerHeight, getWidth() - kHeaderWidth, getHeight() - kRulerHeight);
        elements.OnAdjustSize();
        ruler.UpdateContentSize(true);
    }

    void ShowTimelineMenu(int32_t menu, const SPoint& point, juce::Component& host) override
    {
        menus.push_back({menu, point, &host, juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()});
        if (onMenu)
            onMenu();
    }
    void SetZoomDisplay(uint32_t zoom) override { zooms.push_back(zoom); }

    SJuceTimelineViewElements elements;
    SJuceTimelineViewElementsTitle ruler;
    SJuceTimelineViewInfo headers;
    SJuceTimelineViewInfoTitle corner;
    HostsViewport elementsPort;
    HostsViewport rulerPort;
    HostsViewport headersPort;
    HostsViewport cornerPort;
    std::vector<Menu> menus;
    std::vector<uint32_t> zooms;
    std::function<void()> onMenu;
};

// A document of audio tracks (none of its own) with the recorded
// transport, shown by the four hosts once MakeOwner has built them. The
// suites' fixtures add their cues, then make the owner.
class HostsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(UseDefaultTimelineColors());
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        m_pProject = std::make_unique<SDocumentData>();
        m_pDoc = std::make_unique<HostsDocument>(m_pProject.get());
        m_pDoc->Initialize();
        SSeqTrack* root = m_pProject->GetTrack().get();
        SSeqTrackBaseVector own;
        root->GetChildTracks(own, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio, 0, false);
        for (const SSeqTrackBasePtr& track : own)
            if ((track->GetUsage() & SSeqTrackBase::kUsagePreview) == 0) {
                ASSERT_TRUE(root->DetachChildTrack(track));
            }
    }
    void TearDown() override
    {
        m_pOwner.reset();
        for (auto& track : m_Tracks)
            track->ClearElements();
        m_Cues.clear();
        SBroadcast::Get()->BroadcastAllWaiting();
        m_pDoc.reset();
        m_pProject.reset();
        STimelineColors::Free();
    }

    // A cue on the track of the index (tracks are added up to it as needed).
    void AddCue(int trackIndex, const STime& start, const STime& length)
    {
        while (int(m_Tracks.size()) <= trackIndex) {
            boost::shared_ptr<SSeqTrack> track(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
            ASSERT_TRUE(m_pProject->GetTrack()->AddChildTrack(track));
            m_Tracks.push_back(track);
        }
        SElementPtr cue(new TimelineTestCue);
        cue->SetDuration(length);
        m_Tracks[size_t(trackIndex)]->AddElement(cue, start);
        m_Cues.push_back(cue);
    }
    // The four hosts in a document view of the size, the project loaded.
    void MakeOwner(int width, int height)
    {
        SBroadcast::Get()->BroadcastAllWaiting();
        m_pOwner = std::make_unique<HostsOwner>(*m_pDoc);
        m_pOwner->setSize(width, height);
    }

    juce::ScopedJuceInitialiser_GUI m_Juce;
    std::unique_ptr<SDocumentData> m_pProject;
    std::unique_ptr<HostsDocument> m_pDoc;
    std::vector<boost::shared_ptr<SSeqTrack>> m_Tracks;
    std::vector<SElementPtr> m_Cues;
    std::unique_ptr<HostsOwner> m_pOwner;
};

} // namespace tf::test

// What the timeline tests share: the colour table at its defaults, a project
// with its document controller, a stand-in track header, header and lane
// pairs made as the header view makes them, colours read back from painted
// images, a pane that shows a view in a window, and a small timed cue.
#pragma once

#include "SAudioLabelItem.h"
#include "SDocumentData.h"
#include "SDraw.h"
#include "SJuceTimelineViewBase.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "STNRProjectController.h"
#include "STimelineColors.h"
#include "STimelineElementItem.h"
#include "STimelineLabelItem.h"
#include "STimelineView.h"
#include "STrackItemPairs.h"
#include "STrackLabelGroup.h"
#include "SUserPrefs.h"
#include "SViewExtras.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace tf::test {

// A fresh colour table filled with its defaults (a fatal failure when there is none).
inline void UseDefaultTimelineColors()
{
    STimelineColors::Free();
    ASSERT_NE(STimelineColors::Get(), nullptr);
    STimelineColors::Get()->SetDefaults();
}

// The colour table's entry as JUCE paints it.
inline juce::Colour TimelineColor(int32_t entry)
{
    return SDraw::JuceColor(STimelineColors::Get()->GetColor(entry));
}

// Whether two colours differ by at most the tolerance in each of red, green and blue.
inline bool TimelineNear(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs(int(a.getRed()) - int(b.getRed())) <= tolerance &&
           std::abs(int(a.getGreen()) - int(b.getGreen())) <= tolerance &&
           std::abs(int(a.getBlue()) - int(b.getBlue())) <= tolerance;
}

// The track's view settings (height, expand state); null when it has none.
inline SViewExtras* TrackViewExtras(SSeqTrackBase& track)
{
    return dynamic_cast<SViewExtras*>(track.GetViewExtras());
}

// A track header with an audio header's height limits (or another collapsed
// height) and none of a real header's controls: the tests of lanes and views
// see only what the framework's header does. Its edge lines span its row.
class TimelineTestHeader : public STimelineLabelItem {
public:
    explicit TimelineTestHeader(int32_t collapsedHeight = 45) : m_CollapsedHeight(collapsedHeight) {}
    int32_t GetCollapsedHeight() const override { return m_CollapsedHeight; }
    int32_t GetMaxHeight() const override { return 250; }
    void GetEdgeLineSpans(int32_t& topFrom, int32_t& topTo, int32_t& bottomFrom, int32_t& bottomTo) const override
    {
        topFrom = bottomFrom = GetItemRect().Left();
        topTo = bottomTo = GetItemRect().Right();
    }

private:
    int32_t m_CollapsedHeight;
};

// Pairs the header with the lane for the track, adds each at the end of its
// view and initialises the header, as the header view does. The views own both.
inline void AddTrackPair(const SSeqTrackBasePtr& track, STNRProjectController* doc, STimelineView& headers,
                         STimelineLabelItem* header, STimelineView& lanes, STimelineElementItem* lane)
{
    header->SetTrack(track);
    header->SetProjectController(doc);
    header->SetElementItem(lane);
    lane->SetHeader(header);
    lane->SetProjectController(doc);
    headers.AddItem(header);
    lanes.AddItem(lane);
    headers.InitializeItem(header);
}

// Makes the program's pair for the track (a group pair for a group track,
// else an audio pair) at the end of both views, as the header view makes it;
// its header, or null when none was made.
inline STimelineLabelItem* AddProgramTrackPair(const SSeqTrackBasePtr& track, STNRProjectController* doc,
                                               STimelineView& headers, STimelineView& lanes)
{
    const int32_t kind = track->IsUsage(SSeqTrackBase::kUsageGroup) ? STrackLabelGroup::kKind : SAudioLabelItem::kKind;
    return STrackItemPairs::Create(track, kind, STrackItemPairs::kAtEnd, nullptr, &headers, &lanes, doc);
}

// A test with the colour table at its defaults, the program's settings key
// and an open project with its document controller. Subclasses that set up
// more call this SetUp first (under ASSERT_NO_FATAL_FAILURE) and this
// TearDown last.
class TimelineDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(UseDefaultTimelineColors());
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        OpenProject(std::make_unique<SDocumentData>());
    }
    void TearDown() override
    {
        SUserPrefs::Get()->ResetCollapseTrackByDefault();
        STimelineColors::Free();
    }

    // Closes the document and opens the project in a new one.
    void OpenProject(std::unique_ptr<SDocumentData> project)
    {
        m_pDoc.reset();
        m_pProject = std::move(project);
        m_pDoc = std::make_unique<STNRProjectController>(m_pProject.get());
        m_pDoc->Initialize();
    }

    // A new track of the usage and name, added last under the parent.
    static boost::shared_ptr<SSeqTrack> AddTrack(SSeqTrack* parent, uint32_t usage, const char16_t* name)
    {
        boost::shared_ptr<SSeqTrack> track(new SSeqTrack(usage, nullptr));
        track->SetName(SString(name));
        EXPECT_TRUE(parent->AddChildTrack(track));
        return track;
    }

    juce::ScopedJuceInitialiser_GUI m_Juce;
    std::unique_ptr<SDocumentData> m_pProject;
    std::unique_ptr<STNRProjectController> m_pDoc;
};

// What the document's header and element panes do with their views, in the
// least form: paints the view and hands it the mouse; as tall as the view's
// rows. Counts the drags and releases it has passed on.
class TimelineTestPane : public SJuceTimelineViewBase {
public:
    TimelineTestPane(STimelineView& view, int width) : m_View(view), m_Width(width)
    {
        m_View.SetView(this);
        setSize(width, 1);
    }
    ~TimelineTestPane() override { m_View.SetView(nullptr); }

    void UpdateContentSize(bool) override { setSize(m_Width, m_View.GetTimelineHeight()); }
    void paint(juce::Graphics& g) override
    {
        SDraw d(g);
        m_View.Draw(d, SDraw::SRectFromJuce(g.getClipBounds()));
    }
    void mouseDown(const juce::MouseEvent& e) override
    {
        m_View.OnLButtonDown(SPoint(e.x, e.y), ConvertKeyFlags(e.mods));
    }
    void mouseDrag(const juce::MouseEvent& e) override
    {
        m_View.OnMouseMove(SPoint(e.x, e.y), ConvertKeyFlags(e.mods));
        ++m_Drags;
    }
    void mouseMove(const juce::MouseEvent& e) override
    {
        m_View.OnMouseMove(SPoint(e.x, e.y), ConvertKeyFlags(e.mods));
    }
    void mouseUp(const juce::MouseEvent& e) override
    {
        m_View.OnLButtonUp(SPoint(e.x, e.y), ConvertKeyFlags(e.mods));
        ++m_Ups;
    }

    int m_Drags = 0;
    int m_Ups = 0;

private:
    STimelineView& m_View;
    int m_Width;
};

// Header and lane panes side by side, headers on the left, in one component
// as tall as the headers' rows and at least the height given.
class TimelineTestPanes : public juce::Component {
public:
    TimelineTestPanes(STimelineView& headers, STimelineView& lanes, int lanesWidth)
        : m_Headers(headers, 200), m_Lanes(lanes, lanesWidth)
    {
        addAndMakeVisible(m_Headers);
        addAndMakeVisible(m_Lanes);
    }
    void Layout(int minHeight)
    {
        m_Headers.UpdateContentSize(false);
        m_Lanes.UpdateContentSize(false);
        m_Lanes.setTopLeftPosition(m_Headers.getRight(), 0);
        setSize(m_Headers.getWidth() + m_Lanes.getWidth(), std::max(m_Headers.getHeight(), minHeight));
    }

    TimelineTestPane m_Headers;
    TimelineTestPane m_Lanes;
};

// A cue of two blocks of 2 s, a section at each, a downbeat at 0.5 s and a
// beat at 1 s; no library cue behind it.
class TimelineTestCue : public SSeqElementVantrel {
public:
    void GenerateParticles() override
    {
        m_Particles.clear();
        for (double at : {0.0, 2.0}) {
            SParticle block(SParticle::kBlockStart, STime(at), true, true);
            block.SetLength(STime(2.0));
            AddParticle(block);
            AddParticle(SParticle(SParticle::kSectionStart, STime(at), false, false));
        }
        AddParticle(SParticle(SParticle::kBeat, STime(0.5), false, true));
        AddParticle(SParticle(SParticle::kBeat, STime(1.0), false, false));
    }
};

} // namespace tf::test

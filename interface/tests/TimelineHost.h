// A host component of the tests: what the program's timeline panes do with
// a view, in the least form: it sizes itself to the view's content, paints
// the view and hands its mouse and keys to it, and records its scroll calls.
#pragma once

#include "SDraw.h"
#include "SJuceTimelineViewBase.h"
#include "STimelineView.h"

#include <vector>

class TestTimelineHost : public SJuceTimelineViewBase {
public:
    explicit TestTimelineHost(STimelineView& view) : m_View(view)
    {
        m_View.SetView(this);
        setWantsKeyboardFocus(true);
    }
    ~TestTimelineHost() override { m_View.SetView(nullptr); }

    void UpdateContentSize(bool) override { setSize(m_View.GetTotalPixelWidth(), m_View.GetTimelineHeight()); }
    void OnAdjustSize() override { ++m_AdjustCount; }
    void OnScrollToPos(int32_t x, int32_t y) override
    {
        m_Scrolls.push_back({x, y});
        SJuceTimelineViewBase::OnScrollToPos(x, y);
    }

    void paint(juce::Graphics& g) override
    {
        SDraw d(g);
        m_View.Draw(d, SDraw::SRectFromJuce(g.getClipBounds()));
    }
    void mouseDown(const juce::MouseEvent& e) override
    {
        const SPoint p(e.x, e.y);
        m_LastResult = e.mods.isRightButtonDown() ? m_View.OnRButtonDown(p, ConvertKeyFlags(e.mods))
                                                  : m_View.OnLButtonDown(p, ConvertKeyFlags(e.mods));
        ++m_Downs;
    }
    void mouseUp(const juce::MouseEvent& e) override
    {
        const SPoint p(e.x, e.y);
        m_LastResult = e.mods.isRightButtonDown() ? m_View.OnRButtonUp(p, ConvertKeyFlags(e.mods))
                                                  : m_View.OnLButtonUp(p, ConvertKeyFlags(e.mods));
        ++m_Ups;
    }
    void mouseMove(const juce::MouseEvent& e) override
    {
        m_View.OnMouseMove(SPoint(e.x, e.y), ConvertKeyFlags(e.mods));
    }

    STimelineView& m_View;
    int m_AdjustCount = 0;
    int m_Downs = 0;
    int m_Ups = 0;
    bool m_LastResult = false;
    std::vector<juce::Point<int>> m_Scrolls;
};

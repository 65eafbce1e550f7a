/*
 * A title band sits above three pages that occupy the same area, and switching changes only their
 * visibility. The public Show methods all go through ShowPage, which shows the page it is given
 * and hides the others. Since resized places hidden pages as well, a switch needs no layout.
 */
#include "SInspectorComponent.h"

#include "SColorScheme.h"

SInspectorComponent::SInspectorComponent()
{
    m_TitleBand.setFill(kDarkBackgroundColor);
    addAndMakeVisible(m_TitleBand);
    m_Title.setColour(juce::Label::textColourId, kBrightTextColor);
    addAndMakeVisible(m_Title);

    m_pStorePage = std::make_unique<SInspectorStoreComponent>();
    m_pBinPage = std::make_unique<SInspectorBinComponent>();
    m_pTimelinePage = std::make_unique<SInspectorTimelineComponent>();
    addChildComponent(*m_pStorePage);
    addChildComponent(*m_pBinPage);
    addChildComponent(*m_pTimelinePage);
    // The pages exist by now, so the resize lays them out; they were added hidden, and
    // ShowStorePage reveals the first one.
    setSize(400, 400);
    ShowStorePage();
}

SInspectorComponent::~SInspectorComponent()
{
    // A JUCE component leaves its parent when destroyed, so the pages go while this component is
    // still whole.
    m_pTimelinePage.reset();
    m_pBinPage.reset();
    m_pStorePage.reset();
}

void SInspectorComponent::ShowPage(juce::Component* page)
{
    for (juce::Component* each : std::initializer_list<juce::Component*>{m_pStorePage.get(), m_pBinPage.get(),
                                                                         m_pTimelinePage.get()})
        if (each != nullptr)
            each->setVisible(each == page);
}

void SInspectorComponent::ShowStorePage()
{
    ShowPage(m_pStorePage.get());
}

void SInspectorComponent::ShowBinPage()
{
    ShowPage(m_pBinPage.get());
}

void SInspectorComponent::ShowTimelinePage()
{
    ShowPage(m_pTimelinePage.get());
}

void SInspectorComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    m_TitleBand.setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, float(w), 30.0f)));
    m_Title.setBounds(10, 5, 100, 18);
    // The band takes the top 30 pixels: a height of 400 leaves 370 for the page, and a height
    // below 30 gives 0 instead of a negative value.
    for (juce::Component* page : std::initializer_list<juce::Component*>{m_pStorePage.get(), m_pBinPage.get(),
                                                                         m_pTimelinePage.get()})
        if (page != nullptr)
            page->setBounds(0, 30, w, std::max(0, h - 30));
}

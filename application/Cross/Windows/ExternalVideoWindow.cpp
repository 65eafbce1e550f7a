/*
 * Keeps a popped-out video panel filling a desktop window of its own and passes the window's
 * moves, resizes and minimising on to it. Layout runs from the window to its content and on to the
 * content's first child, which is taken to be the panel, so both steps do nothing until a panel
 * has been put in. A timer switches the floating state only when it differs from the wanted one,
 * but restacks the main window at each tick.
 */
#include "ExternalVideoWindow.h"

#include "SColorScheme.h"
#include "SImage.h"
#include "SVideoComponent.h"

namespace {

// The window's content: the video panel fills it and stays in front.
class ExternalVideoContent : public juce::Component {
public:
    ExternalVideoContent()
    {
        setSize(600, 400);
        setOpaque(false);
        addMouseListener(this, true);
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(40, 40, 40)); }
    void mouseDown(const juce::MouseEvent&) override {}
    void resized() override
    {
        // The setSize in the constructor already lands here, before there is a panel to lay out.
        if (getNumChildComponents() == 0)
            return;
        juce::Component* panel = getChildComponent(0);
        panel->setBounds(getLocalBounds());
        panel->toFront(false);
        panel->setAlwaysOnTop(true);
    }
};

} // namespace

ExternalVideoWindow::ExternalVideoWindow(SVideoComponent* videoPanel, juce::Component* mainWindow)
    : juce::DocumentWindow("Video", kControlBarColor, juce::DocumentWindow::allButtons, true),
      juce::ComponentMovementWatcher(this), m_pMainWindow(mainWindow), m_pVideoPanel(videoPanel)
{
    m_pLookAndFeel = std::make_unique<WindowLookAndFeel>();
    setLookAndFeel(m_pLookAndFeel.get());
    setOpaque(true);
    setUsingNativeTitleBar(true);
    // The window owns the content and takes its size from it (600 x 400), which centreWithSize
    // below then reads back.
    setContentOwned(new ExternalVideoContent(), true);
    setResizable(true, false);
    setResizeLimits(300, 200, 1000000, 1000000);
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
    if (juce::ComponentPeer* peer = getPeer())
        if (const juce::Image icon = SImage::GetImage(UI_Icon64x64); icon.isValid())
            peer->setIcon(icon);
    startTimer(kTimerMs);
}

ExternalVideoWindow::~ExternalVideoWindow()
{
    stopTimer();
    // Deletes the content; the panel inside is only detached, since a JUCE component does not
    // delete its children. The look is unset next, before its unique_ptr frees it.
    clearContentComponent();
    setLookAndFeel(nullptr);
}

void ExternalVideoWindow::closeButtonPressed()
{
    if (m_CloseCallback)
        m_CloseCallback();
}

void ExternalVideoWindow::resized()
{
    juce::DocumentWindow::resized();
    juce::Component* content = getContentComponent();
    if (content == nullptr || content->getNumChildComponents() == 0)
        return;
    // The base class has just placed the content inside the window's borders; this spreads it over
    // the whole window instead.
    content->setBounds(getLocalBounds());
    content->toFront(false);
    content->getChildComponent(0)->toFront(false);
}

void ExternalVideoWindow::componentMovedOrResized(bool wasMoved, bool wasResized)
{
    if (m_pVideoPanel != nullptr)
        m_pVideoPanel->componentMovedOrResized(wasMoved, wasResized);
}

void ExternalVideoWindow::componentVisibilityChanged()
{
    if (m_pVideoPanel == nullptr)
        return;
    juce::ComponentPeer* peer = getPeer();
    // Without a peer the window does not count as minimised, so the panel is shown.
    m_pVideoPanel->SetPanelAndVisorVisible(!(peer != nullptr && peer->isMinimised()));
}

void ExternalVideoWindow::Tick()
{
    const bool blocked = m_pMainWindow != nullptr && m_pMainWindow->isCurrentlyBlockedByAnotherModalComponent();
    if (blocked) {
        // While the panel's menu is open the window stays on top; a later tick lowers it once the
        // menu has gone.
        if (isAlwaysOnTop() && (m_pVideoPanel == nullptr || !m_pVideoPanel->IsMenuShowing())) {
            setAlwaysOnTop(false);
            if (m_pVideoPanel != nullptr)
                m_pVideoPanel->SetVisorAlwaysOnTop(false);
        }
    } else if (!isAlwaysOnTop()) {
        setAlwaysOnTop(true);
        toFront(false);
        if (m_pVideoPanel != nullptr)
            m_pVideoPanel->SetVisorAlwaysOnTop(true);
    }
    if (m_pMainWindow != nullptr && m_pMainWindow->isOnDesktop()) {
        juce::ComponentPeer* mainPeer = m_pMainWindow->getPeer();
        juce::ComponentPeer* ownPeer = getPeer();
        if (mainPeer != nullptr && ownPeer != nullptr && !mainPeer->isMinimised())
            m_Desktop.StackBelow(WWindow(reinterpret_cast<juce::pointer_sized_uint>(mainPeer->getNativeHandle())),
                                 WWindow(reinterpret_cast<juce::pointer_sized_uint>(ownPeer->getNativeHandle())));
    }
}

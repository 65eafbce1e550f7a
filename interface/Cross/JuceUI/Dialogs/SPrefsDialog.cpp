/*
 * Builds the content of the preferences window and switches its pages. The constructor makes the
 * pages, then one tab button per name, and adding the first tab already makes its page current.
 * From then on a tab click goes through buttonClicked to setCurrentPage, which finds the page by
 * the tab's text, so that text is the key shared by button, page and current state. Show puts the
 * same dialog into a new window unless one is already open.
 */
#include "SPrefsDialog.h"

#include "SColorScheme.h"
#include "SImage.h"
#include "SPrefsAlbums.h"
#include "SPrefsExport.h"
#include "SPrefsFolders.h"
#include "SPrefsGeneral.h"
#include "SPrefsInternet.h"
#include "SPrefsNetwork.h"
#include "SPrefsPlugin.h"
#include "SPrefsStore.h"

namespace {

// The tabs' texts, in tab order; the icons follow the same order from the General picture on.
constexpr std::array<const char*, SPrefsDialog::kPageCount> kPrefsDialogPageNames = {
    "General", "Albums", "Folders", "Internet", "Export", "Plug-in Hosts", "Store", "Network"};

} // namespace

SPrefsDialog::SPrefsDialog()
{
    // The pictures are found by adding the tab index to UI_PrefsGeneral, so those enum values must
    // stay consecutive and in tab order. The highlighted copy lays white over the picture at alpha
    // 0x20, which is 32 of 255 or about an eighth.
    for (int i = 0; i < kPageCount; ++i) {
        const juce::Image image = SImage::GetImage(UI_ImageEnum(UI_PrefsGeneral + i));
        m_Icons[size_t(i)].setImage(image);
        m_HighlightedIcons[size_t(i)].setImage(image);
        m_HighlightedIcons[size_t(i)].setOverlayColour(juce::Colour::fromRGBA(0xFF, 0xFF, 0xFF, 0x20));
    }
    // The pages must exist before the first addSettingsPage, which looks its page up at once and
    // would otherwise find null.
    m_pGeneral = std::make_unique<SPrefsGeneral>();
    m_pAlbums = std::make_unique<SPrefsAlbums>();
    m_pFolders = std::make_unique<SPrefsFolders>();
    m_pInternet = std::make_unique<SPrefsInternet>();
    m_pExport = std::make_unique<SPrefsExport>();
    m_pPlugin = std::make_unique<SPrefsPlugin>();
    m_pStore = std::make_unique<SPrefsStore>();
    m_pNetwork = std::make_unique<SPrefsNetwork>();
    for (int i = 0; i < kPageCount; ++i)
        addSettingsPage(kPrefsDialogPageNames[size_t(i)], &m_Icons[size_t(i)], &m_Icons[size_t(i)],
                        &m_HighlightedIcons[size_t(i)]);
}

SPrefsDialog::~SPrefsDialog()
{
    // A window still open around the dialog is closed without it.
    if (juce::DialogWindow* window = GetWindow()) {
        // Detaching the content runs parentHierarchyChanged, which sends PanelHidden to the
        // current page, so this has to happen while the pages are still alive.
        window->clearContentComponent();
        window->exitModalState(0);
        window->setVisible(false);
    }
    m_TabButtons.clear();
    // Cleared before the pages go, so that no resize or hierarchy change can reach a destroyed
    // page.
    m_pCurrentPage = nullptr;
    m_pNetwork.reset();
    m_pStore.reset();
    m_pPlugin.reset();
    m_pExport.reset();
    m_pInternet.reset();
    m_pFolders.reset();
    m_pAlbums.reset();
    m_pGeneral.reset();
}

void SPrefsDialog::Show()
{
    showInDialogBox("Preferences", 575, 540, kBackgroundColor);
}

void SPrefsDialog::showInDialogBox(const juce::String& title, int width, int height, juce::Colour background)
{
    // Already open: the window comes to the front as it is.
    if (juce::DialogWindow* window = GetWindow()) {
        window->toFront(true);
        return;
    }
    setSize(width, height);
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = background;
    options.content.setNonOwned(this);
    options.componentToCentreAround = juce::Desktop::getInstance().getComponent(0);
    options.escapeKeyTriggersCloseButton = false;
    options.useNativeTitleBar = false;
    options.resizable = false;
    if (m_pCurrentPage != nullptr)
        m_pCurrentPage->PanelDisplayed();
    options.launchAsync();
}

void SPrefsDialog::addSettingsPage(const juce::String& name, const juce::Drawable* normal, const juce::Drawable* over,
                                   const juce::Drawable* on)
{
    auto* button = new juce::DrawableButton(name, juce::DrawableButton::ImageAboveTextLabel);
    button->setButtonText(name);
    button->setColour(juce::DrawableButton::textColourId, kTextColor);
    button->setColour(juce::DrawableButton::textColourOnId, kBrightTextColor);
    button->setImages(normal, over, nullptr, nullptr, on);
    button->setRadioGroupId(1);
    button->setClickingTogglesState(true);
    button->setWantsKeyboardFocus(false);
    button->setMouseClickGrabsKeyboardFocus(false);
    button->addListener(this);
    m_TabButtons.add(button);
    addAndMakeVisible(button);
    resized();
    if (m_pCurrentPage == nullptr)
        setCurrentPage(name);
}

void SPrefsDialog::setCurrentPage(const juce::String& name)
{
    // Choosing the current tab again ends here, without a PanelHidden or a reload.
    if (name == m_CurrentPageName)
        return;
    m_CurrentPageName = name;
    if (m_pCurrentPage != nullptr) {
        SPrefsPanelBase* old = m_pCurrentPage;
        // Nulled before the page is told, so that a resize or hierarchy change during the switch
        // does not reach the page that is leaving.
        m_pCurrentPage = nullptr;
        old->PanelHidden();
        removeChildComponent(old);
    }
    m_pCurrentPage = getComponentForPage(name);
    if (m_pCurrentPage != nullptr) {
        addAndMakeVisible(m_pCurrentPage);
        m_pCurrentPage->toBack();
        m_pCurrentPage->PanelDisplayed();
        resized();
    }
    for (juce::DrawableButton* button : m_TabButtons) {
        if (button->getName() == name) {
            button->setToggleState(true, juce::dontSendNotification);
            break;
        }
    }
}

SPrefsPanelBase* SPrefsDialog::getComponentForPage(const juce::String& name) const
{
    const std::array<SPrefsPanelBase*, kPageCount> pages = {m_pGeneral.get(),  m_pAlbums.get(), m_pFolders.get(),
                                                            m_pInternet.get(), m_pExport.get(), m_pPlugin.get(),
                                                            m_pStore.get(),    m_pNetwork.get()};
    for (size_t i = 0; i < pages.size(); ++i)
        if (name == kPrefsDialogPageNames[i])
            return pages[i];
    return nullptr;
}

void SPrefsDialog::setButtonSize(int size)
{
    m_ButtonSize = size;
    resized();
}

void SPrefsDialog::buttonClicked(juce::Button*)
{
    // The argument is not needed: the radio group has already settled which button is on, and that
    // button's name is the page's.
    for (juce::DrawableButton* button : m_TabButtons) {
        if (button->getToggleState()) {
            setCurrentPage(button->getName());
            return;
        }
    }
}

void SPrefsDialog::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::grey);
    g.fillRect(0, m_ButtonSize + 2, getWidth(), 1);
}

void SPrefsDialog::resized()
{
    // At the default size of 70 the eight tabs end at 560 of the 575 pixels Show asks for, the
    // line drawn by paint lies at 72 and the page starts at 75.
    for (int i = 0; i < m_TabButtons.size(); ++i)
        m_TabButtons[i]->setBounds(i * m_ButtonSize, 0, m_ButtonSize, m_ButtonSize);
    if (m_pCurrentPage != nullptr)
        m_pCurrentPage->setBounds(getLocalBounds().withTrimmedTop(m_ButtonSize + 5));
}

void SPrefsDialog::parentHierarchyChanged()
{
    // During Show this comes after PanelDisplayed, so a page's PanelHidden must bear being called
    // early and more than once.
    if (!isShowing() && m_pCurrentPage != nullptr)
        m_pCurrentPage->PanelHidden();
}

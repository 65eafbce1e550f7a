/*
 * Builds the bar's controls once, then refreshes them from SAccountMgr: the cart and login
 * handlers read the current state anew, and UpdateAddUpgradeButton does so for the cue it is
 * given. Clicks arrive in buttonClicked, which opens the login menu or stops the store's preview
 * and then acts. The login menu answers later, through OnLoginMenuItem. The store panel and the
 * current document are looked up through the main window at each use, and a step whose target is
 * missing is skipped.
 */
#include "SStatusBarComponent.h"

#include "SAccountMgr.h"
#include "SImage.h"
#include "SInternet.h"
#include "SJuceTimelineView.h"
#include "SLocation.h"
#include "SMasterWindow.h"
#include "SPurchaseBrowser.h"
#include "SStoreComponent.h"

SStatusBarComponent::SStatusBarComponent()
{
    m_Busy.setComponentID("busy");
    m_Busy.Stop();
    // Added without being made visible: the indicator stays hidden until OnLoginChanged finds a
    // login running.
    addChildComponent(m_Busy);

    m_Welcome.setComponentID("welcome");
    m_Welcome.setButtonText("Welcome");
    FitWelcomeLink();
    addAndMakeVisible(m_Welcome);

    m_Add.setComponentID("add");
    m_Add.setTooltip("Add selected cue to cart");
    addAndMakeVisible(m_Add);

    m_Cart.setComponentID("cart");
    SImage::SetupSVGButton(UI_Cart, m_Cart);
    m_Cart.setTooltip("View Cart");
    addAndMakeVisible(m_Cart);

    m_CartLabel.setComponentID("cartLabel");
    m_CartLabel.setText("Empty", juce::dontSendNotification);
    addAndMakeVisible(m_CartLabel);

    m_Web.setComponentID("web");
    SImage::SetupSVGButton(UI_Orvalon, m_Web);
    m_Web.setTooltip("Go to Orvalon web site");
    addAndMakeVisible(m_Web);

    // The casts give the list one element type, since the buttons are of different classes. Both
    // focus settings are off so that a click on the bar leaves the keyboard with the panel the
    // user was working in.
    for (juce::Button* button : {static_cast<juce::Button*>(&m_Welcome), static_cast<juce::Button*>(&m_Add),
                                 static_cast<juce::Button*>(&m_Cart), static_cast<juce::Button*>(&m_Web)}) {
        button->addListener(this);
        button->setWantsKeyboardFocus(false);
        button->setMouseClickGrabsKeyboardFocus(false);
    }
    m_CartLabel.setWantsKeyboardFocus(false);
    // Last, because the change of size calls resized(), which places the children set up above.
    setSize(kWidth, kHeight);
}

SStatusBarComponent::~SStatusBarComponent() = default;

void SStatusBarComponent::FitWelcomeLink()
{
    m_Welcome.changeWidthToFitText();
}

void SStatusBarComponent::resized()
{
    // Everything hangs from the right edge; a narrow bar pushes the busy
    // indicator out to the left rather than squeezing the rest.
    const int w = getWidth();
    // At the full width of 550 the indicator starts at 40, the welcome link at 80, the add button
    // at 260, the cart at 395, its label at 420 and the web button at 515. At 400 wide the
    // indicator starts at -110 and the link at -70, both beyond the left edge.
    m_Busy.setBounds(w - 510, 2, 25, 25);
    m_Welcome.setBounds(w - 470, 6, 160, 20);
    m_Add.setBounds(w - 290, 4, 130, 23);
    m_Cart.setBounds(w - 155, 2, 25, 25);
    m_CartLabel.setBounds(w - 130, 5, 75, 16);
    m_Web.setBounds(w - 35, 2, 25, 25);
}

bool SStatusBarComponent::OnCartChanged()
{
    SString text;
    // Starts as false, so the cart button is enabled only if the account manager says so.
    bool enabled = false;
    SAccountMgr::Get()->GetCartButtonState(text, enabled);
    m_CartLabel.setText(text.GetJuceString(), juce::dontSendNotification);
    m_Cart.setEnabled(enabled);
    return true;
}

bool SStatusBarComponent::OnLoginChanged()
{
    SAccountMgr* account = SAccountMgr::Get();
    m_Welcome.setButtonText(account->GetZVWelcomeText().GetJuceString());
    // The state is asked for, not toggled, so the indicator comes out right whatever it showed
    // before. It is made visible before it starts and hidden before it stops.
    if (account->IsLoginRunning()) {
        m_Busy.setVisible(true);
        m_Busy.Start();
    } else {
        m_Busy.setVisible(false);
        m_Busy.Stop();
    }
    return true;
}

void SStatusBarComponent::UpdateAddUpgradeButton(const SCueInfo& cue)
{
    SString text, tooltip;
    bool enabled = false;
    SAccountMgr::Get()->GetAddUpgradeButtonState(cue, text, tooltip, enabled);
    m_Add.setButtonText(text.GetJuceString());
    m_Add.setTooltip(tooltip.GetJuceString());
    m_Add.setEnabled(enabled);
}

// One listener serves all four buttons and tells them apart by address. Without a main window or
// store panel the add button does nothing, while the web and cart buttons still work.
void SStatusBarComponent::buttonClicked(juce::Button* button)
{
    // The login menu stops nothing until an item is chosen.
    if (button == &m_Welcome) {
        ShowLoginMenu();
        return;
    }
    // The store's preview stops before the bar acts.
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        if (SStoreComponent* store = window->GetStorePanel())
            store->StopPreview(false);
    if (button == &m_Web)
        OpenWebSite();
    else if (button == &m_Cart)
        ViewCart();
    else if (button == &m_Add)
        if (SMasterWindow* window = SMasterWindow::GetMainWindow())
            if (SStoreComponent* store = window->GetStorePanel())
                store->AddOrUpgradeCue();
}

void SStatusBarComponent::ViewCart()
{
    // Stops the preview itself, although buttonClicked has done so for the cart button, because
    // the Store menu comes here directly.
    if (SMasterWindow* window = SMasterWindow::GetMainWindow()) {
        if (SStoreComponent* store = window->GetStorePanel())
            store->StopPreview(false);
        if (SJuceTimelineView* view = window->GetCurrentTimelineView())
            view->StopPlaying();
    }
    SPurchaseBrowser browser;
    browser.ViewCart(nullptr);
}

void SStatusBarComponent::ShowLoginMenu()
{
    juce::PopupMenu menu;
    if (SAccountMgr::Get()->IsLoggedIn())
        menu.addItem(kItemLogOut, "Log Out");
    else
        menu.addItem(kItemLogIn, "Log In");
    // The menu returns at once and answers later, when the bar may already be gone; the safe
    // pointer is null then and the choice is dropped.
    juce::Component::SafePointer<SStatusBarComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&m_Welcome), [self](int item) {
        if (self != nullptr)
            self->OnLoginMenuItem(item);
    });
}

void SStatusBarComponent::OnLoginMenuItem(int item)
{
    // JUCE reports 0 when the menu is dismissed without a choice, which is why the item numbers
    // start at 1. Returning here keeps the sound playing in that case.
    if (item == 0)
        return;
    // Whatever is playing stops before the account changes.
    if (SMasterWindow* window = SMasterWindow::GetMainWindow()) {
        if (SStoreComponent* store = window->GetStorePanel())
            store->StopPreview(false);
        if (SJuceTimelineView* view = window->GetCurrentTimelineView())
            view->StopPlaying();
    }
    // Goes by the item chosen, not by the login state of this moment, so the action matches the
    // text the user clicked even if the state changed while the menu was open.
    if (item == kItemLogOut)
        SAccountMgr::Get()->Logout();
    else if (item == kItemLogIn)
        SAccountMgr::Get()->Login(kLoginCloseAndFetch, SMasterWindow::GetMainWindow());
}

bool SStatusBarComponent::OpenWebSite()
{
    SInternet internet;
    return internet.ShowURL(SLocation::BuildHttpLink(SString()));
}

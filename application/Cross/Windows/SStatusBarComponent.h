// SStatusBarComponent: the main window's strip of the store account: who is
// logged in (with a busy indicator while a login runs), a button that puts
// the store's selected cue into the cart or upgrades its licence, the cart
// with its item count, and a button that opens the maker's web site. It
// follows cart and login changes through the broadcaster. Everything hangs
// from the right edge; no child takes the keyboard focus.
//
// Children carry component IDs for tests: "busy", "welcome", "add", "cart",
// "cartLabel" and "web". The web site opens through SInternet::ShowURL only.
//
// The main window owns it. Interface thread only.
#pragma once

#include "SBusyIcon.h"
#include "SMessageListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SCueInfo;

class SStatusBarComponent : public juce::Component, public juce::Button::Listener, public SMessageListener {
public:
    static constexpr int kWidth = 550;
    static constexpr int kHeight = 30;
    enum eLoginItem : int { kItemLogOut = 1, kItemLogIn = 2 };

    SStatusBarComponent();
    ~SStatusBarComponent() override;

    void resized() override;
    void buttonClicked(juce::Button* button) override;

    bool OnCartChanged() override;
    bool OnLoginChanged() override;

    // The add button's text, tool tip and state for the cue the store shows.
    void UpdateAddUpgradeButton(const SCueInfo& cue);
    // The login menu at the welcome link: "Log Out" while a user is logged
    // in, else "Log In"; acts on the chosen item (0: none).
    void ShowLoginMenu();
    void OnLoginMenuItem(int item);
    // The store's cart page in the store window (the cart button, the Store menu's cart item): the
    // store's preview and the current document stop first.
    static void ViewCart();
    // The maker's web site in the desktop's browser; whether it was started.
    static bool OpenWebSite();

    SBusyIcon& GetBusyIcon() { return m_Busy; }
    juce::HyperlinkButton& GetWelcomeLink() { return m_Welcome; }
    juce::TextButton& GetAddButton() { return m_Add; }
    juce::DrawableButton& GetCartButton() { return m_Cart; }
    juce::Label& GetCartLabel() { return m_CartLabel; }
    juce::DrawableButton& GetWebButton() { return m_Web; }

private:
    void FitWelcomeLink();

    SBusyIcon m_Busy;
    juce::HyperlinkButton m_Welcome{"Welcome", juce::URL()};
    juce::TextButton m_Add{"Add To Cart"};
    juce::DrawableButton m_Cart{"Cart", juce::DrawableButton::ImageFitted};
    juce::Label m_CartLabel;
    juce::DrawableButton m_Web{"Orvalon", juce::DrawableButton::ImageFitted};

    JUCE_DECLARE_NON_COPYABLE(SStatusBarComponent)
};

/*
 * Builds the welcome window and drives a login from it. The log-in button, or Return in the
 * password field, leads to LogIn, which locks the controls, calls the base class's Login with the
 * edited values and unlocks them again. Success closes the window through EndWindow; failure
 * leaves it open for another try. The other buttons go to the base class or close the window.
 */
#include "SStoreConnect.h"

#include "SImage.h"
#include "SModalDialog.h"

#include <initializer_list>

namespace {

constexpr int kStoreConnectWidth = 550;
constexpr int kStoreConnectHeight = 300;
constexpr int kStoreConnectFieldLength = 100;
// The colour is ARGB: black with alpha 0x18, 24 of 255, so about 9 per cent opaque over the
// background.
const juce::Colour kStoreConnectPanelColour(0x18000000);

void StoreConnectLabel(juce::Component& owner, juce::Label& label, const juce::String& text,
                       juce::Rectangle<int> bounds)
{
    label.setText(text, juce::dontSendNotification);
    label.setBounds(bounds);
    owner.addAndMakeVisible(label);
}

} // namespace

SStoreConnect::SStoreConnect() : m_DontShow("Don't Show Again", juce::DrawableButton::ImageFitted)
{
    setSize(kStoreConnectWidth, kStoreConnectHeight);
    // The registered sign is two UTF-8 bytes, and a plain char pointer is taken as ASCII by
    // juce::String, hence the explicit CharPointer_UTF8.
    StoreConnectLabel(*this, m_Heading, juce::CharPointer_UTF8("Tenorfield\xc2\xae Pro 6"), {20, 15, 200, 20});
    m_Heading.setFont(juce::Font(20.0f));
    StoreConnectLabel(*this, m_Introduction,
                      "Tenorfield Pro integrates with your Orvalon account to make\npurchasing and downloading "
                      "music easy.",
                      {30, 50, 465, 35});
    StoreConnectLabel(*this, m_LeftCaption, "Existing Orvalon Users", {30, 105, 250, 20});
    StoreConnectLabel(*this, m_EmailCaption, "Email Address:", {30, 142, 100, 16});
    StoreConnectLabel(*this, m_PasswordCaption, "Password:", {60, 172, 70, 16});
    StoreConnectLabel(*this, m_RightCaption, "New to Orvalon?", {365, 105, 170, 20});
    StoreConnectLabel(*this, m_DontShowLabel, "Don't show again", {36, 260, 150, 16});

    m_Email.setComponentID("email");
    m_Email.setBounds(140, 140, 190, 20);
    m_Password.setComponentID("password");
    m_Password.setPasswordCharacter('*');
    m_Password.setBounds(140, 170, 190, 20);
    for (juce::TextEditor* field : {&m_Email, &m_Password}) {
        field->setInputRestrictions(kStoreConnectFieldLength);
        field->addListener(this);
        addAndMakeVisible(*field);
    }

    m_Busy.setComponentID("busy");
    m_Busy.setBounds(180, 210, 20, 20);
    // Added without being made visible; SetWorking shows it while a login runs.
    addChildComponent(m_Busy);

    m_Forgot.setComponentID("forgot");
    m_Forgot.setButtonText("Forgot Password?");
    m_Forgot.setBounds(30, 210, 120, 20);
    m_LogIn.setComponentID("login");
    m_LogIn.setButtonText("Log In");
    m_LogIn.setBounds(230, 208, 100, 25);
    m_Create.setComponentID("create");
    m_Create.setButtonText("Create Account");
    m_Create.setBounds(370, 155, 150, 25);
    m_DontShow.setComponentID("dontShow");
    SImage::SetupCheckboxImages(m_DontShow);
    m_DontShow.setBounds(20, 260, 16, 16);
    m_Continue.setComponentID("continue");
    m_Continue.setButtonText("Continue without logging in");
    m_Continue.setBounds(380, 258, 150, 20);
    // The list type is spelled out because the buttons are of different classes and no common
    // pointer type could be deduced.
    for (juce::Button* button :
         std::initializer_list<juce::Button*>{&m_Forgot, &m_LogIn, &m_Create, &m_DontShow, &m_Continue}) {
        button->addListener(this);
        addAndMakeVisible(button);
    }
}

SStoreConnect::~SStoreConnect() = default;

void SStoreConnect::SetUsername(const SString& name)
{
    // Passing false sets the text without a change message to the listeners.
    m_Email.setText(name.GetJuceString(), false);
}

void SStoreConnect::SetPassword(const SString& password)
{
    m_Password.setText(password.GetJuceString(), false);
}

SString SStoreConnect::GetUsername()
{
    return SString(m_Email.getText());
}

SString SStoreConnect::GetPassword()
{
    return SString(m_Password.getText());
}

bool SStoreConnect::GetDontShowAgain()
{
    return m_DontShow.getToggleState();
}

bool SStoreConnect::ShowInternal()
{
    // Hands over the field to fill in next: the e-mail field when it is empty, otherwise the
    // password field. The exit value is dropped, so true is returned however the window ended.
    SModalDialog::Run(*this, "Welcome to Tenorfield Pro 6", m_pParent, m_Email.isEmpty() ? &m_Email : &m_Password);
    return true;
}

void SStoreConnect::paint(juce::Graphics& g)
{
    g.setColour(kStoreConnectPanelColour);
    g.fillRect(20, 100, 330, 145);
    g.fillRect(355, 100, 180, 145);
}

void SStoreConnect::EndWindow()
{
    // Set before the window is looked up, so the request is recorded even when the component runs
    // without a DialogWindow.
    m_bCloseRequested = true;
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(1);
}

// Switches the window between editing and logging in. The fields become read-only rather than
// disabled, and "Don't show again" stays usable because it is not in the button list.
void SStoreConnect::SetWorking(bool working)
{
    m_Busy.setVisible(working);
    if (working)
        m_Busy.Start();
    else
        m_Busy.Stop();
    m_Email.setReadOnly(working);
    m_Password.setReadOnly(working);
    for (juce::Button* button : std::initializer_list<juce::Button*>{&m_LogIn, &m_Create, &m_Continue, &m_Forgot})
        button->setEnabled(!working);
}

void SStoreConnect::LogIn()
{
    // The controls are locked before Login and unlocked whatever its outcome, so a failed attempt
    // can be corrected and repeated.
    SetWorking(true);
    const bool loggedIn = Login(GetUsername(), GetPassword());
    SetWorking(false);
    if (loggedIn)
        EndWindow();
    else
        m_LogIn.setButtonText("Retry Login");
}

void SStoreConnect::buttonClicked(juce::Button* button)
{
    // A press on m_DontShow matches no branch; its toggle state is read later through
    // GetDontShowAgain.
    if (button == &m_LogIn)
        LogIn();
    else if (button == &m_Forgot)
        ForgotPassword();
    else if (button == &m_Create)
        CreateAccount();
    else if (button == &m_Continue)
        EndWindow();
}

void SStoreConnect::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    // Return in the e-mail field does nothing. The button's enabled state doubles as the busy
    // check: SetWorking disables it, so Return cannot start a second login during a running one.
    if (&editor == &m_Password && m_LogIn.isEnabled())
        LogIn();
}

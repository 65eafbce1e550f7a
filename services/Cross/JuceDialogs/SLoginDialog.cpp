/*
 * Lays out the login window and carries events between its controls and the logic in
 * SLoginDialogBase. Clicks and key presses copy the fields into the base's members and call its
 * On... handlers, whose returned operation Close carries out. In the other direction, the base
 * changes status, buttons and fields through the overridden Set... methods and
 * DisableUserPassFields.
 */
#include "SLoginDialog.h"

#include "SImage.h"
#include "SModalDialog.h"

namespace {

constexpr int kLoginDlgWidth = 315;
constexpr int kLoginDlgHeight = 280;
// The most characters that can be typed into either field.
constexpr int kLoginDlgFieldLength = 80;
// The leading 0x80 is the alpha, so the hint is a half-transparent grey.
const juce::Colour kLoginDlgHintColour(0x80808080);
const juce::Colour kLoginDlgStatusColour(0xFF336797);

// Prepares one of the two text fields. The starting text is set without a change message, as it is
// not user input.
void LoginDlgSetUpField(juce::TextEditor& field, const juce::String& id, const juce::String& hint,
                        const juce::String& tooltip, const SString& text)
{
    field.setComponentID(id);
    field.setTextToShowWhenEmpty(hint, kLoginDlgHintColour);
    field.setTooltip(tooltip);
    field.setInputRestrictions(kLoginDlgFieldLength);
    field.setText(text.GetJuceString(), false);
}

} // namespace

SLoginDialog::SLoginDialog(const SString& username, const SString& password, bool rememberPassword,
                           juce::Component* parent)
    : SLoginDialogBase(username, password, rememberPassword), m_pParent(parent),
      m_Remember("remember", juce::DrawableButton::ImageFitted)
{
    setSize(kLoginDlgWidth, kLoginDlgHeight);

    m_Heading.setText("Sign In To Access Your Account", juce::dontSendNotification);
    m_Heading.setJustificationType(juce::Justification::centred);
    m_Heading.setBounds(42, 20, 230, 20);
    addAndMakeVisible(m_Heading);

    LoginDlgSetUpField(m_Email, "email", "Email", "Enter your email here", m_username);
    m_Email.setBounds(42, 55, 230, 25);
    LoginDlgSetUpField(m_Password, "password", "Password", "Enter your password here", m_password);
    m_Password.setPasswordCharacter('*');
    m_Password.setBounds(42, 90, 230, 25);
    // Both fields report to this object; the listener methods tell them apart by address.
    for (juce::TextEditor* field : {&m_Email, &m_Password}) {
        field->addListener(this);
        addAndMakeVisible(*field);
    }

    m_Busy.setComponentID("busy");
    m_Busy.setBounds(26, 124, 16, 16);
    // Added hidden, unlike the other children; SetBusy shows it for the length of a login.
    addChildComponent(m_Busy);

    m_Status.setComponentID("status");
    m_Status.setColour(juce::Label::textColourId, kLoginDlgStatusColour);
    m_Status.setBounds(42, 125, 230, 15);
    addAndMakeVisible(m_Status);

    m_Okay.setComponentID("ok");
    m_Okay.setButtonText("Login");
    m_Okay.setBounds(42, 150, 230, 25);
    m_Cancel.setComponentID("cancel");
    m_Cancel.setButtonText("Cancel");
    m_Cancel.setBounds(42, 185, 230, 25);

    m_Remember.setComponentID("remember");
    SImage::SetupCheckboxImages(m_Remember);
    // Shows the flag given to the constructor without notification, so presetting the box does not
    // count as a click.
    m_Remember.setToggleState(m_bRememberPassword, juce::dontSendNotification);
    m_Remember.setBounds(80, 220, 16, 16);
    m_RememberLabel.setText("Remember Password", juce::dontSendNotification);
    m_RememberLabel.setBounds(96, 219, 150, 16);
    addAndMakeVisible(m_RememberLabel);

    m_Forgot.setComponentID("forgot");
    m_Forgot.setButtonText("Forgot Your Login? | Sign Up");
    m_Forgot.setBounds(65, 245, 181, 20);

    // The list type is spelled out because the pointers are of different button classes and the
    // loop could not deduce a common one.
    for (juce::Button* button : std::initializer_list<juce::Button*>{&m_Okay, &m_Cancel, &m_Remember, &m_Forgot}) {
        button->addListener(this);
        addAndMakeVisible(button);
    }
}

SLoginDialog::~SLoginDialog() = default;

bool SLoginDialog::ShowWindow()
{
    // The last argument is the first field still to be filled in: the email field when it is
    // empty, otherwise the password field. SLoginDialogBase::Show ignores the value returned here
    // and judges by the login result.
    return SModalDialog::Run(*this, "Login", m_pParent, m_Email.getText().isEmpty() ? &m_Email : &m_Password) != 0;
}

// Carries out what a base handler decided. kDialogKeepOpen leaves all as it is; for kDialogClose
// the request is recorded before the window is looked up, so it holds without a window too.
void SLoginDialog::Close(EDialogOp op)
{
    if (op != kDialogClose)
        return;
    m_bCloseRequested = true;
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(1);
}

void SLoginDialog::buttonClicked(juce::Button* button)
{
    if (button == &m_Okay) {
        // Both fields are read again here because the base logs in with its own members, and a
        // field that still has the focus has not yet passed on its last edit.
        m_username = SString(m_Email.getText());
        m_password = SString(m_Password.getText());
        Close(OnOkay());
    } else if (button == &m_Cancel) {
        // OnCancel hands the values to the account as well, so they must be current here too.
        m_username = SString(m_Email.getText());
        m_password = SString(m_Password.getText());
        Close(OnCancel());
    } else if (button == &m_Remember) {
        m_bRememberPassword = m_Remember.getToggleState();
    } else if (button == &m_Forgot) {
        // OnForgotLogin returns kDialogKeepOpen, so this Close leaves the window up.
        Close(OnForgotLogin());
    }
}

// Return in the email field only stores the name. In the password field it acts as a click on OK,
// unless that button is disabled, as it is during a login.
void SLoginDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (&editor == &m_Email) {
        m_username = SString(m_Email.getText());
        return;
    }
    m_password = SString(m_Password.getText());
    if (m_Okay.isEnabled())
        buttonClicked(&m_Okay);
}

void SLoginDialog::textEditorFocusLost(juce::TextEditor& editor)
{
    // The listener is registered with two editors only, so any other than the email field is the
    // password field.
    if (&editor == &m_Email)
        m_username = SString(m_Email.getText());
    else
        m_password = SString(m_Password.getText());
}

void SLoginDialog::SetStatusText(const SString& text)
{
    m_Status.setText(text.GetJuceString(), juce::dontSendNotification);
}

// Visibility and animation change together, so the icon does not keep running while hidden.
void SLoginDialog::SetBusy(bool busy)
{
    m_Busy.setVisible(busy);
    if (busy)
        m_Busy.Start();
    else
        m_Busy.Stop();
}

void SLoginDialog::SetOkayText(const SString& text)
{
    m_Okay.setButtonText(text.GetJuceString());
}

void SLoginDialog::SetCancelText(const SString& text)
{
    m_Cancel.setButtonText(text.GetJuceString());
}

void SLoginDialog::SetOkayEnable(bool enable)
{
    m_Okay.setEnabled(enable);
}

void SLoginDialog::SetCancelEnable(bool enable)
{
    m_Cancel.setEnabled(enable);
}

// Called after a successful login that leaves the window open, when the name and password can no
// longer be changed.
void SLoginDialog::DisableUserPassFields()
{
    m_Email.setEnabled(false);
    m_Password.setEnabled(false);
}

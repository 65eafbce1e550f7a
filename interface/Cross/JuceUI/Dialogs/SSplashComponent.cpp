/*
 * Shows the splash picture with version and about texts, either at start-up or as an about box.
 * The start-up screen is recorded in s_pSplashInstance and stays until DismissSplashScreen is
 * called or JUCE shuts down. The about box is not recorded and deletes itself after a fixed time
 * or on a click.
 */
#include "SSplashComponent.h"

#include "SAppInfo.h"
#include "SImage.h"

#include <algorithm>

SSplashComponent* SSplashComponent::s_pSplashInstance = nullptr;

SSplashComponent::SSplashComponent(bool aboutMode, bool scroll)
    : juce::SplashScreen("Splash", kWidth, kHeight, true), m_bAboutMode(aboutMode)
{
    const juce::Image picture = SImage::GetImage(UI_Tnr6Splash);
    m_Image.setImage(picture);
    m_Image.setBounds(0, 0, picture.getWidth(), picture.getHeight());
    addAndMakeVisible(m_Image);

    m_Version.setFont(juce::Font(12.0f));
    m_Version.setColour(juce::Label::textColourId, juce::Colours::white);
    m_Version.setJustificationType(juce::Justification::centredRight);
    m_Version.setBounds(400, 400, 200, 12);
    // This text remains if there is no application info or its version is empty.
    m_Version.setText("Version [[#]]", juce::dontSendNotification);
    if (SAppInfo* info = SAppInfo::Get(); info != nullptr && !info->GetVersionString().IsEmpty())
        m_Version.setText("Version " + info->GetVersionString().GetJuceString(), juce::dontSendNotification);
    addAndMakeVisible(m_Version);

    m_AboutText.setBounds(50, 125, 280, 175);
    addAndMakeVisible(m_AboutText);
    // The view's bounds have to be set first, because the scroll distance is worked out from its
    // height. Without scrolling the delay is -1, which leaves the text standing still.
    m_AboutText.StartScrolling(AboutText(), 15, scroll ? 5.0f : -1.0f, 280);

    if (aboutMode)
        deleteAfterDelay(juce::RelativeTime::seconds(kAboutSeconds), true);
}

SSplashComponent::~SSplashComponent()
{
    // Deleted at shutdown while still recorded: nothing may point at it afterwards.
    if (s_pSplashInstance == this)
        s_pSplashInstance = nullptr;
}

void SSplashComponent::ShowSplashScreen()
{
    // One splash at a time: a second start-up call replaces nothing.
    if (s_pSplashInstance != nullptr)
        return;
    s_pSplashInstance = new SSplashComponent(false, false);
}

void SSplashComponent::ShowAboutDialog()
{
    // Nobody keeps this pointer: the constructor has already arranged the deletion through
    // deleteAfterDelay.
    new SSplashComponent(true, false);
}

void SSplashComponent::DismissSplashScreen(int delay)
{
    if (s_pSplashInstance == nullptr)
        return;
    SSplashComponent* splash = s_pSplashInstance;
    // Cleared before the delay runs, so a second dismissal does nothing and a new splash can be
    // shown meanwhile.
    s_pSplashInstance = nullptr;
    splash->DismissAndDelete(delay);
}

void SSplashComponent::DismissAndDelete(int delay)
{
    // One call when the time is up: JUCE's own delayed deletion polls every
    // 50 ms, for a click that cannot end this screen anyway.
    juce::Timer::callAfterDelay(std::max(delay, 0) * 1000, [screen = juce::Component::SafePointer<SSplashComponent>(
                                                                this)] { delete screen.getComponent(); });
}

void SSplashComponent::SetVersionText(const juce::String& text)
{
    // Replaces the whole label, including the word "Version" set by the constructor.
    m_Version.setText(text, juce::dontSendNotification);
}

juce::String SSplashComponent::AboutText()
{
    // The text height of 280 passed to StartScrolling is a fixed figure and does not follow the
    // number of lines here.
    return juce::String::fromUTF8("Tenorfield Pro\n"
                                  "Music scoring for picture\n"
                                  "\n"
                                  "This software uses libraries from SoundTouch\n"
                                  "Audio Processing, the FFmpeg project,\n"
                                  "and VideoLAN libVLC under the LGPLv2.1.\n");
}

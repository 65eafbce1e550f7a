#include "SJuceProgressBox.h"

#include "SColorScheme.h"
#include "SImage.h"
#include "SModalDialog.h"
#include "SProgressBoxBase.h"

#include <algorithm>

// The window asks the box before it closes: the close button of a box that may
// be cancelled cancels, otherwise it does nothing while the work goes on.
class SJuceProgressBox::Window : public juce::DialogWindow {
public:
    Window(SJuceProgressBox& box, juce::DialogWindow::LaunchOptions& options)
        : juce::DialogWindow(options.dialogTitle, options.dialogBackgroundColour, options.escapeKeyTriggersCloseButton,
                             true),
          m_Box(box)
    {
        setContentNonOwned(&box, true);
        centreWithSize(getWidth(), getHeight());
        setResizable(false, false);
        setUsingNativeTitleBar(options.useNativeTitleBar);
    }
    ~Window() override { clearContentComponent(); }

    void closeButtonPressed() override
    {
        if (m_Box.m_bCanCancel)
            m_Box.Cancel();
    }

private:
    SJuceProgressBox& m_Box;
};

SJuceProgressBox::SJuceProgressBox()
{
    m_Task.setComponentID("task");
    m_Progress.setComponentID("progress");
    m_Cancel.setComponentID("cancel");
    m_Bar.setComponentID("bar");
    m_Bar.setColour(juce::ProgressBar::backgroundColourId, kDarkBackgroundColor);
    m_Bar.setColour(juce::ProgressBar::foregroundColourId, kTextColor);
    addAndMakeVisible(m_Task);
    // The lower line appears with the first progress message.
    addChildComponent(m_Progress);
    addAndMakeVisible(m_Bar);
    m_Cancel.addListener(this);
    setSize(500, 125);
}

SJuceProgressBox::~SJuceProgressBox()
{
    m_Window.reset();
    m_Closed.reset();
}

void SJuceProgressBox::resized()
{
    m_Task.setBounds(20, 15, 460, 20);
    m_Progress.setBounds(20, 50, 460, 20);
    m_Cancel.setBounds(380, 85, 100, 25);
    m_Bar.setBounds(20, 89, 340, 16);
}

void SJuceProgressBox::Begin(SProgressBoxBase* owner, bool canCancel)
{
    m_Closed.reset();
    m_pOwner = owner;
    m_bCanCancel = canCancel;
    if (canCancel)
        addAndMakeVisible(m_Cancel);
    else
        removeChildComponent(&m_Cancel);

    // A box that was given no task says what its title says, never nothing.
    if (m_Task.getText().isEmpty())
        m_Task.setText(m_Title, juce::dontSendNotification);
    juce::DialogWindow::LaunchOptions options;
    SModalDialog::FillOptions(options, *this, m_Title, nullptr);
    m_Window = std::make_unique<Window>(*this, options);
    m_Window->setIcon(SImage::GetImage(UI_Icon64x64));
    // Modal to the rest of the interface, but the call returns at once: the
    // operation goes on and pumps the loop in its updates.
    m_Window->enterModalState(true, nullptr, false);
}

void SJuceProgressBox::Finish()
{
    m_bIndeterminate = false;
    m_Fraction = 1.0;
    CloseWindow(1);
}

void SJuceProgressBox::CloseWindow(int result)
{
    if (m_Window == nullptr)
        return;
    m_Window->exitModalState(result);
    m_Window->setVisible(false);
    // A cancel arrives inside the window's own mouse handling: the window is
    // deleted later, when nothing of it is on the stack any more.
    m_Closed = std::move(m_Window);
}

void SJuceProgressBox::Cancel()
{
    CloseWindow(0);
    if (m_pOwner != nullptr)
        m_pOwner->SetUserCanceled(true);
}

double SJuceProgressBox::GetCurrentValue() const
{
    return m_bIndeterminate ? 0.0 : m_Fraction;
}

void SJuceProgressBox::SetCurrentValue(double percent)
{
    m_bIndeterminate = false;
    Update(std::clamp(percent, 0.0, 100.0) / 100.0);
}

void SJuceProgressBox::SetMaximumValue(int32_t maximum)
{
    m_Maximum = maximum;
}

void SJuceProgressBox::StepCurrentValue(int32_t step)
{
    m_StepCount += step;
    if (m_Maximum <= 0) {
        SetIndeterminate(true);
        return;
    }
    m_bIndeterminate = false;
    Update(std::clamp(static_cast<double>(m_StepCount) / m_Maximum, 0.0, 1.0));
}

void SJuceProgressBox::SetIndeterminate(bool indeterminate)
{
    m_bIndeterminate = indeterminate;
    // The bar shows a value outside 0 to 1 as a moving, amount-less bar.
    Update(indeterminate ? -1.0 : std::max(m_Fraction, 0.0));
}

void SJuceProgressBox::SetTaskMessage(const juce::String& message)
{
    m_Task.setText(message, juce::dontSendNotification);
}

void SJuceProgressBox::SetProgressMessage(const juce::String& message)
{
    m_Progress.setText(message, juce::dontSendNotification);
    m_Progress.setVisible(true);
}

void SJuceProgressBox::Update(double fraction)
{
    m_Fraction = fraction;
    // The shown box stays drawn and takes its Cancel click while the work runs on the message thread. A box
    // that is not shown yet runs no messages: its owner may be setting it up from a callback (a timer's), whose
    // own state a message run inside it could take away.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        m_Window != nullptr && mm != nullptr && mm->isThisTheMessageThread())
        mm->runDispatchLoopUntil(5);
    // A press that is still held when the update comes counts as well.
    if (m_Window != nullptr && m_bCanCancel && m_Cancel.isDown())
        Cancel();
}

void SJuceProgressBox::buttonClicked(juce::Button* button)
{
    if (button == &m_Cancel)
        Cancel();
}

bool SJuceProgressBox::ShowTest()
{
    SProgressBoxBase* owner = m_pOwner;
    Begin(owner, true);
    const int result = SModalDialog::RunModalLoop(*m_Window);
    // Finish or a cancel closed the window already; any other end closes it now.
    CloseWindow(result);
    return result > 0;
}

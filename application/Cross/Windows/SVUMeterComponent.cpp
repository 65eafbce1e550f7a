/*
 * Moves levels from whichever player is running to the screen and fader moves to the control bar.
 * On each tick UpdateLevels asks the document's engine first and the store preview second;
 * SetLevels converts what they report and lifts the peaks, and without a source the bars sink. The
 * peaks then age in the same tick, whatever the source. Bars, peak lines and dB marks share one
 * square root scale, so a change to it must be made in SetLevels, VolumeText and paint alike.
 */
#include "SVUMeterComponent.h"

#include "SApplicationController.h"
#include "SColorScheme.h"
#include "SControlBar.h"
#include "SImage.h"
#include "SJuceSoundEngine.h"
#include "SMasterWindow.h"
#include "SProjectController.h"
#include "SSoundController.h"

#include <algorithm>
#include <cmath>

namespace {

// The picture height that paint assumes when it cuts out the part of the meter picture to show.
constexpr float kVUMeterImageHeight = 400.0f;
constexpr int kVUMeterTop = 45;

} // namespace

SVUMeterComponent::SVUMeterComponent()
    : m_MeterImage(SImage::GetImage(UI_VUmeter)), m_Fader(juce::Slider::LinearVertical, juce::Slider::NoTextBox)
{
    setName("VU Meter");
    m_TitleBand.setFill(juce::FillType(kDarkBackgroundColor));
    m_TitleBand.setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, 85.0f, 30.0f)));
    addAndMakeVisible(m_TitleBand);
    m_Title.setText("VU Meter", juce::dontSendNotification);
    m_Title.setColour(juce::Label::textColourId, kBrightTextColor);
    m_Title.setBounds(7, 8, 100, 20);
    addAndMakeVisible(m_Title);
    m_Fader.setRange(0.0, 1.0, 0.0);
    // Set before the listener is added and without notification, so building the panel changes no
    // player's volume.
    m_Fader.setValue(1.0, juce::dontSendNotification);
    m_Fader.addListener(this);
    addAndMakeVisible(m_Fader);
    setSize(85, 400);
    // The meter starts empty.
    SetLevels(1.0f, 1.0f);
    // SetLevels never lowers a peak, so the peaks raised by the full level above are cleared by
    // hand below.
    SetLevels(0.0f, 0.0f);
    m_PeakLeft = m_PeakRight = 0.0f;
    m_HoldLeft = m_HoldRight = 0;
}

SVUMeterComponent::~SVUMeterComponent()
{
    m_Fader.removeListener(this);
}

void SVUMeterComponent::SetLevels(float left, float right)
{
    // Clamping first keeps a negative amplitude out of the square root. An amplitude of 0.25 gives
    // a level of 0.5.
    const auto display = [](float amplitude) { return std::sqrt(std::clamp(amplitude, 0.0f, 1.0f)); };
    m_LevelLeft = display(left);
    m_LevelRight = display(right);
    // A level equal to the peak does not restart the hold.
    if (m_LevelLeft > m_PeakLeft) {
        m_PeakLeft = m_LevelLeft;
        m_HoldLeft = 0;
    }
    if (m_LevelRight > m_PeakRight) {
        m_PeakRight = m_LevelRight;
        m_HoldRight = 0;
    }
    repaint();
}

bool SVUMeterComponent::ReadDocumentLevels(float& left, float& right)
{
    SApplicationController* application = SApplicationController::Get();
    SProjectController* project = application != nullptr ? application->GetActiveProject() : nullptr;
    SSoundController* sound = project != nullptr ? project->GetSoundController() : nullptr;
    SJuceSoundEngine* engine = sound != nullptr ? sound->GetSoundEngine() : nullptr;
    // On false, left and right are left untouched. A playing engine returns true even when it is
    // silent, so the preview is then not asked.
    if (engine == nullptr || !engine->IsPlaying())
        return false;
    float peak = 0.0f;
    engine->GetMeter(0, &left, &peak);
    engine->GetMeter(1, &right, &peak);
    return true;
}

bool SVUMeterComponent::ReadPreviewLevels(float& left, float& right)
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    // The cast gives null if the panel is absent or is not a PreviewSource, and the preview then
    // counts as not playing.
    auto* store =
        window != nullptr ? dynamic_cast<PreviewSource*>(window->GetPanel(SMasterWindow::kPanelStore)) : nullptr;
    if (store == nullptr || !store->IsPreviewPlaying())
        return false;
    store->GetMeterLevels(left, right);
    return true;
}

void SVUMeterComponent::UpdateLevels()
{
    float left = 0.0f, right = 0.0f;
    if (ReadDocumentLevels(left, right) || ReadPreviewLevels(left, right)) {
        SetLevels(left, right);
    } else {
        bool changed = false;
        // A full bar takes about 40 ticks to empty.
        for (float* level : {&m_LevelLeft, &m_LevelRight})
            if (*level > 0.0f) {
                *level = std::max(0.0f, *level - kFallPerTick);
                changed = true;
            }
        if (changed)
            repaint();
    }
    bool peakChanged = false;
    // A peak raised in this tick has its hold at 0 and leaves here with 1, so it first falls 30
    // ticks later. The count is not reset while falling: the peak sinks on each tick until it
    // reaches 0 or SetLevels raises it again.
    const auto age = [&](float& peak, unsigned& hold) {
        ++hold;
        if (hold > kPeakHoldTicks && peak > 0.0f) {
            peak = std::max(0.0f, peak - kFallPerTick);
            peakChanged = true;
        }
    };
    age(m_PeakLeft, m_HoldLeft);
    age(m_PeakRight, m_HoldRight);
    if (peakChanged)
        repaint();
}

void SVUMeterComponent::SetVolume(float position)
{
    m_Fader.setValue(position, juce::dontSendNotification);
    // The dB text under the fader is painted by this component, not by the slider, so it needs its
    // own repaint.
    repaint();
}

juce::String SVUMeterComponent::VolumeText(float position)
{
    const double gain = double(position) * double(position);
    // Position 0 would need the logarithm of 0, so a value far below the -100 dB limit stands in
    // for it. Position 0.5 gives gain 0.25 and the text "-12.0"; positions up to about 0.003 show
    // as minus infinity.
    const double db = gain > 0.0 ? 20.0 * std::log10(gain) : -1000.0;
    if (db <= -100.0)
        return juce::String(juce::CharPointer_UTF8("-\xe2\x88\x9e"));
    return juce::String(db, 1);
}

void SVUMeterComponent::sliderValueChanged(juce::Slider* slider)
{
    if (slider != &m_Fader)
        return;
    if (SControlBar* bar = SControlBar::GetInstance())
        bar->SetPlayerVolume(float(m_Fader.getValue()));
    repaint();
}

void SVUMeterComponent::sliderDragEnded(juce::Slider* slider)
{
    if (slider != &m_Fader)
        return;
    if (SControlBar* bar = SControlBar::GetInstance())
        bar->SetPlayerVolume(float(m_Fader.getValue()));
}

void SVUMeterComponent::resized()
{
    m_TitleBand.setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, float(getWidth()), 30.0f)));
    m_Fader.setBounds(59, 40, 29, getHeight() - 52);
}

void SVUMeterComponent::paint(juce::Graphics& g)
{
    // At the initial height of 400 the bottom is 383 and the meter is 338 high.
    const int bottom = getHeight() - 17;
    const float meter = float(bottom - kVUMeterTop);
    g.setColour(kDarkBackgroundColor);
    g.fillRect(24, kVUMeterTop, 12, int(meter));
    g.fillRect(40, kVUMeterTop, 12, int(meter));
    // drawImage uses the current opacity, so it is set to full before the bars are drawn.
    g.setOpacity(1.0f);

    const auto drawBar = [&](float level, int x) {
        if (!m_MeterImage.isValid() || level <= 0.0f)
            return;
        // The picture is cropped from the top rather than squeezed, so its colours stay at fixed
        // heights. At level 0.5 the lower 200 of its 400 rows are drawn into the lower half of the
        // meter.
        g.drawImage(m_MeterImage, x, int(float(bottom) - level * meter + 0.5f), 12, int(level * meter + 0.5f), 0,
                    int((1.0f - level) * kVUMeterImageHeight), 40, int(level * kVUMeterImageHeight));
    };
    drawBar(m_LevelLeft, 24);
    drawBar(m_LevelRight, 40);

    g.setColour(kTextColor);
    g.drawLine(24.0f, float(bottom) - m_PeakLeft * meter, 36.0f, float(bottom) - m_PeakLeft * meter, 2.0f);
    g.drawLine(40.0f, float(bottom) - m_PeakRight * meter, 52.0f, float(bottom) - m_PeakRight * meter, 2.0f);

    g.setFont(8.0f);
    for (int db : {0, -6, -12, -20, -30, -40, -60}) {
        // The dB value becomes an amplitude and then its square root, as in SetLevels, so marks
        // and bars agree. For -12 dB that is 0.251 and then 0.501, which puts the line near y =
        // 214 at the initial height.
        const float y = (1.0f - std::sqrt(std::pow(10.0f, float(db) / 20.0f))) * meter + float(kVUMeterTop);
        g.setColour(kBrightTextColor.withMultipliedAlpha(0.5f));
        g.drawLine(24.0f, y, 52.0f, y);
        g.setColour(kBrightTextColor);
        g.drawText(db == 0 ? juce::String("0dB") : juce::String(db), 4, int(y) - 5, 18, 8,
                   juce::Justification::centredRight, false);
    }
    g.drawText("L", 29, bottom + 2, 10, 8, juce::Justification::centredLeft, false);
    g.drawText("R", 44, bottom + 2, 10, 8, juce::Justification::centredLeft, false);
    g.drawText(VolumeText(GetVolume()), 64, bottom + 2, 20, 8, juce::Justification::centred, false);
}

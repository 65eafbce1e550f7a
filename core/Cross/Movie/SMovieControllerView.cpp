/*
 * Draws a movie's picture and its play bar, and turns clicks and slider moves into actions on the
 * owning component. The view's timer calls the owner's Idle 30 times a second, which comes back
 * into Refresh and the bar's Update. Refresh finds the file, stream and tick behind the movie's
 * time, asks the frame reader for that picture and takes one that is ready. Update reads flags,
 * playing state, volume and time from the owner, while user input goes out through DoAction, so
 * that the filter sees it.
 */
#include "SMovieControllerView.h"

#include "SMovieControllerComponent.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kControllerViewRefreshHz = 30;

} // namespace

SMovieControllerView::SMovieControllerView(SMovieControllerComponent& owner) : m_Owner(owner)
{
    // Opaque means paint must cover the whole area, which its black fill does. Mouse clicks pass
    // through to what lies behind the view.
    setOpaque(true);
    setInterceptsMouseClicks(false, false);
    startTimerHz(kControllerViewRefreshHz);
}

SMovieControllerView::~SMovieControllerView()
{
    stopTimer();
}

bool SMovieControllerView::PictureSource(SMovieFrameReader::Question& question) const
{
    const Movie movie = m_Owner.GetMovie();
    if (!movie || movie->IsOffscreen())
        return false;
    for (long i = 1; i <= movie->TrackCount(); ++i) {
        const SMovieMedia::TrackMedia& track = *movie->TrackAt(i);
        if (track.mediaType != SMovieMedia::kVideoMedia || !track.enabled)
            continue;
        // The segment at the movie's time, and where it reads its stream.
        const int64_t now = movie->GetCurrentTime();
        int64_t start = 0;
        // The start of a segment belongs to it, its end to the next. With segments of 100 and 50
        // ticks, the second reading from 1000, time 120 falls in the second and asks for tick 1000
        // + 20 = 1020.
        for (const SMovieMedia::Segment& segment : track.edits) {
            if (now >= start && now < start + segment.duration) {
                if (segment.empty || !segment.media || segment.media->InMemory())
                    return false;
                question.path = segment.media->path;
                question.stream = segment.media->streamIndex;
                question.tick = segment.source + (now - start);
                return true;
            }
            start += segment.duration;
        }
        // Only the first enabled video track counts; later ones are not tried when it has nothing
        // at this time.
        return false;
    }
    return false;
}

void SMovieControllerView::Refresh()
{
    SMovieFrameReader::Question question;
    const bool shows = PictureSource(question);
    if (shows)
        m_Reader.Ask(question);
    juce::Image picture;
    SMovieFrameReader::Question answered;
    bool changed = false;
    // The picture taken may answer an earlier question, so its own tick, path and stream are kept
    // with it for IsCurrent to compare.
    if (m_Reader.Take(picture, answered)) {
        m_Picture = picture;
        m_PictureTick = answered.tick;
        m_Shown = answered;
        changed = true;
    }
    // Equal values mean the blank state is out of date: a source while blank ends the blank, no
    // source while not blank starts it. Without a change nothing is repainted.
    if (shows == m_Blank) {
        m_Blank = !shows;
        changed = true;
    }
    if (changed)
        repaint();
}

bool SMovieControllerView::IsCurrent(int64_t tolerance) const
{
    SMovieFrameReader::Question question;
    if (!PictureSource(question))
        return m_Blank;
    // A tolerance of 0 also requires the reader to be idle. Otherwise a picture up to that many
    // ticks away, before or after, counts as current.
    if (tolerance == 0 && m_Reader.Busy())
        return false;
    return !m_Blank && question.path == m_Shown.path && question.stream == m_Shown.stream &&
           std::abs(question.tick - m_Shown.tick) <= tolerance;
}

void SMovieControllerView::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
    if (!m_Blank && m_Picture.isValid())
        g.drawImage(m_Picture, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void SMovieControllerView::timerCallback()
{
    m_Owner.Idle();
}

// A bar button that draws its glyph.
class SMovieControlBar::Glyph : public juce::Button {
public:
    enum Kind { kPlay, kStepBack, kStepForward, kSpeaker, kCustom };
    Glyph(Kind kind, const juce::String& id) : juce::Button(id), m_Kind(kind)
    {
        setComponentID(id);
        setWantsKeyboardFocus(false);
    }
    void SetPlaying(bool playing)
    {
        // Update calls this on every turn, so it repaints only when the state changes.
        if (playing != m_Playing) {
            m_Playing = playing;
            repaint();
        }
    }
    void SetMuted(bool muted)
    {
        if (muted != m_Muted) {
            m_Muted = muted;
            repaint();
        }
    }

    void paintButton(juce::Graphics& g, bool over, bool down) override
    {
        const auto area = getLocalBounds().toFloat().reduced(std::max(1.0f, float(getHeight()) * 0.2f));
        g.setColour(down ? juce::Colours::white : over ? juce::Colour(0xffd0d0d0) : juce::Colour(0xffa8a8a8));
        juce::Path path;
        const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
        switch (m_Kind) {
        case kPlay:
            if (m_Playing) {
                path.addRectangle(x, y, w * 0.35f, h);
                path.addRectangle(x + w * 0.65f, y, w * 0.35f, h);
            } else {
                path.addTriangle(x, y, x, y + h, x + w, y + h / 2);
            }
            break;
        case kStepBack:
            path.addTriangle(x + w, y, x + w, y + h, x + w * 0.25f, y + h / 2);
            path.addRectangle(x, y, w * 0.2f, h);
            break;
        case kStepForward:
            path.addTriangle(x, y, x, y + h, x + w * 0.75f, y + h / 2);
            path.addRectangle(x + w * 0.8f, y, w * 0.2f, h);
            break;
        case kSpeaker:
            // A box and two triangles that share an edge, together the cone. The mute stroke is
            // drawn apart, as a line has no area for fillPath.
            path.addRectangle(x, y + h * 0.3f, w * 0.3f, h * 0.4f);
            path.addTriangle(x + w * 0.3f, y + h * 0.3f, x + w * 0.7f, y, x + w * 0.7f, y + h);
            path.addTriangle(x + w * 0.3f, y + h * 0.3f, x + w * 0.3f, y + h * 0.7f, x + w * 0.7f, y + h);
            if (m_Muted)
                g.drawLine(x + w * 0.75f, y, x + w, y + h, 1.5f);
            break;
        case kCustom:
            path.addEllipse(area);
            break;
        }
        g.fillPath(path);
    }

private:
    Kind m_Kind;
    bool m_Playing = false;
    bool m_Muted = false;
};

SMovieControlBar::SMovieControlBar(SMovieControllerComponent& owner)
    : m_Owner(owner), m_Play(std::make_unique<Glyph>(Glyph::kPlay, "play")),
      m_StepBack(std::make_unique<Glyph>(Glyph::kStepBack, "stepBack")),
      m_StepForward(std::make_unique<Glyph>(Glyph::kStepForward, "stepForward")),
      m_Speaker(std::make_unique<Glyph>(Glyph::kSpeaker, "speaker")),
      m_Custom(std::make_unique<Glyph>(Glyph::kCustom, "custom"))
{
    for (Glyph* button : {m_Play.get(), m_StepBack.get(), m_StepForward.get(), m_Speaker.get(), m_Custom.get()}) {
        addAndMakeVisible(button);
        button->addListener(this);
    }
    m_Position.setComponentID("position");
    m_Position.setSliderStyle(juce::Slider::LinearBar);
    m_Position.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    m_Position.setColour(juce::Slider::trackColourId, juce::Colour(0xff5a7fa8));
    m_Position.setColour(juce::Slider::backgroundColourId, juce::Colour(0xff303030));
    // A range to start with, until Update sets the movie's length. The listener is added
    // afterwards, so that setting up sends no action.
    m_Position.setRange(0.0, 1.0);
    m_Position.setWantsKeyboardFocus(false);
    m_Position.addListener(this);
    addAndMakeVisible(m_Position);
}

// Defined here because the buttons are held by unique_ptr, which needs the complete Glyph class to
// delete them.
SMovieControlBar::~SMovieControlBar() = default;

void SMovieControlBar::Update()
{
    // Marks slider changes made here, so that sliderValueChanged does not send them back as
    // go-to-time actions. The earlier value returns on leaving.
    const juce::ScopedValueSetter<bool> updating(m_Updating, true);
    const long flags = m_Owner.GetFlags();
    const bool steps = (flags & SMovieControllerComponent::mcFlagSuppressStepButtons) == 0;
    const bool speaker = (flags & SMovieControllerComponent::mcFlagSuppressSpeakerButton) == 0;
    const bool custom = (flags & SMovieControllerComponent::mcFlagsUseCustomButton) != 0;
    if (m_StepBack->isVisible() != steps || m_Speaker->isVisible() != speaker || m_Custom->isVisible() != custom) {
        m_StepBack->setVisible(steps);
        m_StepForward->setVisible(steps);
        m_Speaker->setVisible(speaker);
        m_Custom->setVisible(custom);
        resized();
    }
    m_Play->SetPlaying((m_Owner.GetControllerInfo() & SMovieControllerComponent::mcInfoIsPlaying) != 0);
    // The owner's volume is also 0 without a movie, so the movie is tested to keep that from
    // showing as muted.
    m_Speaker->SetMuted(m_Owner.GetMovie() && m_Owner.GetVolume() <= 0);
    // The slider works in seconds: 66150 ticks give 1.5. At least 1 tick is used, so that the
    // range is never empty.
    const double length = double(std::max<int64_t>(1, m_Owner.Duration())) / double(SMovieMedia::kTimeScale);
    if (m_Position.getMaximum() != length)
        m_Position.setRange(0.0, length, 0.0);
    // While the user holds the slider, playing must not pull it away from the pointer.
    if (!m_Position.isMouseButtonDown())
        m_Position.setValue(double(m_Owner.GetCurrentTime()) / double(SMovieMedia::kTimeScale),
                            juce::dontSendNotification);
}

void SMovieControlBar::resized()
{
    // Hidden buttons take no room. At 320 by 16 with no flags set, play is at 0 to 16, the step
    // buttons reach 48, the speaker starts at 304, and the slider gets 50 to 302, 8 pixels high.
    auto area = getLocalBounds();
    const int side = area.getHeight();
    m_Play->setBounds(area.removeFromLeft(side));
    if (m_StepBack->isVisible()) {
        m_StepBack->setBounds(area.removeFromLeft(side));
        m_StepForward->setBounds(area.removeFromLeft(side));
    }
    if (m_Custom->isVisible())
        m_Custom->setBounds(area.removeFromRight(side));
    if (m_Speaker->isVisible())
        m_Speaker->setBounds(area.removeFromRight(side));
    m_Position.setBounds(area.reduced(2, std::max(0, side / 4)));
}

void SMovieControlBar::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff202020));
}

void SMovieControlBar::buttonClicked(juce::Button* button)
{
    if (button == m_Play.get()) {
        // Stopping is a play action with rate 0; starting goes through preroll with 0x10000,
        // normal speed forward.
        const bool playing = (m_Owner.GetControllerInfo() & SMovieControllerComponent::mcInfoIsPlaying) != 0;
        m_Owner.DoAction(playing ? SMovieControllerComponent::mcActionPlay
                                 : SMovieControllerComponent::mcActionPrerollAndPlay,
                         reinterpret_cast<void*>(intptr_t(playing ? 0 : 0x10000)));
    } else if (button == m_StepBack.get() || button == m_StepForward.get()) {
        m_Owner.DoAction(SMovieControllerComponent::mcActionStep,
                         reinterpret_cast<void*>(intptr_t(button == m_StepBack.get() ? -1 : 1)));
    } else if (button == m_Speaker.get()) {
        // Muting remembers the volume and the next click restores it: 200 goes to 0, then back to
        // 200. A volume of 0 is not remembered, so it can't replace the one to restore.
        const short volume = m_Owner.GetVolume();
        if (volume > 0)
            m_VolumeBeforeMute = volume;
        m_Owner.DoAction(SMovieControllerComponent::mcActionSetVolume,
                         reinterpret_cast<void*>(intptr_t(volume > 0 ? 0 : m_VolumeBeforeMute)));
    } else if (button == m_Custom.get()) {
        m_Owner.DoAction(SMovieControllerComponent::mcActionCustomButtonClick, nullptr);
    }
}

void SMovieControlBar::sliderValueChanged(juce::Slider* slider)
{
    if (m_Updating || slider != &m_Position)
        return;
    TimeRecord time;
    // Seconds back to ticks, rounded to the nearest: 1.5 gives 66150. The record lives only for
    // this call, so a filter must copy it to keep it.
    time.value = int64_t(std::llround(slider->getValue() * double(SMovieMedia::kTimeScale)));
    time.scale = SMovieMedia::kTimeScale;
    m_Owner.DoAction(SMovieControllerComponent::mcActionGoToTime, &time);
}

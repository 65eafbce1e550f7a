/*
 * Loads a named picture as a drawing or, failing that, a bitmap, and paints whichever it holds,
 * the drawing first.
 */
#include "STimelineImage.h"

#include "SDraw.h"
#include "SImage.h"

STimelineImage::STimelineImage() = default;

STimelineImage::STimelineImage(const char* name)
{
    if (LoadDrawable(name))
        return;
    m_Bitmap = SImage::GetImage(juce::String(name));
    m_Size = SRect(0, 0, m_Bitmap.getWidth(), m_Bitmap.getHeight());
}

STimelineImage::~STimelineImage() = default;

bool STimelineImage::LoadDrawable(const char* name)
{
    // Assigned before the test, so a failed load also drops the old drawing; otherwise Draw would
    // go on preferring it to a newly loaded bitmap.
    m_pDrawable = SImage::GetDrawable(juce::String(name), false);
    if (m_pDrawable == nullptr)
        return false;
    const auto bounds = m_pDrawable->getDrawableBounds();
    // The casts cut fractions off: a width of 20.7 becomes 20.
    m_Size = SRect(0, 0, static_cast<int32_t>(bounds.getWidth()), static_cast<int32_t>(bounds.getHeight()));
    return true;
}

bool STimelineImage::SetImage(const char* name)
{
    if (LoadDrawable(name))
        return true;
    // Kept in a local until it proves valid, so a failure leaves m_Bitmap and m_Size alone.
    const juce::Image bitmap = SImage::GetImage(juce::String(name));
    if (!bitmap.isValid())
        return false;
    m_Bitmap = bitmap;
    m_Size = SRect(0, 0, bitmap.getWidth(), bitmap.getHeight());
    return true;
}

void STimelineImage::Draw(const SDraw& d, const SRect& r) const
{
    juce::Graphics& g = d.GetGraphics();
    if (m_pDrawable != nullptr) {
        m_pDrawable->drawWithin(g, SDraw::JuceRect(r).toFloat(), juce::RectanglePlacement::centred, 1.0f);
    } else if (m_Bitmap.isValid()) {
        // JUCE draws images with the context's current opacity, which earlier drawing may have
        // lowered.
        g.setOpacity(1.0f);
        g.drawImageWithin(m_Bitmap, r.Left(), r.Top(), r.Width(), r.Height(), juce::RectanglePlacement::centred);
    }
}

void STimelineImage::StaticPurge()
{
    m_pDrawable.reset();
}

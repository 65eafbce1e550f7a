// STimelineImage: STimelineImageBase over the image store: the vector drawing
// of the name's SVG file when there is one, otherwise the bitmap of its PNG
// file. The size is the drawing's bounds (whole pixels) or the bitmap's.
//
// The image owns its drawing; StaticPurge deletes it (the bitmap stays), as
// the program does for its long-lived images before it shuts down. Not
// copyable. Interface thread only.
#pragma once

#include "STimelineImageBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class STimelineImage : public STimelineImageBase {
public:
    // An empty image, to be loaded later with SetImage.
    STimelineImage();
    // Loads by name; a missing bitmap is reported by the image store and
    // leaves the image empty.
    explicit STimelineImage(const char* name);
    ~STimelineImage() override;
    STimelineImage(const STimelineImage&) = delete;
    STimelineImage& operator=(const STimelineImage&) = delete;

    // The previous drawing goes either way; without a drawing, a valid bitmap
    // replaces the previous one (true), else the previous bitmap and size stay
    // (false).
    bool SetImage(const char* name) override;
    void Draw(const SDraw& d, const SRect& r) const override;
    void StaticPurge();
    // Neither a drawing nor a bitmap: never loaded, or purged where it had only a drawing.
    bool IsEmpty() const { return m_pDrawable == nullptr && !m_Bitmap.isValid(); }

    const juce::Drawable* GetDrawable() const { return m_pDrawable.get(); }
    const juce::Image& GetBitmap() const { return m_Bitmap; }

private:
    // Loads the drawing; true (with the size set) when there is one.
    bool LoadDrawable(const char* name);

    std::unique_ptr<juce::Drawable> m_pDrawable;
    juce::Image m_Bitmap;
};

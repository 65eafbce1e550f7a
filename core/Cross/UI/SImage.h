// The interface pictures: turns a picture number or name into its file in the
// folder "Resources" beside the running program, into a JUCE drawable or
// bitmap, and fits drawable buttons with their four state pictures.
//
// A small singleton keeps the check-box and favourite-star drawables that many
// buttons share; it is made on first need and deleted by Destroy at shutdown.
// Each picture file is parsed once; drawables handed out are copies (Destroy
// forgets the parsed pictures too).
// A missing picture file is reported once per file (to the application log) and
// the caller gets a null drawable or an invalid image, which buttons show as
// nothing. User-interface thread only.
#pragma once

#include "UI_ImageEnum.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class SImage {
public:
    // The picture's file; reported when warn is set and it does not exist. The
    // file is returned either way. UI_NoImage gives an invalid file.
    static juce::File GetImageFile(UI_ImageEnum id, bool warn);
    static juce::File GetImageFile(const juce::String& fileName, bool warn);

    // A new drawable of the picture (SVG parsed, PNG wrapped), owned by the
    // caller; null when the file is missing (reported) or cannot be parsed.
    static std::unique_ptr<juce::Drawable> GetDrawable(UI_ImageEnum id);
    // The same for name + ".svg"; a missing file is reported only when warn is set.
    static std::unique_ptr<juce::Drawable> GetDrawable(const juce::String& name, bool warn);

    // The picture as a bitmap through JUCE's image cache; the name form appends
    // ".png". A missing file is reported and gives an invalid image.
    static juce::Image GetImage(UI_ImageEnum id);
    static juce::Image GetImage(const juce::String& name);

    // The shared favourite star (on: filled); the singleton keeps ownership.
    static juce::Drawable* GetFavoriteIcon(bool on);

    // The eight check-box pictures as off and on images; clicking toggles.
    static void SetupCheckboxImages(juce::DrawableButton& button);
    // Pictures first .. first + 3 as normal, over, down and disabled images.
    static void SetupSVGButton(UI_ImageEnum first, juce::DrawableButton& button);
    // As SetupSVGButton, with the pressed picture as every on image; clicking toggles.
    static void SetupSVGToggleButton(UI_ImageEnum first, juce::DrawableButton& button);

    static void VerifyAllocated();
    static void Destroy();

    // The folder the pictures are read from: "Resources" beside the program
    // unless tools or tests pointed it elsewhere.
    static juce::File GetResourcesFolder();
    static void SetResourcesFolder(const juce::File& folder);

private:
    SImage();
    ~SImage();
    static SImage& Get();
    static void ReportMissing(const juce::File& file);

    // Unticked normal, hover, pressed, disabled; ticked normal, hover, pressed,
    // disabled; favourite on; favourite off. Loaded in that order, deleted in reverse.
    std::array<std::unique_ptr<juce::Drawable>, 4> m_Unticked;
    std::array<std::unique_ptr<juce::Drawable>, 4> m_Ticked;
    std::unique_ptr<juce::Drawable> m_FavoriteOn;
    std::unique_ptr<juce::Drawable> m_FavoriteOff;

    static std::unique_ptr<SImage> s_pInstance;
    friend struct std::default_delete<SImage>;
};

#include "SImage.h"

#include "SImageTable.h"
#include "SLog.h"

#include <map>
#include <mutex>
#include <set>

std::unique_ptr<SImage> SImage::s_pInstance;

namespace {
juce::File& ResourcesOverride()
{
    static juce::File folder;
    return folder;
}

juce::Drawable* Raw(const std::unique_ptr<juce::Drawable>& d)
{
    return d.get();
}
} // namespace

juce::File SImage::GetResourcesFolder()
{
    if (ResourcesOverride() != juce::File())
        return ResourcesOverride();
    // The program does not move while it runs: its folder is looked up once.
    static const juce::File beside = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                                         .getParentDirectory()
                                         .getChildFile("Resources");
    return beside;
}

void SImage::SetResourcesFolder(const juce::File& folder)
{
    ResourcesOverride() = folder;
}

void SImage::ReportMissing(const juce::File& file)
{
    // Once per file: a missing picture is asked for on every repaint. The log
    // rather than a modal box, which would stop every paint of the interface.
    static std::mutex lock;
    static std::set<juce::String> reported;
    const std::lock_guard<std::mutex> guard(lock);
    if (reported.insert(file.getFullPathName()).second)
        SLog::Get()->Log(SString(u"Error: Image ") + SString(file.getFullPathName()) + SString(u" missing!"),
                         kLogError);
}

juce::File SImage::GetImageFile(const juce::String& fileName, bool warn)
{
    if (fileName.isEmpty())
        return {};
    const juce::File file = GetResourcesFolder().getChildFile(fileName);
    if (warn && !file.existsAsFile())
        ReportMissing(file);
    return file;
}

juce::File SImage::GetImageFile(UI_ImageEnum id, bool warn)
{
    return GetImageFile(SImageTable::GetName(id), warn);
}

namespace {
// The pictures parsed so far, by file. Never deleted (Destroy empties it), so
// that no drawable outlives JUCE at exit.
struct SImageParsed {
    std::mutex lock;
    std::map<juce::String, std::unique_ptr<juce::Drawable>> byFile;
};

SImageParsed& SImageParsedPictures()
{
    static SImageParsed* parsed = new SImageParsed;
    return *parsed;
}

std::unique_ptr<juce::Drawable> LoadDrawable(const juce::File& file)
{
    if (!file.existsAsFile())
        return nullptr;
    // Timeline rows, buttons and icons ask for the same few pictures again and
    // again (three buttons of four pictures for every track header): each file
    // is read and parsed once, and every caller gets a copy of its own.
    SImageParsed& parsed = SImageParsedPictures();
    const std::lock_guard<std::mutex> guard(parsed.lock);
    std::unique_ptr<juce::Drawable>& picture = parsed.byFile[file.getFullPathName()];
    if (!picture)
        picture = juce::Drawable::createFromImageFile(file);
    return picture ? picture->createCopy() : nullptr;
}

juce::Image LoadImage(const juce::File& file)
{
    return file.existsAsFile() ? juce::ImageCache::getFromFile(file) : juce::Image();
}

// A button's four pictures: normal, mouse over, pressed and disabled.
std::array<std::unique_ptr<juce::Drawable>, 4> LoadButtonFamily(UI_ImageEnum first)
{
    return {SImage::GetDrawable(first), SImage::GetDrawable(UI_ImageEnum(first + 1)),
            SImage::GetDrawable(UI_ImageEnum(first + 2)), SImage::GetDrawable(UI_ImageEnum(first + 3))};
}
} // namespace

std::unique_ptr<juce::Drawable> SImage::GetDrawable(UI_ImageEnum id)
{
    return LoadDrawable(GetImageFile(id, true));
}

std::unique_ptr<juce::Drawable> SImage::GetDrawable(const juce::String& name, bool warn)
{
    return LoadDrawable(GetImageFile(name + ".svg", warn));
}

juce::Image SImage::GetImage(UI_ImageEnum id)
{
    return LoadImage(GetImageFile(id, true));
}

juce::Image SImage::GetImage(const juce::String& name)
{
    return LoadImage(GetImageFile(name + ".png", true));
}

SImage::SImage()
{
    m_Unticked = LoadButtonFamily(UI_Unchecked);
    m_Ticked = LoadButtonFamily(UI_Checkbox);
    m_FavoriteOff = GetDrawable(UI_FavoriteOff);
    m_FavoriteOn = GetDrawable(UI_FavoriteOn);
}

SImage::~SImage() = default;

SImage& SImage::Get()
{
    VerifyAllocated();
    return *s_pInstance;
}

void SImage::VerifyAllocated()
{
    if (s_pInstance == nullptr)
        s_pInstance.reset(new SImage());
}

void SImage::Destroy()
{
    s_pInstance.reset();
    SImageParsed& parsed = SImageParsedPictures();
    const std::lock_guard<std::mutex> guard(parsed.lock);
    parsed.byFile.clear();
}

juce::Drawable* SImage::GetFavoriteIcon(bool on)
{
    return on ? Get().m_FavoriteOn.get() : Get().m_FavoriteOff.get();
}

void SImage::SetupCheckboxImages(juce::DrawableButton& button)
{
    const SImage& s = Get();
    button.setImages(Raw(s.m_Unticked[0]), Raw(s.m_Unticked[1]), Raw(s.m_Unticked[2]), Raw(s.m_Unticked[3]),
                     Raw(s.m_Ticked[0]), Raw(s.m_Ticked[1]), Raw(s.m_Ticked[2]), Raw(s.m_Ticked[3]));
    button.setEdgeIndent(0);
    button.setClickingTogglesState(true);
}

void SImage::SetupSVGButton(UI_ImageEnum first, juce::DrawableButton& button)
{
    // The button takes copies; the loaded drawables go when this returns.
    const auto family = LoadButtonFamily(first);
    button.setImages(family[0].get(), family[1].get(), family[2].get(), family[3].get());
    button.setEdgeIndent(0);
}

void SImage::SetupSVGToggleButton(UI_ImageEnum first, juce::DrawableButton& button)
{
    const auto family = LoadButtonFamily(first);
    juce::Drawable* down = family[2].get();
    button.setImages(family[0].get(), family[1].get(), down, family[3].get(), down, down, down, down);
    button.setEdgeIndent(0);
    button.setClickingTogglesState(true);
}

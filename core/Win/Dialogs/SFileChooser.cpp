#include "SFileChooser.h"

#include "SColorScheme.h"
#include "SModalDialog.h"
#include "SText.h"

#include <functional>
#include <mutex>

SFileSpec SFileChooser::m_fsDefaultAudioPath;
SFileSpec SFileChooser::m_fsDefaultMoviePath;
SFileSpec SFileChooser::m_fsDefaultProjectPath;
SFileSpec SFileChooser::m_InitDirectory;

namespace {
// The pieces of the filter lists.
const SString kAllFiles(u"All Files (*.*)|*.*");
const SString kVideo(u"Video Files (*.avi;*.mov;*.dv;*.mpeg;*.mpg;*.mp4;*.mkv;*.wmv;*.asf;*.vfw;*.flv;*.3gp)"
                     u"  \t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t         "
                     u"|*.avi;*.mov;*.dv;*.mpeg;*.mpg;*.mp4;*.mkv;*.wmv;*.asf;*.vfw;*.flv;*.3gp");
const SString kAllAudio(u"All Supported Audio Files|*.kds;*.wav;*.aif;*.aiff;*.mp3;*.au");
const SString kLibraryAudio(u"Orvalon Audio Files (*.kds)|*.kds");
const SString kWav(u"WAV Audio Files (*.wav)|*.wav");
const SString kAiff(u"AIFF Audio Files (*.aif, *.aiff)|*.aif;*.aiff");
const SString kMp3(u"MP3 Audio Files (*.mp3)|*.mp3");
const SString kAu(u"AU Audio Files (*.au)|*.au");
const SString kAllUpdates(u"All Library Update Files|*.ovdl;*.ovup");
const SString kLibraryPackage(u"Orvalon Library Package Files (*.ovdl)|*.ovdl");
const SString kUpdatePackage(u"Orvalon Package Files (*.ovup)|*.ovup");
const SString kAllProjects(u"All Orvalon Project Files(*.seq;*.wav;*.aif;*.aiff) |  *.seq;*.wav;*.aif;*.aiff ||");
const SString kProject(u"Tenorfield Project Files (*.seq) | *.seq; ||");
const SString kText(u"Text Files (*.txt)|*.txt");
const SString kXml(u"XML Files (*.xml)|*.xml");

SString Join(std::initializer_list<const SString*> pieces)
{
    SString list;
    for (const SString* piece : pieces) {
        if (!list.IsEmpty())
            list += u"|";
        list += *piece;
    }
    list += u"||";
    return list;
}

const SString kAudioToOpenList = Join({&kAllAudio, &kLibraryAudio, &kWav, &kAiff, &kMp3, &kAu, &kAllUpdates,
                                       &kLibraryPackage, &kUpdatePackage, &kAllFiles});
const SString kUpdatesList = Join({&kAllUpdates, &kLibraryPackage, &kUpdatePackage});
const SString kMoviesList = Join({&kVideo, &kAllFiles});
const SString kProjectToOpenList = kAllProjects;
const SString kProjectToSaveList = Join({&kProject, &kAllFiles});
const SString kBlockFileList = Join({&kLibraryAudio, &kAllAudio, &kAllFiles});
const SString kAudioToSaveList = Join({&kWav, &kAiff});
const SString kAllFilesList = Join({&kAllFiles});
const SString kTextList = Join({&kText});
const SString kWavList = Join({&kWav});
const SString kAiffList = Join({&kAiff});
const SString kXmlList = Join({&kXml});

juce::File FolderOf(const SFileSpec& spec)
{
    const SString folder = spec.GetPathNoFileName();
    return folder.IsEmpty() ? juce::File() : juce::File(folder.GetJuceString());
}

// A bare name goes into the folder (the user's documents when no folder is
// known); a full path stands as it is. The documents folder that a save box
// proposes is made when it is missing (a fresh home has none), so that the
// proposed place can be saved to as it stands.
juce::File StartIn(const juce::File& folder, const juce::String& nameOrPath)
{
    if (nameOrPath.isEmpty())
        return folder;
    if (juce::File::isAbsolutePath(nameOrPath))
        return juce::File(nameOrPath);
    juce::File base = folder;
    if (base == juce::File()) {
        base = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
        if (!base.isDirectory())
            base.createDirectory(); // a failure shows when the save itself fails
    }
    return base.getChildFile(nameOrPath);
}

SFileSpec FileSpecOf(const juce::File& file, bool folder)
{
    SFileSpec spec;
    if (file != juce::File())
        spec.SetPath(SString(file.getFullPathName()), folder);
    return spec;
}
} // namespace

static SFileChooser::Responder& TheResponder()
{
    static SFileChooser::Responder responder;
    return responder;
}

void SFileChooser::SetResponder(Responder responder)
{
    TheResponder() = std::move(responder);
}

SFileChooser::SFileChooser() : m_pStrings(SText::Get()->GetStringPak("Win\\Dialogs\\WFileChooser")) {}

SFileChooser::SFileChooser(SFileChooser&& other) noexcept = default;
SFileChooser& SFileChooser::operator=(SFileChooser&& other) noexcept = default;
SFileChooser::~SFileChooser() = default;

juce::String SFileChooser::FilterListToWildcard(const SString& filterList)
{
    juce::StringArray items;
    items.addTokens(filterList.GetJuceString(), "|", "");
    // Empty items are end marks: a list may carry its own "||" inside.
    items.removeEmptyStrings(false);
    juce::StringArray patterns;
    for (int i = 1; i < items.size(); i += 2) {
        juce::StringArray parts;
        parts.addTokens(items[i], ";", "");
        for (auto part : parts) {
            part = part.trim();
            if (part == "*.*")
                part = "*";
            if (part.isNotEmpty())
                patterns.addIfNotAlreadyThere(part);
        }
    }
    return patterns.isEmpty() ? juce::String("*") : patterns.joinIntoString(";");
}

namespace {

// The title of a box that was given none: what the box asks for.
juce::String FileChooserDefaultTitle(SFileChooserRequest::eKind kind)
{
    switch (kind) {
    case SFileChooserRequest::kOpenFile:
        return "Open File";
    case SFileChooserRequest::kOpenFiles:
        return "Open Files";
    case SFileChooserRequest::kChooseFolder:
        return "Choose a Folder";
    case SFileChooserRequest::kSaveFile:
        return "Save As";
    }
    return "Choose a File";
}

// JUCE's own box, in the program's colours, for desktops without a native
// one. Escape cancels it; a full path typed into its name box and confirmed
// with Return chooses that file, as a bare name does.
class SProgramFileBox : public juce::FileChooserDialogBox {
public:
    SProgramFileBox(const juce::String& title, juce::FileBrowserComponent& browser, bool warnAboutOverwriting)
        : juce::FileChooserDialogBox(title, {}, browser, warnAboutOverwriting, kBackgroundColor, nullptr),
          m_Browser(browser)
    {
        setColour(juce::FileChooserDialogBox::titleTextColourId, kBrightTextColor);
        for (juce::Component* child : browser.getChildren())
            if (auto* name = dynamic_cast<juce::TextEditor*>(child)) {
                auto confirm = name->onReturnKey;
                name->onReturnKey = [this, name, confirm] {
                    const juce::String typed = name->getText().trim();
                    const bool path = typed.containsChar(juce::File::getSeparatorChar());
                    const bool folder = m_Browser.getRoot().getChildFile(typed).isDirectory();
                    if (confirm)
                        confirm();
                    // JUCE's box only goes to the folder of a typed path: a file's path confirms.
                    if (path && !folder && m_Browser.currentFileIsValid())
                        ConfirmButton();
                };
                name->onEscapeKey = [this] { exitModalState(0); };
            }
    }
    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress::escapeKey) {
            exitModalState(0);
            return true;
        }
        return juce::FileChooserDialogBox::keyPressed(key);
    }

private:
    void ConfirmButton()
    {
        // The box's own button, so that the box asks before overwriting as for a click.
        const juce::String text = m_Browser.getActionVerb();
        std::function<void(juce::Component&)> find = [&](juce::Component& parent) {
            for (juce::Component* child : parent.getChildren()) {
                if (auto* button = dynamic_cast<juce::TextButton*>(child);
                    button != nullptr && button->getButtonText() == text) {
                    button->triggerClick();
                    return;
                }
                find(*child);
            }
        };
        find(*this);
    }

    juce::FileBrowserComponent& m_Browser;
};

void FileChooserColour(juce::FileBrowserComponent& browser)
{
    browser.setColour(juce::FileBrowserComponent::currentPathBoxBackgroundColourId, kComboBoxBackground);
    browser.setColour(juce::FileBrowserComponent::currentPathBoxTextColourId, kTextColor);
    browser.setColour(juce::FileBrowserComponent::currentPathBoxArrowColourId, kTextColor);
    browser.setColour(juce::FileBrowserComponent::filenameBoxBackgroundColourId, juce::Colour(0xFFCDCDCDu));
    browser.setColour(juce::FileBrowserComponent::filenameBoxTextColourId, kDarkTextColor);
    browser.setColour(juce::DirectoryContentsDisplayComponent::highlightColourId, kTableSelectedColor);
    browser.setColour(juce::DirectoryContentsDisplayComponent::textColourId, kTextColor);
    browser.setColour(juce::DirectoryContentsDisplayComponent::highlightedTextColourId, kBrightTextColor);
    browser.setColour(juce::ListBox::backgroundColourId, kBackgroundColor);
    browser.setColour(juce::Label::textColourId, kTextColor);
}

// The box of the request in the program's own colours; the chosen files, empty when cancelled.
juce::Array<juce::File> FileChooserProgramBox(const SFileChooserRequest& request, const juce::String& title)
{
    int flags = 0;
    switch (request.kind) {
    case SFileChooserRequest::kOpenFile:
        flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        break;
    case SFileChooserRequest::kOpenFiles:
        flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                juce::FileBrowserComponent::canSelectMultipleItems;
        break;
    case SFileChooserRequest::kChooseFolder:
        flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
        break;
    case SFileChooserRequest::kSaveFile:
        flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
        break;
    }
    juce::WildcardFileFilter filter(request.wildcard.isEmpty() ? juce::String("*") : request.wildcard, "*", {});
    juce::FileBrowserComponent browser(flags, request.start, &filter, nullptr);
    FileChooserColour(browser);
    SProgramFileBox box(title, browser, request.warnAboutOverwriting);
    if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow())
        box.centreAroundComponent(active, 600, 500);
    else
        box.centreWithSize(600, 500);
    box.setName(title);
    const bool confirmed = box.runModalLoop() > 0;
    box.setVisible(false);
    juce::Array<juce::File> results;
    if (!confirmed)
        return results;
    for (int i = 0; i < browser.getNumSelectedFiles(); ++i)
        results.add(browser.getSelectedFile(i));
    return results;
}

} // namespace

juce::Array<juce::File> SFileChooser::Browse(const SFileChooserRequest& request)
{
    SModalDialog::CheckWaitPlace("a file chooser");
    if (auto& responder = TheResponder())
        return responder(request);

    // Every box has a title that says what it asks for.
    const juce::String title = request.title.isNotEmpty() ? request.title : FileChooserDefaultTitle(request.kind);
    if (!juce::FileChooser::isPlatformDialogAvailable())
        return FileChooserProgramBox(request, title);

    juce::FileChooser chooser(title, request.start, request.wildcard, true, false);
    bool confirmed = false;
    switch (request.kind) {
    case SFileChooserRequest::kOpenFile:
        confirmed = chooser.browseForFileToOpen();
        break;
    case SFileChooserRequest::kOpenFiles:
        confirmed = chooser.browseForMultipleFilesToOpen();
        break;
    case SFileChooserRequest::kChooseFolder:
        confirmed = chooser.browseForDirectory();
        break;
    case SFileChooserRequest::kSaveFile:
        confirmed = chooser.browseForFileToSave(request.warnAboutOverwriting);
        break;
    }
    return confirmed ? chooser.getResults() : juce::Array<juce::File>();
}

juce::String SFileChooser::FirstFilterToWildcard(const SString& filterList)
{
    juce::StringArray items;
    items.addTokens(filterList.GetJuceString(), "|", "");
    items.removeEmptyStrings(false);
    if (items.size() < 2)
        return FilterListToWildcard(filterList);
    return FilterListToWildcard(SString(items[0] + "|" + items[1] + "||"));
}

// A request for files: the box filters by the wildcard list made from the filter list.
static SFileChooserRequest FileRequest(SFileChooserRequest::eKind kind, const juce::String& title,
                                       const juce::File& start, const SString& filterList)
{
    SFileChooserRequest request;
    request.kind = kind;
    request.title = title;
    request.start = start;
    request.filterList = filterList;
    request.wildcard = SFileChooser::FilterListToWildcard(filterList);
    return request;
}

SFileSpec SFileChooser::OpenOne(const juce::String& title, const juce::File& start, const SString& filterList,
                                SFileSpec* remember, bool firstFilterOnly)
{
    SFileChooserRequest request = FileRequest(SFileChooserRequest::kOpenFile, title, start, filterList);
    if (firstFilterOnly)
        request.wildcard = FirstFilterToWildcard(filterList);
    const auto results = Browse(request);
    if (results.isEmpty())
        return SFileSpec();
    SFileSpec chosen = FileSpecOf(results.getLast(), false);
    if (remember != nullptr && chosen.IsValid())
        *remember = chosen;
    return chosen;
}

bool SFileChooser::OpenSeveral(std::vector<SFileSpec>& files, const juce::String& title, const SString& filterList)
{
    SFileChooserRequest request =
        FileRequest(SFileChooserRequest::kOpenFiles, title, getDefaultAudioPathFile(), filterList);
    files.clear();
    for (const auto& file : Browse(request)) {
        SFileSpec spec = FileSpecOf(file, false);
        if (spec.IsValid())
            files.push_back(spec);
    }
    if (!files.empty())
        m_fsDefaultAudioPath = files.back();
    return !files.empty();
}

SFileSpec SFileChooser::Save(const juce::String& title, const juce::File& start, const SString& filterList,
                             SFileSpec* remember)
{
    SFileChooserRequest request = FileRequest(SFileChooserRequest::kSaveFile, title, start, filterList);
    request.warnAboutOverwriting = true;
    const auto results = Browse(request);
    if (results.isEmpty())
        return SFileSpec();
    SFileSpec chosen = FileSpecOf(results.getLast(), false);
    if (remember != nullptr && chosen.IsValid())
        *remember = chosen;
    return chosen;
}

SFileSpec SFileChooser::ChooseFolder(void*, const SString& title, const SFileSpec& start, bool, bool)
{
    SFileChooserRequest request;
    request.kind = SFileChooserRequest::kChooseFolder;
    request.title = title.GetJuceString();
    const SString startPath = start.GetPath();
    request.start = startPath.IsEmpty() ? juce::File() : juce::File(startPath.GetJuceString());
    request.wildcard = "*";
    const auto results = Browse(request);
    return results.isEmpty() ? SFileSpec() : FileSpecOf(results.getFirst(), true);
}

SFileSpec SFileChooser::ChooseFile(void*, const SString& title)
{
    return OpenOne(title.GetJuceString(), juce::File(), kAllFilesList, nullptr);
}

SFileSpec SFileChooser::ChooseTNRProject(void*)
{
    return OpenOne({}, getDefaultProjectPathFile(), kProjectToOpenList, &m_InitDirectory);
}

SFileSpec SFileChooser::ChooseMovieFile(void*)
{
    // A box without a title of its own is titled as a Windows open box is;
    // it lists the videos, the movie list's first filter.
    return OpenOne("Open", getDefaultMoviePathFile(), kMoviesList, &m_fsDefaultMoviePath, true);
}

SFileSpec SFileChooser::ChooseAudioFile(void*, const SString& title)
{
    return OpenOne(title.GetJuceString(), getDefaultAudioPathFile(), kAudioToOpenList, &m_fsDefaultAudioPath);
}

bool SFileChooser::ChooseMultipleAudioFiles(void*, std::vector<SFileSpec>& files, const SString& title)
{
    return OpenSeveral(files, title.GetJuceString(), kAudioToOpenList);
}

bool SFileChooser::ChooseUpdatePacks(void*, std::vector<SFileSpec>& files)
{
    return OpenSeveral(files, {}, kUpdatesList);
}

const SString& SFileChooser::GetEnablerFilterList() const
{
    // Built once per process, in the language of that moment.
    static SString list;
    static std::once_flag built;
    std::call_once(built, [this] {
        auto text = [this](const char* key) {
            return m_pStrings != nullptr ? m_pStrings->GetString(key) : SString(key);
        };
        list = text("TXT_ALL_ENABLER_FILES");
        list += u"(*.ovdb, *.kdi, *.kdx, *.ovdl)|*.ovdb; *.kdi; *.kdx; *.ovdl|";
        list += text("TXT_LIBRARY_FILES");
        list += u"(*.ovdb, *.kdi, *.kdx)|*.ovdb; *.kdi; *.kdx|";
        list += text("TXT_PACKAGE_FILES");
        list += u"(*.ovdl)| *.ovdl||";
    });
    return list;
}

SFileSpec SFileChooser::ChooseEnablerFile(void*)
{
    return OpenOne("Add Orvalon Library", getDefaultProjectPathFile(), GetEnablerFilterList(), nullptr);
}

SFileSpec SFileChooser::ChoosePartwellFile(void*)
{
    return SFileSpec();
}

SFileSpec SFileChooser::ChooseTextFile(void*)
{
    return OpenOne({}, juce::File(), kTextList, nullptr);
}

SFileSpec SFileChooser::DesignateFile(void*, const SString& suggestedPath, uint32_t, const SString& title)
{
    SString filterList;
    if (!suggestedPath.IsEmpty()) {
        const SString extension = SFileSpec(suggestedPath).GetFileNameExtension();
        if (!extension.IsEmpty()) {
            SString upper = extension;
            upper.MakeUpper();
            SString lower = extension;
            lower.MakeLower();
            filterList = SString::Formatted(u"%s File (*.%s)|*.%s||", upper, lower, lower);
        }
    }
    return Save(title.GetJuceString(), StartIn(juce::File(), suggestedPath.GetJuceString()), filterList, nullptr);
}

SFileSpec SFileChooser::DesignateMovieFile(void*, const SString& fileName, const SString& title)
{
    return Save(title.GetJuceString(), StartIn(getDefaultMoviePathFile(), fileName.GetJuceString()), kMoviesList,
                &m_fsDefaultMoviePath);
}

SFileSpec SFileChooser::DesignateAudioFile(void* owner, const SString& title)
{
    return DesignateFileBasedOnOS(owner, SString(), title, SString(), kAudioToSaveList);
}

SFileSpec SFileChooser::DesignateTNRProject(void*, const SString& fileName, const SString& title)
{
    return Save(title.GetJuceString(), StartIn(getDefaultProjectPathFile(), fileName.GetJuceString() + ".seq"),
                kProjectToSaveList, &m_fsDefaultProjectPath);
}

SFileSpec SFileChooser::DesignateBlockingFile(void*, const SString& path, const SString& title)
{
    return Save(title.GetJuceString(), StartIn(juce::File(), path.GetJuceString()), kBlockFileList, nullptr);
}

SFileSpec SFileChooser::DesignatePartwellFile(void*, const SString&, const SString&)
{
    return SFileSpec();
}

SFileSpec SFileChooser::DesignateWaveFile(void* owner, const SString& path, const SString& title)
{
    return DesignateFileBasedOnOS(owner, path, title, SString(u"wav"), kWavList);
}

SFileSpec SFileChooser::DesignateAIFFFile(void* owner, const SString& path, const SString& title)
{
    return DesignateFileBasedOnOS(owner, path, title, SString(u"aiff"), kAiffList);
}

SFileSpec SFileChooser::DesignateXMLFile(void* owner, const SString& path, const SString& title)
{
    return DesignateFileBasedOnOS(owner, path, title, SString(u"xml"), kXmlList);
}

SFileSpec SFileChooser::DesignateFileBasedOnOS(void*, const SString& path, const SString& title, const SString&,
                                               const SString& filterList)
{
    // The default extension is not forced on the chosen name: the person's
    // choice of name stands.
    return Save(title.GetJuceString(), StartIn(juce::File(), path.GetJuceString()), filterList, nullptr);
}

juce::File SFileChooser::getDefaultAudioPathFile()
{
    return FolderOf(m_fsDefaultAudioPath);
}

juce::File SFileChooser::getDefaultMoviePathFile()
{
    return FolderOf(m_fsDefaultMoviePath);
}

juce::File SFileChooser::getDefaultProjectPathFile()
{
    return FolderOf(m_fsDefaultProjectPath);
}

juce::File SFileChooser::getDefaultInitDirectoryFile()
{
    return FolderOf(m_InitDirectory);
}

void SFileChooser::ForgetLocations()
{
    m_fsDefaultAudioPath.Reset();
    m_fsDefaultMoviePath.Reset();
    m_fsDefaultProjectPath.Reset();
    m_InitDirectory.Reset();
}

/*
 * Turns each question for a file or folder into an SFileChooserRequest, has it answered, and
 * converts the resulting juce::File values to SFileSpec. The public methods choose the title,
 * starting place, filter list and the remembered location to update. OpenOne, OpenSeveral and Save
 * build the request with FileRequest, while ChooseFolder fills in its own; all of them go through
 * Browse, which picks who answers. The remembered locations, the responder, the hook and the
 * desktop box switch are shared by all choosers in the process, so one chooser's answer affects
 * where the next one opens.
 */
#include "SFileChooser.h"

#include "SModalDialog.h"
#include "SProgramFileBox.h"
#include "SText.h"
#include "WGtkFileBox.h"
#include "WGtkSupport.h"

#include <functional>
#include <mutex>

// These hold the whole path of the last chosen file; the getDefault methods reduce it to its
// folder when a box is about to open.
SFileSpec SFileChooser::m_fsDefaultAudioPath;
SFileSpec SFileChooser::m_fsDefaultMoviePath;
SFileSpec SFileChooser::m_fsDefaultProjectPath;
SFileSpec SFileChooser::m_InitDirectory;

namespace {
// The pieces of the filter lists.
const SString kAllFiles(u"All Files (*.*)|*.*");
// The blanks and tabs at the end of the description do not reach the list of types, because
// TypeChoices trims it.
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
// This piece and kProject bring their own "||" and have blanks around their patterns. The parsers
// drop the empty items and trim the patterns, so such a piece can stand alone or go through Join.
const SString kAllProjects(u"All Orvalon Project Files(*.seq;*.wav;*.aif;*.aiff) |  *.seq;*.wav;*.aif;*.aiff ||");
const SString kProject(u"Tenorfield Project Files (*.seq) | *.seq; ||");
const SString kText(u"Text Files (*.txt)|*.txt");
const SString kXml(u"XML Files (*.xml)|*.xml");

// Puts "|" between the pieces and "||" at the end: kWav and kAiff become "WAV Audio Files
// (*.wav)|*.wav|AIFF Audio Files (*.aif, *.aiff)|*.aif;*.aiff||".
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

// Objects in one source file are initialised in the order of their definitions, so the pieces must
// stay above the lists joined from them. The order within a list matters too: its first pair is
// the type the box starts with.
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
    // A location that was never set gives an empty File, which ChooserOpenIn later turns into the
    // documents folder.
    const SString folder = spec.GetPathNoFileName();
    return folder.IsEmpty() ? juce::File() : juce::File(folder.GetJuceString());
}

// The folder an open box starts in: the one remembered, else the user's documents.
juce::File ChooserOpenIn(const juce::File& folder)
{
    return folder == juce::File() ? SFileChooser::DocumentsFolder() : folder;
}

// A bare name goes into the folder (the user's documents when no folder is
// known); a full path stands as it is.
juce::File StartIn(const juce::File& folder, const juce::String& nameOrPath)
{
    // Without a name the result is the folder itself, so a save box then gets a starting place but
    // no proposed name.
    if (nameOrPath.isEmpty())
        return ChooserOpenIn(folder);
    // Only an absolute path may go straight into juce::File. With the folder "/music", "take.wav"
    // becomes "/music/take.wav", while "/tmp/take.wav" is kept.
    if (juce::File::isAbsolutePath(nameOrPath))
        return juce::File(nameOrPath);
    return ChooserOpenIn(folder).getChildFile(nameOrPath);
}

// The caller's title, or the operation's own when the caller gives none.
juce::String ChooserTitle(const SString& title, const char* operation)
{
    return title.IsEmpty() ? juce::String(operation) : title.GetJuceString();
}

SFileSpec FileSpecOf(const juce::File& file, bool folder)
{
    // An empty File leaves the spec as constructed; OpenOne, OpenSeveral and Save test IsValid
    // before they remember or list a result.
    SFileSpec spec;
    if (file != juce::File())
        spec.SetPath(SString(file.getFullPathName()), folder);
    return spec;
}
} // namespace

static SFileChooser::Responder& TheResponder()
{
    // A static inside the function is built on first use, so a responder can be set even while
    // other static objects are still being initialised.
    static SFileChooser::Responder responder;
    return responder;
}

static SFileChooser::ShownHook& TheShownHook()
{
    static SFileChooser::ShownHook hook;
    return hook;
}

static bool& ChooserDesktopBoxAllowed()
{
    static bool allowed = true;
    return allowed;
}

void SFileChooser::SetResponder(Responder responder)
{
    // An empty function removes the responder, and Browse goes back to showing a real box.
    TheResponder() = std::move(responder);
}

void SFileChooser::SetShownHook(ShownHook hook)
{
    TheShownHook() = std::move(hook);
}

void SFileChooser::ReportShown(const SFileBoxShown& shown)
{
    // Without a hook the report is dropped, so a box can call this unconditionally.
    if (auto& hook = TheShownHook())
        hook(shown);
}

void SFileChooser::SetDesktopBoxAllowed(bool allowed)
{
    ChooserDesktopBoxAllowed() = allowed;
}

juce::File SFileChooser::DocumentsFolder()
{
    const juce::File documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    // A fresh home has none: made, so that the box can open there and a save go there as proposed (a failure
    // shows when the save itself fails).
    if (!documents.isDirectory())
        documents.createDirectory();
    return documents;
}

std::vector<SFileTypeChoice> SFileChooser::TypeChoices(const SString& filterList)
{
    juce::StringArray items;
    // The last argument names no quote characters, so a quotation mark in a description does not
    // hide a "|" from the split.
    items.addTokens(filterList.GetJuceString(), "|", "");
    // Empty items are end marks: a list may carry its own "||" inside.
    items.removeEmptyStrings(false);
    std::vector<SFileTypeChoice> choices;
    bool everyFile = false;
    // Items are taken in twos, after the empty ones are gone. Neither half of a pair may therefore
    // be empty: "A||B|*.b" would pair "A" with "B" and lose "*.b". A last description without
    // patterns is ignored.
    for (int i = 0; i + 1 < items.size(); i += 2) {
        SFileTypeChoice choice;
        choice.description = items[i].trim();
        juce::StringArray parts;
        parts.addTokens(items[i + 1], ";", "");
        for (auto part : parts) {
            part = part.trim();
            // Read literally, "*.*" asks for a dot in the name and would leave out a file such as
            // "README".
            if (part == "*.*")
                part = "*";
            if (part.isNotEmpty())
                choice.patterns.addIfNotAlreadyThere(part);
        }
        // Patterns made up of blanks and semicolons leave nothing to list, so the pair is not
        // offered.
        if (choice.patterns.isEmpty())
            continue;
        everyFile = everyFile || choice.patterns.contains("*");
        choices.push_back(std::move(choice));
    }
    // A list that yields no choices stays empty, which lets FileRequest tell that it must supply
    // its own. "WAV Audio Files (*.wav)|*.wav||" yields two choices: the WAV pair and the one
    // added here.
    if (!choices.empty() && !everyFile)
        choices.push_back({"All Files (*.*)", juce::StringArray("*")});
    return choices;
}

// The package is used by GetEnablerFilterList alone, which also copes with a null one.
SFileChooser::SFileChooser() : m_pStrings(SText::Get()->GetStringPak("Win\\Dialogs\\WFileChooser")) {}

// A moved-from chooser has no string package left; it can still be used, but an enabler list first
// built by it would show the text keys.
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
    // Starts at the second item and skips the descriptions. kAudioToSaveList gives
    // "*.wav;*.aif;*.aiff". The splitting, trimming and "*.*" rule match those of TypeChoices, so
    // a change to one belongs in the other.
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

juce::Array<juce::File> SFileChooser::Browse(const SFileChooserRequest& request)
{
    // Comes before the responder is looked at, so scripted answers pass the same check as real
    // boxes.
    SModalDialog::CheckWaitPlace("a file chooser");
    // A responder takes precedence over both boxes, and its answer is returned unchanged.
    if (auto& responder = TheResponder())
        return responder(request);
    // The switch is tested first, so GTK is not even asked whether it is ready when the desktop
    // box is not allowed.
    if (ChooserDesktopBoxAllowed() && WGtkSupport::Ready())
        return WGtkFileBox::Run(request);
    return SProgramFileBox::Run(request);
}

// A request for files: the box lists the filter list's types and starts with the first.
static SFileChooserRequest FileRequest(SFileChooserRequest::eKind kind, const juce::String& title,
                                       const juce::File& start, const SString& filterList)
{
    SFileChooserRequest request;
    request.kind = kind;
    request.title = title;
    request.start = start;
    // Kept as the caller gave it, even when empty; only the list of types below gets a fallback.
    request.filterList = filterList;
    request.types = SFileChooser::TypeChoices(filterList);
    // A box without a list of its own lists every file.
    if (request.types.empty())
        request.types = SFileChooser::TypeChoices(kAllFilesList);
    // Just the first type's patterns: for kAudioToOpenList that is
    // "*.kds;*.wav;*.aif;*.aiff;*.mp3;*.au", although the later types list more.
    request.wildcard = request.types.empty() ? juce::String("*") : request.types.front().patterns.joinIntoString(";");
    return request;
}

SFileSpec SFileChooser::OpenOne(const juce::String& title, const juce::File& start, const SString& filterList,
                                SFileSpec* remember)
{
    const SFileChooserRequest request =
        FileRequest(SFileChooserRequest::kOpenFile, title, ChooserOpenIn(start), filterList);
    const auto results = Browse(request);
    // A cancel returns an empty spec and leaves the remembered location as it was.
    if (results.isEmpty())
        return SFileSpec();
    SFileSpec chosen = FileSpecOf(results.getLast(), false);
    // A null remember means that this question leaves no trace for the next box.
    if (remember != nullptr && chosen.IsValid())
        *remember = chosen;
    return chosen;
}

bool SFileChooser::OpenSeveral(std::vector<SFileSpec>& files, const juce::String& title, const SString& filterList)
{
    // Audio imports and library updates both come through here, so they share the remembered audio
    // folder, both for where they open and for what they leave behind.
    const SFileChooserRequest request =
        FileRequest(SFileChooserRequest::kOpenFiles, title, ChooserOpenIn(getDefaultAudioPathFile()), filterList);
    // Emptied before the question, so that after a cancel the caller does not find files from an
    // earlier call.
    files.clear();
    for (const auto& file : Browse(request)) {
        SFileSpec spec = FileSpecOf(file, false);
        if (spec.IsValid())
            files.push_back(spec);
    }
    // With several files chosen, the last one decides where the next audio box opens.
    if (!files.empty())
        m_fsDefaultAudioPath = files.back();
    return !files.empty();
}

SFileSpec SFileChooser::Save(const juce::String& title, const juce::File& start, const SString& filterList,
                             SFileSpec* remember)
{
    // Unlike in OpenOne, start is used as it comes: the callers have already passed it through
    // StartIn, and it may name a file that does not exist yet.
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
    // Filled in here and not by FileRequest, which would add an "All Files" type; a folder
    // question has no types. The owner and the two flags have no effect.
    SFileChooserRequest request;
    request.kind = SFileChooserRequest::kChooseFolder;
    request.title = ChooserTitle(title, "Choose a Folder");
    const SString startPath = start.GetPath();
    // An empty path must not become a File built from an empty string, so it is passed on as an
    // empty File and ends in the documents folder.
    request.start = ChooserOpenIn(startPath.IsEmpty() ? juce::File() : juce::File(startPath.GetJuceString()));
    request.wildcard = "*";
    const auto results = Browse(request);
    return results.isEmpty() ? SFileSpec() : FileSpecOf(results.getFirst(), true);
}

SFileSpec SFileChooser::ChooseFile(void*, const SString& title)
{
    // Neither reads nor updates a remembered location, so this box starts in the documents folder
    // each time.
    return OpenOne(ChooserTitle(title, "Open File"), juce::File(), kAllFilesList, nullptr);
}

SFileSpec SFileChooser::ChooseTNRProject(void*)
{
    return OpenOne("Open Project", getDefaultProjectPathFile(), kProjectToOpenList, &m_InitDirectory);
}

SFileSpec SFileChooser::ChooseMovieFile(void*)
{
    // Shares its location with DesignateMovieFile, so a video box opens where the last export or
    // import of a video ended.
    return OpenOne("Choose Video", getDefaultMoviePathFile(), kMoviesList, &m_fsDefaultMoviePath);
}

SFileSpec SFileChooser::ChooseAudioFile(void*, const SString& title)
{
    // Uses the same remembered location as OpenSeveral, so single and multiple imports follow each
    // other's folder.
    return OpenOne(ChooserTitle(title, "Import Audio"), getDefaultAudioPathFile(), kAudioToOpenList,
                   &m_fsDefaultAudioPath);
}

bool SFileChooser::ChooseMultipleAudioFiles(void*, std::vector<SFileSpec>& files, const SString& title)
{
    return OpenSeveral(files, ChooserTitle(title, "Import Audio"), kAudioToOpenList);
}

bool SFileChooser::ChooseUpdatePacks(void*, std::vector<SFileSpec>& files)
{
    return OpenSeveral(files, "Install Library Updates", kUpdatesList);
}

const SString& SFileChooser::GetEnablerFilterList() const
{
    // Built once per process, in the language of that moment.
    static SString list;
    static std::once_flag built;
    // The first chooser to get here supplies the texts for the whole process. If it has no string
    // package, the keys themselves stay as descriptions. Capturing this is sound because call_once
    // runs the lambda before it returns.
    std::call_once(built, [this] {
        auto text = [this](const char* key) {
            return m_pStrings != nullptr ? m_pStrings->GetString(key) : SString(key);
        };
        list = text("TXT_ALL_ENABLER_FILES");
        // The blanks after the semicolons are trimmed by TypeChoices. The finished list holds
        // three pairs, none of which lists every file, so the box shows "All Files" as a fourth.
        list += u"(*.ovdb, *.kdi, *.kdx, *.ovdl)|*.ovdb; *.kdi; *.kdx; *.ovdl|";
        list += text("TXT_LIBRARY_FILES");
        list += u"(*.ovdb, *.kdi, *.kdx)|*.ovdb; *.kdi; *.kdx|";
        list += text("TXT_PACKAGE_FILES");
        list += u"(*.ovdl)| *.ovdl||";
    });
    // The reference is to the static string and stays valid after this chooser is gone.
    return list;
}

SFileSpec SFileChooser::ChooseEnablerFile(void*)
{
    // Opens in the folder of the remembered project, but a library chosen here does not change
    // that location.
    return OpenOne("Add Orvalon Library", getDefaultProjectPathFile(), GetEnablerFilterList(), nullptr);
}

SFileSpec SFileChooser::ChoosePartwellFile(void*)
{
    return SFileSpec();
}

SFileSpec SFileChooser::ChooseTextFile(void*)
{
    return OpenOne("Open Text File", juce::File(), kTextList, nullptr);
}

SFileSpec SFileChooser::DesignateFile(void*, const SString& suggestedPath, uint32_t, const SString& title)
{
    // Stays empty when the suggested path is empty or has no extension; FileRequest then offers
    // all files.
    SString filterList;
    if (!suggestedPath.IsEmpty()) {
        const SString extension = SFileSpec(suggestedPath).GetFileNameExtension();
        if (!extension.IsEmpty()) {
            // MakeUpper and MakeLower change the string in place, so each form needs its own copy.
            // The extension "Mid" gives "MID File (*.mid)|*.mid||".
            SString upper = extension;
            upper.MakeUpper();
            SString lower = extension;
            lower.MakeLower();
            filterList = SString::Formatted(u"%s File (*.%s)|*.%s||", upper, lower, lower);
        }
    }
    // A bare name is proposed in the documents folder, while a full path keeps its own folder. The
    // result is not remembered.
    return Save(ChooserTitle(title, "Save As"), StartIn(juce::File(), suggestedPath.GetJuceString()), filterList,
                nullptr);
}

SFileSpec SFileChooser::DesignateMovieFile(void*, const SString& fileName, const SString& title)
{
    // fileName may be a bare name, which goes into the remembered video folder, or a full path,
    // which overrides that folder.
    return Save(ChooserTitle(title, "Export Video"), StartIn(getDefaultMoviePathFile(), fileName.GetJuceString()),
                kMoviesList, &m_fsDefaultMoviePath);
}

SFileSpec SFileChooser::DesignateAudioFile(void* owner, const SString& title)
{
    // There is no suggested name, so the box starts with a folder only. The title is settled here
    // because DesignateFileBasedOnOS takes a finished one and has no default.
    return DesignateFileBasedOnOS(owner, SString(), ChooserTitle(title, "Export Audio"), SString(), kAudioToSaveList);
}

SFileSpec SFileChooser::DesignateTNRProject(void*, const SString& fileName, const SString& title)
{
    // The extension is added without looking at the name, so fileName has to come without one:
    // "Song" is proposed as "Song.seq".
    return Save(ChooserTitle(title, "Save Project"),
                StartIn(getDefaultProjectPathFile(), fileName.GetJuceString() + ".seq"), kProjectToSaveList,
                &m_fsDefaultProjectPath);
}

SFileSpec SFileChooser::DesignateBlockingFile(void*, const SString& path, const SString& title)
{
    // The box starts with the library audio type, because that pair comes first in kBlockFileList.
    return Save(ChooserTitle(title, "Save Block File"), StartIn(juce::File(), path.GetJuceString()), kBlockFileList,
                nullptr);
}

SFileSpec SFileChooser::DesignatePartwellFile(void*, const SString&, const SString&)
{
    return SFileSpec();
}

SFileSpec SFileChooser::DesignateWaveFile(void* owner, const SString& path, const SString& title)
{
    return DesignateFileBasedOnOS(owner, path, ChooserTitle(title, "Save WAV File"), SString(u"wav"), kWavList);
}

SFileSpec SFileChooser::DesignateAIFFFile(void* owner, const SString& path, const SString& title)
{
    // The one pair in kAiffList lists both spellings, "*.aif" and "*.aiff", so existing files of
    // either kind are visible in the box.
    return DesignateFileBasedOnOS(owner, path, ChooserTitle(title, "Save AIFF File"), SString(u"aiff"), kAiffList);
}

SFileSpec SFileChooser::DesignateXMLFile(void* owner, const SString& path, const SString& title)
{
    return DesignateFileBasedOnOS(owner, path, ChooserTitle(title, "Save XML File"), SString(u"xml"), kXmlList);
}

// The common end of the audio, WAV, AIFF and XML saves. None of them remembers where the file
// went, so a bare name is proposed in the documents folder each time.
SFileSpec SFileChooser::DesignateFileBasedOnOS(void*, const SString& path, const juce::String& title, const SString&,
                                               const SString& filterList)
{
    // The default extension is not forced on the chosen name: the person's
    // choice of name stands.
    return Save(title, StartIn(juce::File(), path.GetJuceString()), filterList, nullptr);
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
    // Resets only the locations; the responder, the hook and the desktop box switch stay set.
    // Until the next remembered choice, boxes that rely on a location open in the documents
    // folder.
    m_fsDefaultAudioPath.Reset();
    m_fsDefaultMoviePath.Reset();
    m_fsDefaultProjectPath.Reset();
    m_InitDirectory.Reset();
}

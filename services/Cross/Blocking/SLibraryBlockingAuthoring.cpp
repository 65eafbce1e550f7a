// The authoring operations of SLibraryBlocking: building a block file from a
// folder of audio files, stripping it for release and writing the library
// description file from its templates. Tools for the makers of libraries;
// nothing else in the program calls them.
#include "SLibraryBlocking.h"

#include "SCueBlockingInfo.h"
#include "SFileSpecFilter.h"
#include "SFolder.h"
#include "SGuid.h"
#include "SRawFile.h"

#include <xercesc/dom/DOMNode.hpp>

#include <algorithm>
#include <set>
#include <vector>

using xercesc::DOMNode;

namespace {

const SString kAuthoringName(u"name");

// The audio files directly in a folder, by file name; a listing in name order
// keeps the cue order and the numbering of equal names the same on every
// file system.
std::vector<SFileSpec> ListAudioFiles(const SFileSpec& folder)
{
    // Callers sort the result themselves: loose files by path, the layers of a cue by name.
    std::vector<SFileSpec> files;
    SFolder(folder).GetFiles(files, false);
    SFileSpecExtensionFilter filter({SString(u"WAV"), SString(u"AIFF"), SString(u"AIF"), SString(u"KDS")});
    filter.Filter(files);
    return files;
}

void SortByName(std::vector<SFileSpec>& files)
{
    // The extension is left out of the comparison, so "Bass.wav" and "Bass.aif" count as equal and
    // keep the order of the listing.
    std::stable_sort(files.begin(), files.end(), [](const SFileSpec& a, const SFileSpec& b) {
        return a.GetFileNameNoExtension() < b.GetFileNameNoExtension();
    });
}

void SortByFullName(std::vector<SFileSpec>& files)
{
    // Within one folder the paths differ only in the file name with its extension, so "Bass.aif"
    // comes before "Bass.wav". That settles which of the two cues is called "Bass" and which "Bass
    // 2".
    std::stable_sort(files.begin(), files.end(),
                     [](const SFileSpec& a, const SFileSpec& b) { return a.GetPath() < b.GetPath(); });
}

// The name, or the name followed by " 2", " 3" ... when it was given before.
SString UniqueName(const SString& name, std::set<SString>& given)
{
    SString chosen = name;
    // Each numbered name is checked against the set too: with "Loop" and "Loop 2" both taken,
    // another "Loop" becomes "Loop 3".
    for (int32_t n = 2; given.count(chosen) != 0; ++n)
        chosen = name + SString::Formatted(u" %d", n);
    given.insert(chosen);
    return chosen;
}

bool ReadTemplate(const SFileSpec& file, SString& text)
{
    SRawFile raw(file, kReadPermission);
    if (!raw.Open(false, file))
        return false;
    raw.ReadWholeFile(text);
    raw.Close();
    return true;
}

} // namespace

int32_t SLibraryBlocking::CreateLibraryFromFolder(const SFileSpec& folder)
{
    if (!CreateDocument(SString(u"Libraries")))
        return 0;
    // The "Library" element below is created without naming a parent, so the default node has to
    // be the new root by then.
    SetDefaultNode(GetDocumentRootNode());
    DOMNode* library = CreateNode(SString(u"Library"));
    if (!library)
        return 0;
    CreateAttribute(kAuthoringName, folder.GetParentName(), library);

    // One set serves loose files and sub-folders alike, so a folder cue that shares its name with
    // a file cue gets a number.
    std::set<SString> names;
    int32_t count = 0;

    // One audio file, appended as a layer of the cue's list.
    auto addAudioFile = [this](DOMNode* list, const SFileSpec& file, int32_t layer) {
        // The full path is stored and marked as not relative; the two must agree. Saving the
        // document under another path rewrites these entries.
        DOMNode* node = CreateNodeWithValue(SString(u"AudioFile"), file.GetPath(), list);
        if (!node)
            return;
        CreateAttribute(SString(u"relative"), SString(u"No"), node);
        CreateAttribute(SString(u"Name"), file.GetFileNameNoExtension(), node);
        CreateAttribute(SString(u"Layer"), SString(layer), node);
    };
    // A cue with its first audio file; its audio-file list, null on failure.
    auto addCue = [&](const SString& name, const SFileSpec& first) -> DOMNode* {
        DOMNode* cue = CreateNode(SString(u"Cue"), library);
        if (!cue)
            return nullptr;
        CreateAttribute(kAuthoringName, UniqueName(name, names), cue);
        CreateAttribute(SString(u"GUID"), SGuid::GetNewGuid(), cue);
        DOMNode* blocking = CreateNode(SString(u"Blocking"), cue);
        // A cue is kept even if this element could not be made, whereas a missing audio-file list
        // makes addCue return null and leaves the cue out of the count.
        if (blocking) {
            CreateAttribute(SString(u"v"), SString(u"1"), blocking);
            CreateAttribute(SString(u"slop"), SString(u"44100"), blocking);
        }
        DOMNode* list = CreateNode(SString(u"AudioFiles"), cue);
        if (!list)
            return nullptr;
        addAudioFile(list, first, 0);
        ++count;
        return list;
    };

    std::vector<SFileSpec> files = ListAudioFiles(folder);
    SortByFullName(files);
    for (const SFileSpec& file : files)
        addCue(file.GetFileNameNoExtension(), file);

    std::vector<SFileSpec> folders;
    SFolder(folder).GetFolders(folders, false);
    SortByFullName(folders);
    for (const SFileSpec& sub : folders) {
        std::vector<SFileSpec> layers = ListAudioFiles(sub);
        // Skipped before addCue, so a folder without audio files neither makes an empty cue nor
        // uses up a name.
        if (layers.empty())
            continue;
        // The sorted position becomes the layer number: "Bass", "Drums" and "Keys" get layers 0, 1
        // and 2. CreateLibraryKDXFile writes no layer text for layer 0, so the order also decides
        // which file is left out there.
        SortByName(layers);
        DOMNode* list = addCue(sub.GetParentName(), layers.front());
        if (!list)
            continue;
        // Starts at 1 because addCue has already written the first file as layer 0.
        for (size_t i = 1; i < layers.size(); ++i)
            addAudioFile(list, layers[i], static_cast<int32_t>(i));
    }
    return count;
}

bool SLibraryBlocking::PrepareLibraryForRelease()
{
    // Having no document counts as success, since there is nothing to strip. Otherwise the
    // document is changed in place and must be saved by the caller.
    if (!GetDocument())
        return true;
    // CreateLibraryKDXFile tells single-file from multi-layer cues by their audio files, so it has
    // to run before these lists are deleted.
    for (const char16_t* path : {u"//AudioFiles", u"//PreviewStartBlock", u"//PreviewLength", u"//Notes", u"//CA"})
        Delete(SString(path));

    // Removes attributes from every node that the path selects.
    auto removeAttributes = [this](const char16_t* path, std::initializer_list<const char16_t*> names) {
        REVOBase query(this, GetDocument());
        query.Query(SString(path));
        std::vector<DOMNode*> nodes;
        query.GetQueryResults(nodes);
        for (DOMNode* node : nodes) {
            for (const char16_t* name : names)
                RemoveAttribute(SString(name), node);
        }
    };
    // Only the GUID goes; "UID" and the cue's name stay, so lookups by id still work on a released
    // library.
    removeAttributes(u"//Cue[ @GUID ]", {u"GUID"});
    removeAttributes(u"//Blocking", {u"bpm", u"beatsperbar", u"baranchor"});
    removeAttributes(u"//Library", {u"name"});
    return true;
}

bool SLibraryBlocking::CreateLibraryKDXFile(const SFileSpec& output, const SFileSpec* templateFolder) const
{
    pvector<SCueBlockingInfo> cues(true, false);
    if (GetBlocking(cues) == 0)
        return false;

    SFileSpec folder;
    if (templateFolder)
        folder = SFileSpec(templateFolder->GetPath(), true);
    else
        folder.SetToApplicationPath();
    auto templateFile = [&folder](const char16_t* name) {
        SFileSpec file(folder);
        file.AppendToPath(SString(name), false);
        return file;
    };
    const SFileSpec headerFile = templateFile(u"KDX Header Template.txt");
    const SFileSpec cueFile = templateFile(u"KDX Cue Template.txt");
    const SFileSpec layerFile = templateFile(u"KDX Layer Template.txt");
    // All three templates are required, even when no cue has layers, and they are checked before
    // any is read.
    if (!headerFile.Exists() || !cueFile.Exists() || !layerFile.Exists())
        return false;

    SString header;
    SString cueTemplate;
    SString layerTemplate;
    if (!ReadTemplate(headerFile, header) || !ReadTemplate(cueFile, cueTemplate) ||
        !ReadTemplate(layerFile, layerTemplate))
        return false;

    // The name comes from the output file, not from the library element: "Strings.kdx" yields
    // "Strings" and refers to a block file "Strings.pwx", which must therefore carry the same base
    // name.
    const SString libraryName = output.GetFileNameNoExtension();
    const SString kLibraryName(u"LIBRARYNAME");
    header.ReplaceAll(kLibraryName, libraryName);
    header.ReplaceAll(SString(u"PWXFILENAME"), libraryName + SString(u".pwx"));

    SString cueList;
    std::vector<SCueAudioFileInfo> files;
    for (SCueBlockingInfo* cue : cues) {
        SString text = cueTemplate;
        const SString name = cue->GetName();
        text.ReplaceAll(kLibraryName, libraryName);
        text.ReplaceAll(SString(u"CUENAME"), name);
        text.ReplaceAll(SString(u"CUEID"), cue->GetID());
        // The same tempo is written for every cue; the cue's own blocking is not consulted.
        text.ReplaceAll(SString(u"TEMPONUM"), SString(u"60"));
        SString layers;
        // Two or more files make a multi-layer cue, one or none a plain one. A cue "Dawn" is thus
        // given the file name "Dawn.kds" in the first case and "Dawn 44k" in the second.
        if (cue->GetSoundFiles(files) > 1) {
            text.ReplaceAll(SString(u"FORMATNAME"), SString(u"48k"));
            text.ReplaceAll(SString(u"SAMPLERATE"), SString(u"48000"));
            text.ReplaceAll(SString(u"CUEFILENAME"), name + SString(u".kds"));
            for (const SCueAudioFileInfo& file : files) {
                // Goes by the stored layer number, not the position in the list: files on layers
                // 0, 1 and 2 give two layer texts.
                if (file.m_Layer == 0)
                    continue;
                SString layer = layerTemplate;
                layer.ReplaceAll(kLibraryName, libraryName);
                layer.ReplaceAll(SString(u"LAYERDESC"), file.m_Name);
                layer.ReplaceAll(SString(u"LAYERFILENAME"), file.m_File.GetFileNameNoExtension());
                layers += layer;
            }
        } else {
            text.ReplaceAll(SString(u"FORMATNAME"), SString(u"44k"));
            text.ReplaceAll(SString(u"SAMPLERATE"), SString(u"44100"));
            text.ReplaceAll(SString(u"CUEFILENAME"), name + SString(u" 44k"));
        }
        // Inserted after the cue's own placeholders were replaced, so a cue placeholder used in
        // the layer template would stay as it is. For a plain cue the text is empty and the
        // placeholder simply disappears.
        text.ReplaceAll(SString(u"LAYERSTEMPLATELIST"), layers);
        cueList += text;
    }
    // The list goes in last, so the header's replacements above never touch the finished cue
    // texts.
    header.ReplaceAll(SString(u"CUETEMPLATELIST"), cueList);

    // A whole-file write: the output is replaced only once everything was
    // written, so a failed write leaves an earlier description file as it was.
    SRawFile raw(output, kWritePermission);
    if (!raw.Open(false, output))
        return false;
    raw.SetExtraNewline(false);
    if (raw.Write(header) < 0) {
        raw.Discard();
        return false;
    }
    // Closing can still fail after a good write, so its result decides the method's.
    return raw.Close();
}

// SFileChooser: the one place where the system asks the user for a file or a
// folder, through JUCE's FileChooser (the desktop's native box where there is
// one). Each kind of file has a fixed filter list, written as pairs of a
// description and its patterns ("WAV Audio Files (*.wav)|*.wav|...||"); the
// box is given the union of the list's patterns as its wildcard list, so that
// every kind the list offers can be picked.
//
// Process-wide remembered locations make the next box of a kind open where an
// earlier one ended; they live until the library is unloaded and are never
// stored. Callers make a chooser on the stack for one question; it owns the
// string package of its texts (moved, not copied). UI thread only.
//
// Tests and scripted runs answer through SetResponder in place of a person.
#pragma once

#include "SFileChooserBase.h"
#include "SStringPak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// One question as the box would put it.
struct SFileChooserRequest {
    enum eKind { kOpenFile, kOpenFiles, kChooseFolder, kSaveFile };
    eKind kind = kOpenFile;
    juce::String title;
    juce::File start;      // where the box opens; an empty File for the platform's choice
    SString filterList;    // the pairs of descriptions and patterns, empty for none
    juce::String wildcard; // what the box filters by
    bool warnAboutOverwriting = false;
};

class SFileChooser : public SFileChooserBase {
public:
    // The chosen files; an empty array means the person cancelled.
    using Responder = std::function<juce::Array<juce::File>(const SFileChooserRequest&)>;

    SFileChooser();
    SFileChooser(SFileChooser&& other) noexcept;
    SFileChooser& operator=(SFileChooser&& other) noexcept;
    ~SFileChooser() override;

    SFileSpec ChooseFolder(void* owner, const SString& title, const SFileSpec& start, bool newFolders,
                           bool showFiles) override;
    SFileSpec ChooseFile(void* owner, const SString& title) override;
    SFileSpec ChooseTNRProject(void* owner) override;
    SFileSpec ChooseMovieFile(void* owner) override;
    SFileSpec ChooseAudioFile(void* owner, const SString& title) override;
    bool ChooseMultipleAudioFiles(void* owner, std::vector<SFileSpec>& files, const SString& title) override;
    bool ChooseUpdatePacks(void* owner, std::vector<SFileSpec>& files) override;
    SFileSpec ChooseEnablerFile(void* owner) override;
    SFileSpec ChoosePartwellFile(void* owner) override;
    SFileSpec ChooseTextFile(void* owner) override;
    SFileSpec DesignateFile(void* owner, const SString& suggestedPath, uint32_t flags, const SString& title) override;
    SFileSpec DesignateMovieFile(void* owner, const SString& fileName, const SString& title) override;
    SFileSpec DesignateAudioFile(void* owner, const SString& title) override;
    SFileSpec DesignateTNRProject(void* owner, const SString& fileName, const SString& title) override;
    SFileSpec DesignateBlockingFile(void* owner, const SString& path, const SString& title) override;
    SFileSpec DesignatePartwellFile(void* owner, const SString& path, const SString& title) override;
    SFileSpec DesignateWaveFile(void* owner, const SString& path, const SString& title) override;
    SFileSpec DesignateAIFFFile(void* owner, const SString& path, const SString& title) override;
    SFileSpec DesignateXMLFile(void* owner, const SString& path, const SString& title) override;

    // The folders of the remembered locations; an empty File before any choice.
    static juce::File getDefaultAudioPathFile();
    static juce::File getDefaultMoviePathFile();
    static juce::File getDefaultProjectPathFile();
    static juce::File getDefaultInitDirectoryFile();
    // Forgets every remembered location.
    static void ForgetLocations();

    // The patterns of a filter list as a JUCE wildcard list: every pair's
    // patterns in order, blanks trimmed, repeats dropped, "*.*" as "*"; "*"
    // for a list without patterns.
    static juce::String FilterListToWildcard(const SString& filterList);
    // The patterns of the list's first filter alone, as above.
    static juce::String FirstFilterToWildcard(const SString& filterList);

    static void SetResponder(Responder responder);

private:
    juce::Array<juce::File> Browse(const SFileChooserRequest& request);
    // firstFilterOnly: the box lists what the list's first filter takes (as
    // a Windows box starts), not every filter's files.
    SFileSpec OpenOne(const juce::String& title, const juce::File& start, const SString& filterList,
                      SFileSpec* remember, bool firstFilterOnly = false);
    bool OpenSeveral(std::vector<SFileSpec>& files, const juce::String& title, const SString& filterList);
    SFileSpec Save(const juce::String& title, const juce::File& start, const SString& filterList, SFileSpec* remember);
    SFileSpec DesignateFileBasedOnOS(void* owner, const SString& path, const SString& title,
                                     const SString& defaultExtension, const SString& filterList);
    const SString& GetEnablerFilterList() const;

    std::unique_ptr<SStringPak> m_pStrings;

    static SFileSpec m_fsDefaultAudioPath;
    static SFileSpec m_fsDefaultMoviePath;
    static SFileSpec m_fsDefaultProjectPath;
    static SFileSpec m_InitDirectory;
};

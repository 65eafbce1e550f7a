// SFileChooser: the one place where the system asks the user for a file or a
// folder: in the desktop's own file box (GTK's) where GTK can be used, else in
// the program's own box (JUCE's file browser). Each kind of file has a fixed
// filter list, written as pairs of a description and its patterns ("WAV Audio
// Files (*.wav)|*.wav|...||"); the box offers the pairs as its list of file
// types, the first chosen, with "All Files" among them (added last when the
// list has none).
//
// Every box is titled for what it asks (a default title by operation where the
// caller gives none) and opens where the person works: in the folder that the
// operation remembers, else in the user's documents folder (made when missing).
// A save box proposes its name with the whole name selected, so that typing
// replaces it, and asks before replacing a file; Return confirms and Escape
// cancels in both boxes. A quit of the program closes the box as a cancel.
//
// Process-wide remembered locations make the next box of a kind open where an
// earlier one ended; they live until the library is unloaded and are never
// stored. Callers make a chooser on the stack for one question; it owns the
// string package of its texts (moved, not copied). UI thread only.
//
// Tests and scripted runs answer through SetResponder in place of a person, or
// drive a real box, which reports what it shows through SetShownHook.
#pragma once

#include "SFileChooserBase.h"
#include "SStringPak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// One entry of a box's list of file types: what it says and the patterns of
// the files it lists ("*" for every file).
struct SFileTypeChoice {
    juce::String description;
    juce::StringArray patterns;
};

// One question as the box puts it.
struct SFileChooserRequest {
    enum eKind { kOpenFile, kOpenFiles, kChooseFolder, kSaveFile };
    eKind kind = kOpenFile;
    juce::String title;
    juce::File start;                   // the folder the box opens in; for a save, the proposed file in it
    SString filterList;                 // the pairs of descriptions and patterns, empty for none
    std::vector<SFileTypeChoice> types; // the box's list of file types (none for a folder)
    juce::String wildcard;              // what the box lists at first: the first type's patterns
    bool warnAboutOverwriting = false;
};

// What a real box showed once it was up with the keyboard.
struct SFileBoxShown {
    bool desktopBox = false; // GTK's box; else the program's own
    juce::String title;
    juce::File folder;       // the folder it lists
    juce::String name;       // what its name field holds (all of it selected)
    juce::StringArray types; // its list of file types, in order
    int type = -1;           // the one chosen
};

class SFileChooser : public SFileChooserBase {
public:
    // The chosen files; an empty array means the person cancelled.
    using Responder = std::function<juce::Array<juce::File>(const SFileChooserRequest&)>;
    using ShownHook = std::function<void(const SFileBoxShown&)>;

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
    // The list as a box offers it: one entry a pair (description and patterns
    // trimmed, "*.*" as "*"), and "All Files (*.*)" last when no entry lists
    // every file.
    static std::vector<SFileTypeChoice> TypeChoices(const SString& filterList);
    // Where a box opens when its operation remembers no folder: the user's
    // documents folder (XDG's, else ~/Documents), made when missing.
    static juce::File DocumentsFolder();

    static void SetResponder(Responder responder);
    // Called by a real box once it is up with the keyboard.
    static void SetShownHook(ShownHook hook);
    static void ReportShown(const SFileBoxShown& shown);
    // Whether the desktop's own box may be used (true unless a test says
    // otherwise); without it, or without GTK, the program's own box shows.
    static void SetDesktopBoxAllowed(bool allowed);

private:
    juce::Array<juce::File> Browse(const SFileChooserRequest& request);
    SFileSpec OpenOne(const juce::String& title, const juce::File& start, const SString& filterList,
                      SFileSpec* remember);
    bool OpenSeveral(std::vector<SFileSpec>& files, const juce::String& title, const SString& filterList);
    SFileSpec Save(const juce::String& title, const juce::File& start, const SString& filterList, SFileSpec* remember);
    SFileSpec DesignateFileBasedOnOS(void* owner, const SString& path, const juce::String& title,
                                     const SString& defaultExtension, const SString& filterList);
    const SString& GetEnablerFilterList() const;

    std::unique_ptr<SStringPak> m_pStrings;

    static SFileSpec m_fsDefaultAudioPath;
    static SFileSpec m_fsDefaultMoviePath;
    static SFileSpec m_fsDefaultProjectPath;
    static SFileSpec m_InitDirectory;
};

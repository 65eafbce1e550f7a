// SFileChooserBase: the portable face of the system's file chooser: the open,
// save and folder boxes every caller reaches through it (SFileChooser
// implements them), and the user-chosen prefix that export dialogs put in
// front of the names of exported files.
//
// owner is the window the box belongs to (a juce::Component* here, may be
// null). A returned SFileSpec is empty (not valid) when the user cancels.
// Callers make a chooser on the stack for one question. UI thread only.
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include <cstdint>
#include <vector>

class SFileChooserBase {
public:
    SFileChooserBase() = default;
    SFileChooserBase(const SFileChooserBase&) = default;
    SFileChooserBase(SFileChooserBase&&) = default;
    SFileChooserBase& operator=(const SFileChooserBase&) = default;
    SFileChooserBase& operator=(SFileChooserBase&&) = default;
    virtual ~SFileChooserBase();

    virtual SFileSpec ChooseFolder(void* owner, const SString& title, const SFileSpec& start, bool newFolders,
                                   bool showFiles) = 0;
    virtual SFileSpec ChooseFile(void* owner, const SString& title) = 0;
    virtual SFileSpec ChooseTNRProject(void* owner) = 0;
    virtual SFileSpec ChooseMovieFile(void* owner) = 0;
    virtual SFileSpec ChooseAudioFile(void* owner, const SString& title) = 0;
    // Empties files, then fills it; true when at least one file was chosen.
    virtual bool ChooseMultipleAudioFiles(void* owner, std::vector<SFileSpec>& files, const SString& title) = 0;
    virtual bool ChooseUpdatePacks(void* owner, std::vector<SFileSpec>& files) = 0;
    virtual SFileSpec ChooseEnablerFile(void* owner) = 0;
    virtual SFileSpec ChoosePartwellFile(void* owner) = 0;
    virtual SFileSpec ChooseTextFile(void* owner) = 0;
    // A save box for the kind of file the suggested path names; flags are unused.
    virtual SFileSpec DesignateFile(void* owner, const SString& suggestedPath, uint32_t flags,
                                    const SString& title) = 0;
    virtual SFileSpec DesignateMovieFile(void* owner, const SString& fileName, const SString& title) = 0;
    virtual SFileSpec DesignateAudioFile(void* owner, const SString& title) = 0;
    virtual SFileSpec DesignateTNRProject(void* owner, const SString& fileName, const SString& title) = 0;
    virtual SFileSpec DesignateBlockingFile(void* owner, const SString& path, const SString& title) = 0;
    virtual SFileSpec DesignatePartwellFile(void* owner, const SString& path, const SString& title) = 0;
    virtual SFileSpec DesignateWaveFile(void* owner, const SString& path, const SString& title) = 0;
    virtual SFileSpec DesignateAIFFFile(void* owner, const SString& path, const SString& title) = 0;
    virtual SFileSpec DesignateXMLFile(void* owner, const SString& path, const SString& title) = 0;

    SString GetFilePrefix() const { return m_FilePrefix; }
    bool HasPrefix() const { return !m_FilePrefix.IsEmpty(); }
    void SetFilePrefix(const SString& prefix) { m_FilePrefix = prefix; }

    // The prefix and the name joined by a blank. A name the program generated
    // itself (the application's export prefix, a number above 0 and an
    // optional blank) loses that part first, so that the prefix replaces it.
    // An empty prefix leaves the name as it is.
    static SString AddPrefixToFileName(const SString& prefix, const SString& name);

private:
    SString m_FilePrefix;
};

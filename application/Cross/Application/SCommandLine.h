// SCommandLine: what a start of the program asks for, read from its command
// line. A plain value, made on the stack for each start.
//
// The arguments are taken as the process got them; an argument wrapped in
// one pair of double quotes (as some launchers and file associations pass a
// path) loses that pair, so that a quoted path with spaces names its file.
// Only the first argument counts: a plug-in argument ("/Plugin",
// "/Plugin_Premiere", "/Plugin_AfterEffects", "/Plugin_Vegas", any letter
// case) starts plug-in mode for its host; anything else names a file to open,
// of which an update package (".ovup") or store download descriptor
// (".ovdl", any case) goes to the update manager instead of a document tab.
#pragma once

#include "SPluginManagerSubBase.h"

#include <juce_core/juce_core.h>

class SCommandLine {
public:
    enum eRequest { kRequestNothing = 0, kRequestPlugin, kRequestPackage, kRequestFile };

    // The arguments without the program's path. False when none is left once
    // empty ones are dropped (nothing else is done then).
    bool Parse(const juce::StringArray& arguments);
    // A command line as one text: split at white space, text between double
    // quotes forming one argument; then as above.
    bool Parse(const juce::String& commandLine);

    juce::String GetFirstToken() const { return m_Tokens.isEmpty() ? juce::String() : m_Tokens[0]; }
    const juce::StringArray& GetTokens() const { return m_Tokens; }
    bool IsPlugin() const { return m_bPlugin; }
    ePluginControllerType GetHostType() const { return m_HostType; }
    eRequest GetRequest() const;

    // One pair of double quotes around text removed (nothing else changes).
    static juce::String Unquote(const juce::String& text);
    // The arguments unquoted, each relative path made absolute against
    // folder: what a later start hands over must name the same files in the
    // running program, whose working folder may differ.
    static juce::StringArray Resolve(const juce::StringArray& arguments, const juce::File& folder);

private:
    juce::StringArray m_Tokens;
    bool m_bPlugin = false;
    ePluginControllerType m_HostType = kPluginControllerNone;
};

/*
 * Sorts what a start was given into a kind of request. Both Parse forms replace the earlier result
 * with a new token list, and GetRequest judges only the first token of that list. Resolve keeps no
 * state and runs before a parse, on the raw arguments.
 */
#include "SCommandLine.h"

juce::String SCommandLine::Unquote(const juce::String& text)
{
    // A lone quote character both starts and ends with a quote, so the length test leaves it as it
    // is.
    if (text.length() >= 2 && text.startsWithChar('"') && text.endsWithChar('"'))
        return text.substring(1, text.length() - 1);
    return text;
}

juce::StringArray SCommandLine::Resolve(const juce::StringArray& arguments, const juce::File& folder)
{
    juce::StringArray resolved;
    for (const juce::String& argument : arguments) {
        const juce::String token = Unquote(argument);
        // An empty argument joined to folder would give the folder's own path, which Parse would
        // no longer drop.
        if (token.isEmpty() || token.startsWithChar('/'))
            resolved.add(argument); // Parse takes its quotes off, once
        else
            resolved.add(folder.getChildFile(token).getFullPathName());
    }
    return resolved;
}

bool SCommandLine::Parse(const juce::StringArray& arguments)
{
    m_Tokens.clear();
    m_bPlugin = false;
    m_HostType = kPluginControllerNone;
    for (const juce::String& argument : arguments) {
        const juce::String token = Unquote(argument);
        if (token.isNotEmpty())
            m_Tokens.add(token);
    }
    if (m_Tokens.isEmpty())
        return false;

    static const struct {
        const char* argument;
        ePluginControllerType host;
    } kSCommandLinePluginArguments[] = {
        {"/Plugin", kPluginControllerStudio},
        {"/Plugin_Premiere", kPluginControllerAdobe},
        {"/Plugin_AfterEffects", kPluginControllerAdobe},
        {"/Plugin_Vegas", kPluginControllerVegas},
    };
    for (const auto& entry : kSCommandLinePluginArguments)
        if (m_Tokens[0].equalsIgnoreCase(entry.argument)) {
            m_bPlugin = true;
            m_HostType = entry.host;
            break;
        }
    return true;
}

bool SCommandLine::Parse(const juce::String& commandLine)
{
    juce::StringArray arguments;
    // addTokens leaves the quotes on a quoted token; the other Parse removes them.
    arguments.addTokens(commandLine, " \t\r\n", "\"");
    return Parse(arguments);
}

SCommandLine::eRequest SCommandLine::GetRequest() const
{
    if (m_Tokens.isEmpty())
        return kRequestNothing;
    if (m_bPlugin)
        return kRequestPlugin;
    // The lower-casing makes "/tmp/New.OVUP" yield ".ovup", hence kRequestPackage.
    const juce::String extension =
        juce::File::createFileWithoutCheckingPath(m_Tokens[0]).getFileExtension().toLowerCase();
    if (extension == ".ovup" || extension == ".ovdl")
        return kRequestPackage;
    return kRequestFile;
}

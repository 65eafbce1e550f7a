// The value encoding shared by the engine's XML elements (sessions, tracks,
// regions, gain points, render settings).
//
// Text is written through JUCE's XML writer on one line without a
// declaration, so names and paths are escaped ("&", "<", non-ASCII) and read
// back as they were. Values are the text of a child element, looked up by
// name among the children of the element. Integers and positions are decimal
// (positions are full 64-bit numbers), booleans are written 0 and 1 and read
// as true for "yes", "true" or "1" in any case, floats are decimal.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace CEngineXml {

// The root element of the text, or null when it does not parse.
std::unique_ptr<juce::XmlElement> parse(const juce::String& text);

// The element as one line of XML without a declaration.
juce::String toText(const juce::XmlElement& element);

// Appends <name>value</name> to parent.
void addValue(juce::XmlElement& parent, const juce::String& name, const juce::String& value);

// The text of the first child element called name; false when there is none.
bool readText(const juce::XmlElement& parent, const juce::String& name, juce::String& value);
bool readBool(const juce::XmlElement& parent, const juce::String& name, bool& value);
bool readInt(const juce::XmlElement& parent, const juce::String& name, int& value);
bool readPosition(const juce::XmlElement& parent, const juce::String& name, std::uint64_t& value);
bool readFloat(const juce::XmlElement& parent, const juce::String& name, float& value);

bool parseBool(const juce::String& text);
std::uint64_t parsePosition(const juce::String& text);

} // namespace CEngineXml

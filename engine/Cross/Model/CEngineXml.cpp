#include "CEngineXml.h"

namespace CEngineXml {

std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
{
    return juce::XmlDocument::parse(text);
}

juce::String toText(const juce::XmlElement& element)
{
    return element.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

void addValue(juce::XmlElement& parent, const juce::String& name, const juce::String& value)
{
    parent.createNewChildElement(name)->addTextElement(value);
}

bool readText(const juce::XmlElement& parent, const juce::String& name, juce::String& value)
{
    const auto* child = parent.getChildByName(name);
    if (!child)
        return false;
    value = child->getAllSubText();
    return true;
}

bool parseBool(const juce::String& text)
{
    const auto t = text.trim();
    return t.equalsIgnoreCase("yes") || t.equalsIgnoreCase("true") || t == "1";
}

std::uint64_t parsePosition(const juce::String& text)
{
    std::uint64_t value = 0;
    for (auto p = text.trim().getCharPointer(); !p.isEmpty(); ++p) {
        const auto c = *p;
        if (c < '0' || c > '9')
            break;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value;
}

bool readBool(const juce::XmlElement& parent, const juce::String& name, bool& value)
{
    juce::String text;
    if (!readText(parent, name, text))
        return false;
    value = parseBool(text);
    return true;
}

bool readInt(const juce::XmlElement& parent, const juce::String& name, int& value)
{
    juce::String text;
    if (!readText(parent, name, text))
        return false;
    value = text.trim().getIntValue();
    return true;
}

bool readPosition(const juce::XmlElement& parent, const juce::String& name, std::uint64_t& value)
{
    juce::String text;
    if (!readText(parent, name, text))
        return false;
    value = parsePosition(text);
    return true;
}

bool readFloat(const juce::XmlElement& parent, const juce::String& name, float& value)
{
    juce::String text;
    if (!readText(parent, name, text))
        return false;
    value = text.trim().getFloatValue();
    return true;
}

} // namespace CEngineXml

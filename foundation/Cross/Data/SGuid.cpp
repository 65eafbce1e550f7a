#include "SGuid.h"

#include <juce_core/juce_core.h>

SString SGuid::GetNewGuid()
{
    SString text(juce::Uuid().toDashedString());
    text.MakeLower();
    return text;
}

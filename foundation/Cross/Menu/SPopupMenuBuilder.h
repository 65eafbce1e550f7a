// Turns a list of menu entries into a JUCE pop-up menu: a separator for each
// separator entry, else an item with result id base + id, its text, enabled
// state and tick. UI thread.
#pragma once

#include "SMenuItemInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SPopupMenuBuilder {
public:
    static void Append(juce::PopupMenu& menu, const std::vector<SMenuItemInfo>& items, int base);
};

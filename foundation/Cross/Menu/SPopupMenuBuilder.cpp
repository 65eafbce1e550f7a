/*
 * Appends behind existing items; base + id must not be 0, JUCE's result for a dismissed menu.
 */
#include "SPopupMenuBuilder.h"

void SPopupMenuBuilder::Append(juce::PopupMenu& menu, const std::vector<SMenuItemInfo>& items, int base)
{
    for (const auto& item : items) {
        if (item.m_bSeparator)
            menu.addSeparator();
        else
            menu.addItem(base + item.m_ID, item.m_Text.GetJuceString(), item.m_bEnabled, item.m_bChecked);
    }
}

// One entry of a pop-up menu, free of any menu toolkit: model code fills a
// vector of these and the interface turns each into a separator or an item
// (result id = the builder's base + id). A plain value.
#pragma once

#include "SString.h"

#include <cstdint>

class SMenuItemInfo {
public:
    SMenuItemInfo() = default;
    SMenuItemInfo(const SMenuItemInfo&) = default;
    SMenuItemInfo& operator=(const SMenuItemInfo&) = default;
    ~SMenuItemInfo() = default;

    SString m_Text;
    int32_t m_ID = 0;
    bool m_bChecked = false;
    bool m_bEnabled = true;
    // A separator line; text, id and the other flags are then ignored.
    bool m_bSeparator = false;
    // Set on entries that stand for sub-menus (hit-file folders); no menu builder reads it.
    bool m_bSubMenu = false;
};

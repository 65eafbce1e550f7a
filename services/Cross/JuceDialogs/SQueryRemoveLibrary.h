// SQueryRemoveLibrary: asks whether to remove a library, and (when offered)
// whether to delete its audio files too. "remove" ends with 1, "cancel" with 0.
#pragma once

#include "SQueryDlgComponent.h"

class SQueryRemoveLibrary : public SQueryDlgComponent {
public:
    // The check box and its text show only when offerFiles is set; the box starts ticked.
    SQueryRemoveLibrary(const SString& libraryName, bool offerFiles);
    bool IsRemoveFilesTicked() const { return m_Check.getToggleState(); }

private:
    juce::ToggleButton& m_Check;
};

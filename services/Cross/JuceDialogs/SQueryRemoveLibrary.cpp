/*
 * Builds the removal question; the check box is created in the initialiser list because m_Check is
 * a reference.
 */
#include "SQueryRemoveLibrary.h"

SQueryRemoveLibrary::SQueryRemoveLibrary(const SString& libraryName, bool offerFiles)
    : SQueryDlgComponent("Cross\\JuceDialogs\\SQueryRemoveLibrary", 500, 172),
      m_Check(AddCheckBox(Text("TEXT_REMOVE_CUE_FILES_REQUEST", libraryName), true, {100, 88, 16, 16},
                          {116, 75, 354, 42}, 14.0f))
{
    AddIcon(20, 20);
    AddLabel("message", Text("TEXT_REMOVE_LIBRARY_REQUEST", libraryName), {100, 20, 380, 48});
    // Hiding does not clear the tick: IsRemoveFilesTicked still returns true when the files were
    // not offered.
    m_Check.setVisible(offerFiles);
    if (auto* text = findChildWithID("checkText"))
        text->setVisible(offerFiles);
    AddButton("BUTTON_REMOVE", 1, {360, 127, 120, 25});
    AddButton("BUTTON_CANCEL", 0, {215, 127, 120, 25});
}

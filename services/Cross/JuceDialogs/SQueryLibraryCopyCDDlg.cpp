/*
 * Lays out the icon, a bold heading with the library name, two further texts and both answer
 * buttons; presses and the modal run are left to the base class.
 */
#include "SQueryLibraryCopyCDDlg.h"

SQueryLibraryCopyCDDlg::SQueryLibraryCopyCDDlg(const SString& libraryName)
    : SQueryDlgComponent("Cross\\JuceDialogs\\SQueryLibraryCopyCDDlg", 500, 280)
{
    AddIcon(20, 15);
    AddLabel("message", Text("TEXT_LIBRARY_ADDED_SUCCESSFULLY", libraryName), {99, 15, 381, 40}, 16.0f, true);
    AddLabel("body", Text("EDIT_BODYTEXT"), {99, 70, 381, 70});
    AddLabel("sizes", Text("EDIT_COPYSIZES"), {136, 155, 286, 70}, 14.0f);
    AddButton("BUTTON_COPY", 1, {380, 240, 100, 25});
    AddButton("BUTTON_DONT_COPY", 0, {265, 240, 100, 25});
}

/*
 * Lays out the media request and binds m_Check in the initialiser list, as a reference must be;
 * the box starts as copyAtMount says and is read after Run.
 */
#include "SQueryRequestMediaDlg.h"

SQueryRequestMediaDlg::SQueryRequestMediaDlg(const SString& libraryName, const SString& cueName, bool copyAtMount)
    : SQueryDlgComponent("Cross\\JuceDialogs\\SQueryRequestMediaDlg", 500, 165),
      m_Check(AddCheckBox(Text("TEXT_COPY_CUE_FROM_CD", cueName), copyAtMount, {100, 83, 16, 16}, {116, 70, 364, 40},
                          14.0f))
{
    AddIcon(20, 15);
    AddLabel("message", Text("TEXT_INSERT_CD_INTO_DRIVE", libraryName), {99, 15, 381, 40});
    AddButton("BUTTON_OK", 1, {380, 125, 100, 25});
    AddButton("BUTTON_CANCEL", 0, {265, 125, 100, 25});
}

/*
 * Shows the folder request with a single button.
 */
#include "SQueryRequestSupportFolderDlg.h"

SQueryRequestSupportFolderDlg::SQueryRequestSupportFolderDlg(const SString& folderPath)
    : SQueryDlgComponent("Cross\\JuceDialogs\\SQueryRequestSupportFolderDlg", 500, 150)
{
    AddIcon(20, 15);
    AddLabel("message", Text("TEXT_MOUNT_FOLDER", folderPath), {99, 15, 381, 90});
    AddButton("BUTTON_CANCEL",
              [this] {
                  // Run gives 0 for a closed window too; only this flag tells the button press
                  // apart.
                  m_bCancelled = true;
                  return 0;
              },
              {380, 110, 100, 25});
}

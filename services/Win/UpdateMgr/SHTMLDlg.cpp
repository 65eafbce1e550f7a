/*
 * Turns DoModal's 0 or -1 into true or false.
 */
#include "SHTMLDlg.h"

#include "WHTMLDlg.h"

bool SHTMLDlg::Show(juce::Component* parent)
{
    WHTMLDlg dialog(m_File, parent != nullptr ? parent : m_pParent);
    return dialog.DoModal() == 0;
}

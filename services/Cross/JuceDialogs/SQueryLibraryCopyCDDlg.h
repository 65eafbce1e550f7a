// SQueryLibraryCopyCDDlg: tells that a library was added and offers to copy
// its audio to the hard disk. "copy" ends with 1, "dont_copy" with 0.
#pragma once

#include "SQueryDlgComponent.h"

class SQueryLibraryCopyCDDlg : public SQueryDlgComponent {
public:
    explicit SQueryLibraryCopyCDDlg(const SString& libraryName);
};

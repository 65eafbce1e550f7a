// WGtkFileBox: the desktop's own file box (GTK's) for one question of
// SFileChooser: titled by the request, opening in its folder (a save with its
// proposed name, the whole name selected so that typing replaces it), listing
// the request's file types with the first chosen, asking before a save
// replaces a file. Return confirms and Escape cancels, as GTK's box does; a
// quit of the program closes it as a cancel. Once up with the keyboard it
// reports what it shows (SFileChooser::ReportShown).
//
// Message thread only; WGtkSupport::Ready must have answered true.
#pragma once

#include "SFileChooser.h"

class WGtkFileBox {
public:
    // The chosen files; none when cancelled.
    static juce::Array<juce::File> Run(const SFileChooserRequest& request);
};

// SProjectTreePrinter: the track tree of a project as plain text, one line
// per track, element and point, indented by depth: what the ".seq" print tool
// shows, what users attach to bug reports, and what tests compare before and
// after a save.
//
// Every value that the project file stores is printed (times and levels to
// six decimals, names quoted), and nothing that it does not keep (a cue's
// timing control is an editing mode); sound files by their display name or
// path.
// The text is UTF-8 with line feeds.
#pragma once

#include <string>

class SElementBase;
class SProjectData;
class SSeqTrackBase;

class SProjectTreePrinter {
public:
    // The project's settings, its external source and its whole track tree.
    static std::string PrintProject(const SProjectData& project);
    // The track and everything below it.
    static std::string PrintTrack(const SSeqTrackBase& track, int depth = 0);
    // One element (with the tracks an element owns, such as a mix track).
    static std::string PrintElement(const SElementBase& element, int depth);
};

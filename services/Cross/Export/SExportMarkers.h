// Markers of an exported soundtrack for video editors: the bounds of the
// exported cues and files and the sections, blocks, downbeats and beats of
// the library music, gathered from a copy of the exported track and written
// into or beside the rendered audio file in one of four forms:
//   - "cue " and "LIST" chunks appended to the WAV or AIFF file;
//   - an XMP Dynamic Media packet appended to the WAV or AIFF file;
//   - a marker list text file beside the audio file (one line per marker);
//   - an FCPX XML 1.4 document beside the audio file that references it.
//
// Marker times are seconds from the rendered file's first sample: the range
// that was rendered is given, its start becomes 0, and markers outside it are
// left out. Sample positions are 64-bit; a position that the form cannot hold
// (a chunk's unsigned 32-bit count, XMP's signed 32-bit count, a time code
// past 23:59:59) refuses the whole write, so no file receives a part of its
// markers. Files beside the audio file never replace an existing file: the
// name is made unique instead.
//
// Results are codes (SErrorCodes.h): 0 written or nothing to write, else the
// reason. The interface thread calls these, one at a time.
#pragma once

#include "SDataBlock.h"
#include "SFileSpec.h"
#include "SRangeTime.h"
#include "SSeqTrack.h"
#include "SString.h"
#include "STime.h"

#include <cstdint>

namespace SExportMarkers {

// The kinds (SSeqTrack::eBeatData bits) gathered at a marker resolution of
// the export settings: beat 31, strong beat 15, block 7, section 3, file 1;
// any unknown resolution gathers the element bounds alone.
uint32_t KindMask(int32_t resolution);
// The marker's text in the chunk labels ("Downbeat " with its trailing space)
// and in the other forms ("Downbeat"); empty for an unknown kind.
SString ChunkText(uint32_t kind);
SString EditorText(uint32_t kind);
// ceiling((seconds - 1e-10) x rate) in 64 bits: the sample at which a marker
// of time t lies.
int64_t SamplePosition(const STime& t, uint32_t rate);

// Gathers the markers of the kinds in mask from a copy of track (the project
// is never changed): the elements of the track itself and of its direct group
// and audio children, vantrel elements with timing control on; a bound wins
// over a section, a section over a block and so on within 0.1 s. Times are
// then made relative to range's start and those outside range dropped; the
// result is appended to markers.
void Gather(SSeqTrack& track, uint32_t mask, const SRangeTime& range, SBeatTimeSet& markers);

// Appends "cue " and then "LIST" to the WAV or AIFF file. kFileNotFoundErr
// for a file that is not a writable WAV or AIFF file, kFileExistsErr when it
// holds a "cue " or "LIST" chunk already, kParamErr for a position beyond
// 32 bits, kWriteErr when a chunk cannot be appended.
int16_t WriteChunkMarkers(const SFileSpec& file, const SBeatTimeSet& markers, uint32_t rate);
// Appends the XMP packet. kFileNotFoundErr, kFileExistsErr (an XMP chunk is
// there already), kParamErr (a position beyond 31 bits), kExportFailedErr
// (the packet could not be made), kWriteErr.
int16_t WriteXMPMarkers(const SFileSpec& file, const SBeatTimeSet& markers, uint32_t rate);
// Writes the marker list as the audio file's name with the extension "txt"
// (made unique) and returns its spec in written. kParamErr for an invalid
// spec or a time code past 23:59:59; errors of the save otherwise.
int16_t WriteAvidMarkers(const SFileSpec& audioFile, const SBeatTimeSet& markers, bool hourOffset,
                         SFileSpec* written = nullptr);
// The FCPX document's text for an audio file of length samples at rate.
bool MakeFCPXDocument(const SFileSpec& audioFile, const SBeatTimeSet& markers, uint32_t rate, int64_t length,
                      SDataBlock& text);
// Writes the FCPX document as the audio file's name with the extension
// "fcpxml" (made unique); rate and length are read from the audio file.
// kNotAnAudioFileErr when the audio file cannot be read, kWriteErr when the
// document cannot be made or saved.
int16_t WriteFCPXMarkers(const SFileSpec& audioFile, const SBeatTimeSet& markers, SFileSpec* written = nullptr);

// "file://" and the absolute path, every byte of its UTF-8 form other than
// letters, digits, "-", ".", "_", "~" and "/" percent-encoded.
SString FileURL(const SFileSpec& file);

} // namespace SExportMarkers

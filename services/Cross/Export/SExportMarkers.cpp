/*
 * Collects the markers of a track and writes them into a rendered audio file or a document beside
 * it. KindMask gives the mask that Gather expects, and Gather fills the set of times, counted from
 * the start of the rendered range, that the writers take. The two writers that append to the audio
 * file check the markers before they open it; the other two build their whole text in memory and
 * save it under a fresh name. ChunkText and EditorText supply the wording. No state is kept
 * between calls.
 */
#include "SExportMarkers.h"

#include "REVODatabase.h"
#include "SChunkFile.h"
#include "SDateTime.h"
#include "SErrorCodes.h"
#include "SExportSettings.h"
#include "SMarkerChunk.h"
#include "SSafeFileWriter.h"
#include "SSeqElementVantrel.h"
#include "STimeParser.h"
#include "SXMPTrack.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace SExportMarkers {

namespace {

// Two candidates closer than this are one marker: the one of the stronger kind.
constexpr double kDuplicateTolerance = 0.1;
// A time code of the marker list shows hours of one day.
constexpr double kLongestTimeCode = 24.0 * 3600.0;

std::string Decimal(int64_t value)
{
    return std::to_string(value);
}

SString MarkerText(const std::string& utf8)
{
    return SString::FromUTF8(utf8);
}

// The sibling of the audio file with another extension that names no existing file.
SFileSpec UniqueSibling(const SFileSpec& audioFile, const SString& extension)
{
    SFileSpec sibling(audioFile);
    // An invalid spec reports the failure; both callers test IsValid before they save.
    if (sibling.SetFileNameExtension(extension) != 0)
        return SFileSpec();
    sibling.MakeUnique();
    return sibling;
}

// Folds every save error into kWriteErr, so callers learn that the save failed but not why.
int16_t SaveCode(int error)
{
    return error == 0 ? int16_t(kNoErr) : int16_t(kWriteErr);
}

} // namespace

// The masks are nested: 15 is 31 without its highest bit, 7 is 15 without its highest, and so on.
// A coarser resolution therefore gathers a subset of what a finer one does.
uint32_t KindMask(int32_t resolution)
{
    switch (resolution) {
    case kExportMarkersBeat:
        return 31;
    case kExportMarkersStrongBeat:
        return 15;
    case kExportMarkersBlock:
        return 7;
    case kExportMarkersSection:
        return 3;
    default:
        return 1;
    }
}

SString ChunkText(uint32_t kind)
{
    // Only the downbeat has a wording of its own here; other kinds, unknown ones included, follow
    // EditorText.
    return kind == SSeqTrack::kBeatDownbeat ? SString(u"Downbeat ") : EditorText(kind);
}

SString EditorText(uint32_t kind)
{
    // Matches whole values, not bits: a value that combines several kinds gets the empty text.
    switch (kind) {
    case SSeqTrack::kBeatElementBound:
        return SString(u"Cue");
    case SSeqTrack::kBeatSectionStart:
        return SString(u"Section");
    case SSeqTrack::kBeatBlockStart:
        return SString(u"Block");
    case SSeqTrack::kBeatDownbeat:
        return SString(u"Downbeat");
    case SSeqTrack::kBeatBeat:
        return SString(u"Beat");
    default:
        return SString();
    }
}

int64_t SamplePosition(const STime& t, uint32_t rate)
{
    // The small subtraction keeps rounding noise from pushing a marker one sample late. At 48000
    // Hz a time of 1.00000000001 s would give 48000.00000048 and round up to 48001; with it the
    // result is 48000. A time of 0 still gives 0, and 1.00001 s (48000.48) gives 48001.
    return static_cast<int64_t>(std::ceil((t.GetDoubleValue() - 1e-10) * static_cast<double>(rate)));
}

void Gather(SSeqTrack& track, uint32_t mask, const SRangeTime& range, SBeatTimeSet& markers)
{
    // Timing control adds the section and beat particles; it is switched on
    // in a copy so that the project stays as the user left it.
    const SSeqTrackBasePtr copyBase = track.MakeCopy();
    // Borrowed from copyBase, which has to stay in scope while copy is used.
    auto* copy = dynamic_cast<SSeqTrack*>(copyBase.get());
    if (copy == nullptr)
        return;
    const SRangeTime everything(STime(0.0), STime(std::numeric_limits<double>::max()));
    SElementVector elements;
    copy->GetElements(elements, SElementBase::kAudioElements, SElementBase::kAnyElement, everything);
    SSeqTrackBaseVector children;
    copy->GetChildTracks(children, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio, SSeqTrackBase::kAnyTrack,
                         false);
    // The children's elements join the same vector, so that one merge sees the markers of all
    // these tracks together.
    for (const SSeqTrackBasePtr& child : children)
        child->GetElements(elements, SElementBase::kAudioElements, SElementBase::kAnyElement, everything);
    for (const SElementPtr& element : elements)
        if (auto* vantrel = dynamic_cast<SSeqElementVantrel*>(element.get()))
            vantrel->SetTimingControlEnabled(true);

    SBeatTimeSet all;
    // Merging within the tolerance happens inside this call's own set; markers that the caller's
    // set already holds are not merged with the new ones.
    SSeqTrack::GetBeatTimesOf(elements, all, mask, true, STime(kDuplicateTolerance));
    for (const STimeTypePair& marker : all) {
        // Both ends of the range count as inside. For a range of 10 s to 20 s, markers at 10 and
        // 20 become 0 and 10, and one at 20.01 is dropped.
        if (marker.first < range.GetStart() || marker.first > range.GetEnd())
            continue;
        STime relative = marker.first - range.GetStart();
        relative.MinimumLimit(0.0);
        markers.insert(STimeTypePair(relative, marker.second));
    }
}

int16_t WriteChunkMarkers(const SFileSpec& file, const SBeatTimeSet& markers, uint32_t rate)
{
    // Returns before the file is opened, so an export without markers leaves it untouched.
    if (markers.empty())
        return kNoErr;
    SMarkerChunk chunk;
    for (const STimeTypePair& marker : markers) {
        const int64_t position = SamplePosition(marker.first, rate);
        // Checked for the whole set before the file is opened, so a refusal changes nothing on
        // disk. At 48000 Hz the limit of 4294967295 samples lies at about 89478 s, or 24.9 hours.
        if (position < 0 || position > int64_t(std::numeric_limits<uint32_t>::max()))
            return kParamErr;
        chunk.AddMarker(static_cast<uint32_t>(position), ChunkText(marker.second));
    }
    SChunkFile out;
    if (!out.Open(kWritePermission, file))
        return kFileNotFoundErr;
    // Both chunks or neither: a file that holds either already is left alone.
    SDataBlock existing;
    if (out.ReadChunk(chunk.GetMarkerChunkId(), existing) || out.ReadChunk(chunk.GetLabelChunkId(), existing))
        return kFileExistsErr;
    if (!out.WriteChunk(chunk.GetMarkerChunkId(), chunk.GetFinalMarkerData()) ||
        !out.WriteChunk(chunk.GetLabelChunkId(), chunk.GetFinalLabelData()))
        return kWriteErr;
    // A failed Close counts as a failed write, even when both chunks were accepted.
    return out.Close() ? int16_t(kNoErr) : int16_t(kWriteErr);
}

int16_t WriteXMPMarkers(const SFileSpec& file, const SBeatTimeSet& markers, uint32_t rate)
{
    if (markers.empty())
        return kNoErr;
    SXMPTrack track(static_cast<int32_t>(rate));
    for (const STimeTypePair& marker : markers) {
        // The frame count serves the range check alone; the track receives the time in seconds. At
        // 48000 Hz the limit of 2147483647 frames is reached after about 44739 s, or 12.4 hours.
        const double frames = std::trunc(marker.first.GetDoubleValue() * rate);
        if (frames < 0.0 || frames > double(std::numeric_limits<int32_t>::max()))
            return kParamErr;
        track.AddMarker(marker.first.GetDoubleValue(), EditorText(marker.second).ToUTF8().c_str());
    }
    std::string packet;
    // The packet is complete before the file is opened, so a failure here leaves the audio file as
    // it was.
    if (!track.GenerateXMP(packet))
        return kExportFailedErr;
    SChunkFile out;
    if (!out.Open(kWritePermission, file))
        return kFileNotFoundErr;
    SDataBlock existing;
    // "_PMX" is the chunk id under which WAV files carry XMP, hence the test of the container
    // first.
    if (out.GetContainerKind() == SChunkFile::kContainerWAV && out.ReadChunk(SString(u"_PMX"), existing))
        return kFileExistsErr;
    if (!out.WriteXMPChunk(SDataBlock(packet.data(), static_cast<uint32_t>(packet.size()), 0)))
        return kWriteErr;
    return out.Close() ? int16_t(kNoErr) : int16_t(kWriteErr);
}

int16_t WriteAvidMarkers(const SFileSpec& audioFile, const SBeatTimeSet& markers, bool hourOffset, SFileSpec* written)
{
    if (markers.empty())
        return kNoErr;
    // The list takes its name from the audio file, so a folder or an invalid spec gives nothing to
    // derive it from.
    if (!audioFile.IsValid() || audioFile.IsFolder())
        return kParamErr;
    std::string lines;
    for (const STimeTypePair& marker : markers) {
        const STime at = marker.first + (hourOffset ? 3600.0 : 0.0);
        // The limit applies after the offset: with the added hour, a marker at 23 hours (82800 s)
        // is already refused.
        if (at.GetDoubleValue() >= kLongestTimeCode)
            return kParamErr;
        const SString timeCode = STimeParser::GetString(at, STimeParser::kFramesDefault, true, false);
        // One marker is one line of six fields separated by tabs, with the time code second and
        // the marker's text fifth.
        lines += "user\t" + timeCode.ToLatin1() + "\tV1\tred\t" + EditorText(marker.second).ToLatin1() + "\t1\n";
    }
    const SFileSpec list = UniqueSibling(audioFile, SString(u"txt"));
    if (!list.IsValid())
        return kParamErr;
    const int16_t code = SaveCode(SSafeFileWriter::WriteWhole(list.GetPath().ToUTF8(), lines));
    // The caller's spec changes only after a successful save; on any error it keeps its old value.
    if (code == kNoErr && written != nullptr)
        *written = list;
    return code;
}

SString FileURL(const SFileSpec& file)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // The bytes are taken as unsigned: a negative char would be invalid for isalnum and would give
    // a wrong index into kHex.
    for (const unsigned char c : file.GetPath().ToUTF8()) {
        // isalnum depends on the locale and may accept bytes above 0x7F; the second test keeps
        // those for percent-encoding.
        if (std::isalnum(c) != 0 && c < 0x80)
            url += char(c);
        else if (c == '-' || c == '.' || c == '_' || c == '~' || c == '/')
            url += char(c);
        else {
            url += '%';
            // High half first, then low: a space (0x20) becomes "%20", and the UTF-8 bytes C3 A9
            // become "%C3%A9".
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return MarkerText(url);
}

bool MakeFCPXDocument(const SFileSpec& audioFile, const SBeatTimeSet& markers, uint32_t rate, int64_t length,
                      SDataBlock& text)
{
    const std::string r = Decimal(rate);
    // Times are written as fractions with the sample rate as denominator, which keeps them exact
    // to the sample: 96000 samples at 48000 Hz give "96000/48000s". The fraction is not reduced.
    auto rational = [&](int64_t samples) { return MarkerText(Decimal(samples) + "/" + r + "s"); };
    const SString duration = rational(length);
    SString name = audioFile.GetFileNameNoExtension();
    if (name.IsEmpty())
        name = SString(u"Untitled");
    SDateTime now;
    now.SetCurrentDateTime();
    SString eventName = now.GetDBDateTime();
    eventName.ReplaceAll(SString(u":"), SString(u"."));

    const bool xml = REVODatabase::InitializeXMLFramework();
    bool made = false;
    {
        // This block ends the document's life before the XML framework is terminated below; Xerces
        // objects must not outlive it.
        REVODatabase doc;
        xercesc::DOMNode* root = nullptr;
        // If the framework or the document fails, root stays null, the building is skipped and the
        // function returns false.
        if (xml && doc.CreateDocument(SString(u"fcpxml")))
            root = doc.GetDocumentRootNode();
        if (root != nullptr) {
            using Attributes = std::initializer_list<std::pair<const char16_t*, SString>>;
            auto node = [&](const char16_t* element, xercesc::DOMNode* parent, Attributes attributes) {
                xercesc::DOMNode* created = doc.CreateNode(SString(element), parent);
                for (const auto& [key, value] : attributes)
                    doc.CreateAttribute(SString(key), value, created);
                return created;
            };
            doc.CreateAttribute(SString(u"version"), SString(u"1.4"), root);
            xercesc::DOMNode* options = node(u"import-options", root, {});
            node(u"option", options, {{u"key", SString(u"library location")}, {u"value", SString(u"Orvalon Music")}});
            xercesc::DOMNode* resources = node(u"resources", root, {});
            // The ids tie the parts together: the clip names format "r1" and its audio element
            // names asset "r2". Change an id only along with its references.
            node(u"format", resources, {{u"id", SString(u"r1")}, {u"name", SString(u"FFVideoFormatRateUndefined")}});
            node(u"asset", resources,
                 {{u"id", SString(u"r2")},
                  {u"name", name},
                  {u"src", FileURL(audioFile)},
                  {u"start", SString(u"0s")},
                  {u"duration", duration},
                  {u"hasAudio", SString(u"1")},
                  {u"audioSources", SString(u"1")},
                  {u"audioChannels", SString(u"2")},
                  {u"audioRate", MarkerText(r)}});
            xercesc::DOMNode* library = node(u"library", root, {});
            xercesc::DOMNode* event = node(u"event", library, {{u"name", eventName}});
            xercesc::DOMNode* clip =
                node(u"clip", event, {{u"name", name}, {u"duration", duration}, {u"format", SString(u"r1")}});
            node(u"audio", clip,
                 {{u"offset", SString(u"0s")},
                  {u"ref", SString(u"r2")},
                  {u"duration", duration},
                  {u"role", SString(u"music")}});
            node(u"keyword", clip,
                 {{u"start", SString(u"0s")}, {u"duration", duration}, {u"value", SString(u"Orvalon")}});
            const SString oneSample = rational(1);
            for (const STimeTypePair& marker : markers) {
                // Rounds down, unlike SamplePosition: 1.00001 s at 48000 Hz (48000.48) becomes
                // 48000 here and 48001 in the chunks.
                const auto at = static_cast<int64_t>(std::trunc(marker.first.GetDoubleValue() * rate));
                node(u"marker", clip,
                     {{u"start", rational(at)}, {u"duration", oneSample}, {u"value", EditorText(marker.second)}});
            }
            made = doc.ExportXMLString(text);
        }
        doc.Close();
    }
    // Balances a successful initialization only.
    if (xml)
        REVODatabase::TerminateXMLFramework();
    return made;
}

// Has no early return for an empty set: the document is then written with the clip but without
// markers.
int16_t WriteFCPXMarkers(const SFileSpec& audioFile, const SBeatTimeSet& markers, SFileSpec* written)
{
    juce::AudioFormatManager formats;
    // Without registered formats createReaderFor would find none to open the file with.
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(
        formats.createReaderFor(juce::File(juce::String::fromUTF8(audioFile.GetPath().ToUTF8().c_str()))));
    // The lower bound on the sample rate keeps the rounded rate at 1 or more, so no fraction in
    // the document gets a zero denominator.
    if (!reader || reader->sampleRate < 1.0 || reader->lengthInSamples < 0)
        return kNotAnAudioFileErr;
    const auto rate = static_cast<uint32_t>(std::lround(reader->sampleRate));
    const int64_t length = reader->lengthInSamples;
    // Releases the audio file before the document is built and saved.
    reader.reset();

    SDataBlock text;
    if (!MakeFCPXDocument(audioFile, markers, rate, length, text))
        return kWriteErr;
    const SFileSpec document = UniqueSibling(audioFile, SString(u"fcpxml"));
    if (!document.IsValid())
        return kParamErr;
    const int16_t code =
        SaveCode(SSafeFileWriter::WriteWhole(document.GetPath().ToUTF8(), text.GetPtr(), text.GetSize(), {}));
    if (code == kNoErr && written != nullptr)
        *written = document;
    return code;
}

} // namespace SExportMarkers

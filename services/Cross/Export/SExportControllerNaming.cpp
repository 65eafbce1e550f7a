// The names an export suggests for its files, and the strict-naming prefixes.
#include "SExportControllerBase.h"

#include "SAppInfo.h"
#include "SAppPrefs.h"
#include "SElementBase.h"
#include "SExportFileSegmentNaming.h"
#include "SFileChooserBase.h"
#include "SLocation.h"
#include "SProjectData.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"
#include "STimeParser.h"
#include "SUserPrefs.h"

#include <cmath>
#include <cstdlib>

namespace {

// The track usages whose strict-naming prefixes must agree for the full soundtrack.
constexpr uint32_t kNamingGroupOrAudio = SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio;
constexpr uint32_t kNamingAudioElements =
    SElementBase::kVantrelElement | SElementBase::kFileElement | SElementBase::kBlockElement;
// How far from an element a marker may lie to name its file.
const STime kMarkerReach(30.0);

// Full stops become "_" and the characters a file name must not hold "-".
SString CleanFileName(SString name)
{
    // Full stops go first, so "Mix v1.2" becomes "Mix v1_2" and no part of the name can be taken
    // for an extension. Pass names without their extension, since its dot would be replaced too.
    name.ReplaceAll(SString(u"."), SString(u"_"));
    return SFileSpecBase::String2ValidFileName(name);
}

void SplitTime(const STime& t, int32_t& minutes, int32_t& seconds, int32_t& frames)
{
    const STimeParser parser(t);
    // Hours are folded into the minutes because the templates have no hour tag: 1 h 2 min gives
    // 62.
    minutes = parser.GetHours() * 60 + parser.GetMinutes();
    seconds = parser.GetSeconds();
    frames = parser.GetFrames(STimeParser::kFramesDefault);
}

// The element's sound file's display name, or its own name when it has no
// file or the file has no name.
SString ElementSoundName(const SElementBase& element)
{
    SString name;
    if (element.GetSourceFile())
        name = element.GetSourceFile()->GetDisplayName();
    return name.IsEmpty() ? element.GetName(false) : name;
}

SString VersionText(const SElementBase& element)
{
    // Elements of another type give an empty text, which the callers read as "no version" and then
    // use the name alone.
    const auto* vantrel = dynamic_cast<const SSeqElementVantrel*>(&element);
    return vantrel ? vantrel->GetNthVersionName(vantrel->GetVersionIndex()) : SString();
}

} // namespace

// The track must not be null. Its own name wins; an unnamed track is numbered from its index in
// the project, so index 3 gives "Track 2".
SString SExportControllerBase::TrackDisplayName(const SSeqTrackBase* track) const
{
    if (!track->GetName().IsEmpty())
        return track->GetName();
    const uint32_t index = m_pProject ? m_pProject->FindTrackIndex(track) : 0;
    return SString::Formatted(u"Track %d", static_cast<int32_t>(index) - 1);
}

// Fills the user's template from one element: its sound file, track, block name, times and nearest
// marker. A null element gives an empty name.
SString SExportControllerBase::ExportSuggestedFileName(SElementBase* element, SExportSettings& /*settings*/)
{
    if (!element)
        return SString();
    SExportFileSegmentNaming naming(SUserPrefs::Get()->GetExportTemplateString());
    if (element->GetSourceFile())
        naming.SetSourceName(element->GetSourceFile()->GetDisplayName());
    if (element->GetTrack())
        naming.SetTrackName(TrackDisplayName(element->GetTrack()));
    naming.SetBlockName(element->GetName(false));
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t frames = 0;
    // The three locals serve twice, so the start must be handed to naming before the second
    // SplitTime overwrites them with the duration.
    SplitTime(element->GetStart(), minutes, seconds, frames);
    naming.SetStartTimes(minutes, seconds, frames);
    SplitTime(element->GetDuration(), minutes, seconds, frames);
    naming.SetDurationTimes(minutes, seconds, frames);

    if (element->GetTrack() && m_pProject) {
        const auto markers = boost::dynamic_pointer_cast<SSeqTrackEdit>(m_pProject->GetMasterMarkerTrack());
        if (markers) {
            const STime start = element->GetStart();
            double nearest = kMarkerReach.GetDoubleValue();
            SString name;
            bool found = false;
            for (const SElementPtr& marker : markers->GetElements()) {
                const STime t = marker->GetStart();
                // Both ends of the reach count: for a start of 100, markers at 70 and 130 are
                // still considered. Markers before time zero are not.
                if (t < STime(0.0) || t < start - kMarkerReach || t > start + kMarkerReach)
                    continue;
                const double distance = std::fabs((t - start).GetDoubleValue());
                // The first marker in reach is taken whatever its distance, later ones only when
                // strictly nearer. For a start of 100, a marker at 95 replaces one at 110, but one
                // at 105 after it does not, so a tie keeps the marker listed first.
                if (!found || distance < nearest) {
                    nearest = distance;
                    name = marker->GetName(false);
                    found = true;
                }
            }
            // With no marker in reach the name is empty, and "#MN" then shows its fallback text.
            naming.SetMarkerName(name);
        }
    }
    // The empty format selects the template given to the constructor, and false keeps an unnamed
    // block from showing a placeholder.
    return CleanFileName(naming.GetFormattedFilename(SString(), false));
}

// Uses a fixed template of the track name alone, not the user's.
SString SExportControllerBase::ExportSuggestedFileName(const SSeqTrack* track, SExportSettings& /*settings*/)
{
    if (!track)
        return SString();
    SExportFileSegmentNaming naming(SString(u"#TN"));
    SString name = TrackDisplayName(track);
    const SSeqTrackBase* parent = track->GetParentTrack();
    // Parent "Drums" and track "Kick" give "Drums Kick". An unnamed parent is left out rather than
    // shown by its number.
    if (parent && !parent->GetName().IsEmpty())
        name = parent->GetName() + SString(u" ") + name;
    naming.SetTrackName(name);
    return CleanFileName(naming.GetFormattedFilename(SString(), false));
}

// Suggests the name and folder for a whole export. The name comes from the first source that has
// one: the stored export name, the project file, then an element. The folder is chosen separately
// afterwards. Without a project the result is an empty file spec.
SFileSpec SExportControllerBase::ExportSuggestedFileName(SExportSettings& settings, uint32_t lengthLimit)
{
    if (!m_pProject)
        return SFileSpec();
    const auto cut = [lengthLimit](const SString& text) {
        return lengthLimit == kNoLengthLimit || text.Length() <= lengthLimit ? text : text.Left(lengthLimit);
    };
    SString name;
    // The stored export name is used only when the dialog is shown, and lengthLimit is not applied
    // to it.
    if (!settings.GetSkipDialog())
        name = m_pProject->GetExportSpec().GetFileNameNoExtension();
    if (name.IsEmpty() && m_pProject->GetFile().IsValid())
        name = cut(m_pProject->GetFile().GetFileNameNoExtension());
    if (name.IsEmpty()) {
        SElementPtr element;
        // A selection export is named after the first selected element, any other after the
        // project's first element. With neither, the name stays empty.
        if (settings.GetExportType() == kExportTypeCurrentSelection) {
            if (!m_pProject->GetSelectedElements().empty())
                element = m_pProject->GetSelectedElements().front();
        } else {
            element = m_pProject->GetFirstElement();
        }
        if (element) {
            SString elementName = ElementSoundName(*element);
            SString version = VersionText(*element);
            if (version.IsEmpty()) {
                name = cut(elementName);
            } else {
                // "%s - %s": both parts give up characters, the name the larger half.
                const uint32_t counted = elementName.Length() + version.Length() + 7;
                // The test comes before the unsigned subtraction, which would wrap otherwise. With
                // a limit of 30, a name of 20 and a version of 10 characters, counted is 37 and
                // excess 7: the name loses 4 and the version 3, giving 16 + 3 + 7 = 26 characters.
                if (lengthLimit != kNoLengthLimit && counted > lengthLimit) {
                    const uint32_t excess = counted - lengthLimit;
                    const uint32_t fromName = (excess + 1) / 2;
                    const uint32_t fromVersion = excess / 2;
                    // A part no longer than its share stays whole, as the subtraction would wrap
                    // or leave nothing of it.
                    if (elementName.Length() > fromName)
                        elementName = elementName.Left(elementName.Length() - fromName);
                    if (version.Length() > fromVersion)
                        version = version.Left(version.Length() - fromVersion);
                }
                name = SString::Formatted(u"%s - %s", elementName, version);
            }
        }
    }
    name = CleanFileName(name);

    const SFileSpec exportFolder = m_pProject->GetExportSpec().GetSpecNoFileName();
    SFileSpec result;
    // The stored export folder is used only while it still exists; next comes the project file's
    // own folder, and last the desktop.
    if (m_pProject->GetExportSpec().IsValid() && exportFolder.Exists()) {
        result.SetPathAndFileName(exportFolder.GetPath(), name);
    } else if (m_pProject->GetFile().IsValid()) {
        // Copying the project's spec keeps its folder; only the file name is replaced.
        result = m_pProject->GetFile();
        result.SetFileName(name);
    } else {
        result.SetPathAndFileName(SLocation::Get()->GetFolder(kFolderDesktop).GetPath(), name);
    }
    return result;
}

// Names a clip by its sound and version, without the template, markers or a length limit.
SString SExportControllerBase::ExportSuggestedClipFilename(SElementBase* element, SExportSettings& /*settings*/)
{
    if (!element)
        return SString();
    const SString name = ElementSoundName(*element);
    const SString version = VersionText(*element);
    return CleanFileName(version.IsEmpty() ? name : SString::Formatted(u"%s - %s", name, version));
}

// An empty result means "no prefix": strict naming is off, or the track cannot be tied to a single
// cue ID.
SString SExportControllerBase::StrictNamingPrefixForTrack(const SSeqTrack* track)
{
    if (!track || !SAppPrefs::Get()->GetStrictExportNaming())
        return SString();
    int32_t cueId = 0;
    // A layer track takes the ID from the first element of its parent track; its own elements are
    // not looked at.
    if (track->IsLayerTrack()) {
        const auto* parent = dynamic_cast<const SSeqTrackEdit*>(track->GetParentTrack());
        if (!parent || parent->GetNumElements() == 0 || !parent->GetElement(0)->GetSourceFile())
            return SString();
        cueId = parent->GetElement(0)->GetSourceFile()->GetCueID();
    } else {
        for (const SElementPtr& element : track->GetElements()) {
            if (!element->GetSourceFile())
                continue;
            const int32_t id = element->GetSourceFile()->GetCueID();
            // Zero in cueId means none seen yet. IDs 17 and 17 give 17, while 17 and 18, or a
            // single ID below 1, leave the whole track without a prefix. Elements without a sound
            // file are skipped and do not break the agreement.
            if (id < 1 || (cueId != 0 && id != cueId))
                return SString();
            cueId = id;
        }
    }
    // Catches a parent's ID below 1 and a track where no element has a sound file.
    if (cueId < 1)
        return SString();
    const SAppInfo* app = SAppInfo::Get();
    return (app ? app->GetExportFilePrefix() : SString()) + SString::Formatted(u"%d", cueId);
}

// Gives a prefix only when every child track that holds elements yields the same one.
SString SExportControllerBase::StrictNamingPrefixForFullSoundTrack()
{
    if (!m_pProject || !m_pProject->GetTrack() || !SAppPrefs::Get()->GetStrictExportNaming())
        return SString();
    SSeqTrackBaseVector children;
    m_pProject->GetTrack()->GetChildTracks(children, kNamingGroupOrAudio, SSeqTrackBase::kAnyTrack, false);
    SString prefix;
    for (const SSeqTrackBasePtr& child : children) {
        const auto track = boost::dynamic_pointer_cast<SSeqTrack>(child);
        // Empty tracks are passed over, so they cannot veto the prefix.
        if (!track || track->GetNumElements() == 0)
            continue;
        const SString own = StrictNamingPrefixForTrack(track.get());
        // One filled track without a prefix, or with a different one, empties the result for the
        // whole soundtrack.
        if (own.IsEmpty() || (!prefix.IsEmpty() && own != prefix))
            return SString();
        prefix = own;
    }
    return prefix;
}

/*
 * Renders a project's track tree as indented text by recursion. PrintProject writes the settings
 * and hands the root track to PrintTrack, which prints its own line, then its points, elements and
 * child tracks one level deeper; PrintElement calls back into PrintTrack for the mix track that a
 * group owns. Each call builds and returns its own string, so depth is the only context passed
 * down. The fields on a line are chosen by separate dynamic_cast tests, so an object that passes
 * several of them gets the fields of each.
 */
#include "SProjectTreePrinter.h"

#include "SElementBase.h"
#include "SElementGroup.h"
#include "SElementMarker.h"
#include "SElementMixLegacy.h"
#include "SExternalSourceInfo.h"
#include "SFileSpec.h"
#include "SLayerMix.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SParam.h"
#include "SParamTrackBase.h"
#include "SProjectData.h"
#include "SSeqElementBlock.h"
#include "SSeqElementFile.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

// Rounds to six fixed decimals, so 0.1 + 0.2 prints as 0.300000 and differences below that
// precision do not show up in a comparison. snprintf cuts a very large value at 63 characters
// instead of writing past the buffer.
std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// The text is copied without escaping; an empty name still shows as a pair of quotes.
std::string Quoted(const SString& text)
{
    return "\"" + text.ToUTF8() + "\"";
}

std::string Indent(int depth)
{
    // Two spaces a level, so depth 3 gives six. The depth must not be negative: the cast to size_t
    // would turn it into a huge count.
    return std::string(static_cast<size_t>(depth) * 2, ' ');
}

std::string FileName(const SSoundFile* file)
{
    // This "none" has no quotes, which keeps it apart from a file whose display name is none.
    if (file == nullptr)
        return "none";
    const SString name = file->GetDisplayName();
    return Quoted(name.IsEmpty() ? file->GetFile().GetPath() : name);
}

std::string Mix(const SLayerMix& mix)
{
    // The count is printed as stored, while the loop stops at kMaxLayers, so a larger count shows
    // more layers than levels. Layers are numbered from 1: two layers at 1 and 0.5 give "layers=2
    // levels=1.000000,0.500000", and no layers leave the list empty.
    std::string text = Quoted(mix.GetName()) + " layers=" + std::to_string(mix.GetLayersUsed()) + " levels=";
    // The levels of the layers the mix describes: the file keeps no others.
    for (uint32_t layer = 1; layer <= std::min(mix.GetLayersUsed(), SLayerMix::kMaxLayers); ++layer)
        text += (layer > 1 ? "," : "") + Number(mix.GetLayerValue(layer));
    return text;
}

void PrintPoints(std::ostringstream& out, const SParamTrackBase& track, int depth)
{
    for (const SParamPtr& point : track.GetParams()) {
        out << Indent(depth) << "Point start=" << Number(point->GetStart(true).GetDoubleValue())
            << " selected=" << point->IsSelected();
        // A point that is neither kind tested here prints just its start and selection.
        if (const auto* value = dynamic_cast<const SParam*>(point.get()))
            out << " value=" << Number(value->GetValue());
        if (const auto* mix = dynamic_cast<const SMixParam*>(point.get())) {
            out << " mix=" << mix->GetPreset() << " custom=" << mix->IsCustomMix() << " name=" << Quoted(mix->GetName())
                << " transition=" << Number(mix->GetTransitionDuration().GetDoubleValue())
                << " levels=" << Mix(mix->GetLayerMix());
        }
        out << "\n";
    }
}

} // namespace

std::string SProjectTreePrinter::PrintElement(const SElementBase& element, int depth)
{
    std::ostringstream out;
    // The fields common to all elements come first. std::hex stays in force on a stream until it
    // is changed, so std::dec must follow the flags, or the integers printed later on this line
    // would come out in hexadecimal.
    out << Indent(depth) << "Element " << element.GetTypeName().ToUTF8() << " name=" << Quoted(element.GetName(false))
        << " start=" << Number(element.GetStart().GetDoubleValue())
        << " length=" << Number(element.GetLength().GetDoubleValue())
        << " duration=" << Number(element.GetDuration().GetDoubleValue())
        << " fadeIn=" << Number(element.GetLeftFadeLength().GetDoubleValue())
        << " fadeOut=" << Number(element.GetRightFadeLength().GetDoubleValue())
        << " volume=" << Number(element.GetBlockVolume()) << " flags=0x" << std::hex << element.GetFlags().GetFlags()
        << std::dec << " enabled=" << element.IsEnabled() << " selected=" << element.IsSelected()
        << " file=" << FileName(element.GetSourceFile());
    if (const auto* marker = dynamic_cast<const SElementMarker*>(&element))
        out << " markerType=" << marker->GetMarkerType() << " subType=" << marker->GetMarkerSubType();
    if (const auto* mood = dynamic_cast<const SElementMixLegacy*>(&element)) {
        out << " mix=" << mood->GetPreset() << " custom=" << mood->IsCustomMix()
            << " transition=" << Number(mood->GetTransitionDuration().GetDoubleValue())
            << " levels=" << Mix(mood->GetLayerMix());
    }
    if (const auto* file = dynamic_cast<const SSeqElementFile*>(&element)) {
        // The crossfade is written as time+length: 2 and 0.5 give "2.000000+0.500000".
        out << " clipStart=" << Number(file->GetClipStart().GetDoubleValue())
            << " clipEnd=" << Number(file->GetClipEnd().GetDoubleValue())
            << " crossfade=" << Number(file->GetCrossfadeTime().GetDoubleValue()) << "+"
            << Number(file->GetCrossfadeLength().GetDoubleValue());
    }
    if (const auto* block = dynamic_cast<const SSeqElementBlock*>(&element)) {
        // The range is the part of the sound file that the block plays; the element's place on the
        // timeline is the "start" field above.
        out << " range=" << Number(block->GetBlockRange().GetStart().GetDoubleValue()) << ".."
            << Number(block->GetBlockRange().GetEnd().GetDoubleValue()) << " block=" << block->GetVantrelIndex()
            << " anchor=" << Number(block->GetAnchor().GetDoubleValue());
    }
    if (const auto* vantrel = dynamic_cast<const SSeqElementVantrel*>(&element)) {
        // Timing control is an editing mode, and the focus is kept only with
        // a custom variation: the file keeps neither otherwise.
        out << " version=" << vantrel->GetVersionIndex() << " custom=" << vantrel->IsCustomVariation();
        if (vantrel->IsCustomVariation())
            out << " focus=" << vantrel->GetFocusedSlot();
        out << " slots=";
        // Each slot: block, place on the element, range of the cue's audio, and "S" on a section start.
        if (const KIRU_New* slots = vantrel->GetKiru()) {
            for (int32_t i = 0; i < slots->GetSlotsUsed(); ++i) {
                const SKiruSlot& slot = slots->GetSlotRef(i);
                out << (i == 0 ? "" : ",") << slot.m_BlockNum << "@"
                    << Number(slot.m_SlotRange.GetStart().GetDoubleValue()) << ".."
                    << Number(slot.m_SlotRange.GetEnd().GetDoubleValue()) << "<"
                    << Number(slot.m_SourceRange.GetStart().GetDoubleValue()) << ".."
                    << Number(slot.m_SourceRange.GetEnd().GetDoubleValue()) << (slot.m_bSectionStart ? "S" : "");
            }
        } else {
            // Tells an element without a slot list from one whose list is empty, which prints
            // nothing after "slots=".
            out << "none";
        }
    }
    // The element's line has to end here, before the nested track, whose text starts with its own
    // indent.
    out << "\n";
    if (const auto* group = dynamic_cast<const SElementGroup*>(&element)) {
        if (group->GetMixTrackSPtr())
            out << PrintTrack(*group->GetMixTrackSPtr(), depth + 1);
    }
    return out.str();
}

std::string SProjectTreePrinter::PrintTrack(const SSeqTrackBase& track, int depth)
{
    std::ostringstream out;
    out << Indent(depth) << "Track " << SSeqTrackBase::SeqTrackClassToString(track.GetClass()).ToUTF8() << " usage=0x"
        << std::hex << track.GetFullUsage() << std::dec << " name=" << Quoted(track.GetName())
        << " enabled=" << track.IsEnabled() << " solo=" << track.IsSolo() << " locked=" << track.IsLocked() << "\n";
    // The tests from here on are not alternatives. Their order fixes the order of the output,
    // points before elements before child tracks, and changing it would make texts printed earlier
    // differ from new ones.
    if (const auto* points = dynamic_cast<const SParamTrackBase*>(&track))
        PrintPoints(out, *points, depth + 1);
    if (const auto* edit = dynamic_cast<const SSeqTrackEdit*>(&track)) {
        for (const SElementPtr& element : edit->GetElements())
            out << PrintElement(*element, depth + 1);
    }
    if (const auto* sequence = dynamic_cast<const SSeqTrack*>(&track)) {
        // These two fields get a line of their own at the depth of the children, ahead of the
        // first child.
        out << Indent(depth + 1) << "exclusiveFile=" << FileName(sequence->GetTrackExclusiveSoundFile())
            << " hitTrack=" << sequence->IsHitTrack() << "\n";
        for (const SSeqTrackBasePtr& child : sequence->GetChildTracks())
            out << PrintTrack(*child, depth + 1);
    }
    return out.str();
}

std::string SProjectTreePrinter::PrintProject(const SProjectData& project)
{
    std::ostringstream out;
    out << "Project leftEdge=" << Number(project.GetLeftEdgeOffset().GetDoubleValue())
        << " soundTrackVolume=" << Number(project.GetSoundTrackVolume())
        << " lastDefaultTrack=" << project.GetLastDefaultTrackNum() << " info=" << Quoted(project.GetAdditionalInfo1())
        << " export=" << Quoted(project.GetExportSpec().GetPath()) << "\n";
    // Without a valid video the whole line is left out, not printed with empty fields; the same
    // goes for the external source below.
    if (project.GetRefVideo().IsValid()) {
        out << "Video file=" << Quoted(project.GetRefVideo().GetPath())
            << " volume=" << Number(project.GetRefVideoVolume())
            << " start=" << Number(project.GetRefVideoRange().GetStart().GetDoubleValue())
            << " end=" << Number(project.GetRefVideoRange().GetEnd().GetDoubleValue()) << "\n";
    }
    if (const SExternalSourceInfo* source = project.FindExternalSourceInfo()) {
        out << "ExternalSource project=" << Quoted(source->GetProjectName())
            << " sequence=" << Quoted(source->GetSequenceName())
            << " application=" << Quoted(source->GetSourceApplication())
            << " file=" << Quoted(source->GetSourceFile().GetPath()) << " target=" << Quoted(source->GetTargetID())
            << "\n";
    }
    // The root track is printed at the default depth 0, level with the "Project" line. A project
    // without a track ends after its settings.
    if (project.GetTrack())
        out << PrintTrack(*project.GetTrack());
    return out.str();
}

// The tiles of the bin's blocks and sections grids, and the two questions
// about the active project's timeline selection that choose a tile's colour.
//
// A tile is drawn from the timeline colour table: 90 its background, 91 the
// background of a block of the cue selected on the timeline that the last
// selected element cannot take, 49/50 the name, 51/52 the waveform, 48 the
// outline of a selected tile. The block marks are timeline images, loaded the
// first time any tile is drawn and kept for the rest of the run.
#include "SApplicationController.h"
#include "SBinBlocksComponent.h"
#include "SDraw.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSeqTrackEdit.h"
#include "SSoundClip.h"
#include "SSoundFile.h"
#include "STimelineColors.h"
#include "STimelineImage.h"
#include "SWaveDataSummary.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {
// A block mark: the timeline image, drawn once into a bitmap of its own size
// that every tile copies.
struct BinCellMark {
    std::unique_ptr<STimelineImage> image;
    juce::Image bitmap;

    void Load(const char* name)
    {
        image = std::make_unique<STimelineImage>(name);
        const int w = int(image->GetWidth()), h = int(image->GetHeight());
        if (w <= 0 || h <= 0)
            return;
        bitmap = juce::Image(juce::Image::ARGB, w, h, true);
        juce::Graphics g(bitmap);
        image->Draw(SDraw(g), SRect(0, 0, w, h));
    }
    int32_t Width() const { return int32_t(image->GetWidth()); }
    void DrawAt(SDraw& d, int32_t left, int32_t top) const
    {
        if (bitmap.isValid())
            d.GetGraphics().drawImageAt(bitmap, left, top);
        else
            image->Draw(d, SRect(left, top, left + Width(), top + int32_t(image->GetHeight())));
    }
};

struct BinCellMarks {
    BinCellMark start;
    BinCellMark end;
};

// The edge pixels of one tile's waveform, kept between tiles.
std::vector<std::pair<int32_t, int32_t>>& BinCellEdges()
{
    static std::vector<std::pair<int32_t, int32_t>> s_BinCellEdges;
    return s_BinCellEdges;
}

BinCellMarks& BinCellMarkImages()
{
    static BinCellMarks s_BinCellMarks;
    static bool s_bBinCellMarksLoaded = false;
    if (!s_bBinCellMarksLoaded) {
        s_bBinCellMarksLoaded = true;
        s_BinCellMarks.start.Load("BlockStartMark");
        s_BinCellMarks.end.Load("BlockEndMark");
    }
    return s_BinCellMarks;
}

// The active project's selected elements when they lie on one track; null
// when there is no active project or nothing (or several tracks) selected.
const SElementVector* BinCellTimelineSelection()
{
    SApplicationController* application = SApplicationController::Get();
    SProjectController* controller = application != nullptr ? application->GetActiveProject() : nullptr;
    SProjectData* project = controller != nullptr ? controller->GetProjectData() : nullptr;
    if (project == nullptr || project->IsSelectedElementsInMultiTracks())
        return nullptr;
    const SElementVector& selected = project->GetSelectedElements();
    return selected.empty() ? nullptr : &selected;
}
} // namespace

bool SBlocksGrid::CanApplyToSelection(SElementBase* element)
{
    const SElementVector* selected = BinCellTimelineSelection();
    if (selected == nullptr || element == nullptr)
        return false;
    // Held for the time of the question.
    const SElementPtr last = selected->back();
    return last && last->IsCompatibleToElement(element);
}

bool SBlocksGrid::IsSelectionSameBlockedFile(SElementBase* element)
{
    const SElementVector* selected = BinCellTimelineSelection();
    if (selected == nullptr || element == nullptr)
        return false;
    const SElementPtr first = selected->front();
    if (!first || first->GetType() != SElementBase::kBlockElement)
        return false;
    SSoundFile* file = first->GetSourceFile();
    return file != nullptr && file->HasBlocking() && file == element->GetSourceFile();
}

void SBlocksGrid::DrawCell(juce::Graphics& g, int, int, SGridCell* cell)
{
    if (cell == nullptr || cell->GetData() == nullptr)
        return;
    SDraw d(g);
    const int index = int(cell->GetIndex());
    const bool selected = m_selFirst >= 0 && index >= m_selFirst && index <= m_selLast;
    auto* element = static_cast<SElementBase*>(cell->GetData());
    DrawBlockCell(d, SDraw::SRectFromJuce(cell->getLocalBounds()), element, element, selected);
}

void SSectionsGrid::DrawCell(juce::Graphics& g, int, int, SGridCell* cell)
{
    if (cell == nullptr || cell->GetData() == nullptr || m_file == nullptr || m_file->GetTrack() == nullptr)
        return;
    const auto* section = static_cast<const SBinSection*>(cell->GetData());
    const SSeqTrackEdit* track = m_file->GetTrack();
    const SElementPtr first = track->GetElement(uint32_t(section->firstBlock));
    const SElementPtr last = track->GetElement(uint32_t(section->lastBlock));
    if (!first || !last)
        return;
    SDraw d(g);
    const int index = int(cell->GetIndex());
    const bool selected = m_selFirst >= 0 && index >= m_selFirst && index <= m_selLast;
    DrawBlockCell(d, SDraw::SRectFromJuce(cell->getLocalBounds()), first.get(), last.get(), selected);
}

void DrawBlockCell(SDraw& d, const SRect& tile, SElementBase* first, SElementBase* last, bool selected)
{
    if (first == nullptr || last == nullptr)
        return;
    const BinCellMarks& marks = BinCellMarkImages();

    const bool mismatch = SBlocksGrid::IsSelectionSameBlockedFile(last) && !SBlocksGrid::CanApplyToSelection(last);
    const SColor& back = STimelineColors::Entry(mismatch ? 91 : 90);
    d.DrawRoundRect(tile, back, back, 1.0f);

    DrawCellWaveform(d, tile, first, selected);

    const SRect name(tile.Left() + marks.start.Width() + 7, tile.Top() + 2, tile.Right() + 1 - marks.end.Width(),
                     tile.Top() + 12);
    d.DrawText(first->GetName(false), name, STimelineColors::Entry(selected ? 50 : 49), 10, SDrawBase::kAlignLeft,
               false);

    for (const SParticle& particle : first->GetParticles())
        if (particle.GetType() == SParticle::kBeginning)
            marks.start.DrawAt(d, tile.Left() + 4, tile.Top() + 2);
    for (const SParticle& particle : last->GetParticles())
        if (particle.GetType() == SParticle::kEnding)
            marks.end.DrawAt(d, tile.Right() - 2 - marks.end.Width(), tile.Top() + 2);

    if (selected)
        d.DrawRoundRectOutline(tile, STimelineColors::Entry(48), 2.0f);
}

void DrawCellWaveform(SDraw& d, const SRect& tile, SElementBase* element, bool)
{
    SSoundFile* file = element != nullptr ? element->GetSourceFile() : nullptr;
    if (file == nullptr)
        return;
    SWaveDataSummary& summary = file->GetWaveDataOrQueueFile();
    if (summary.GetLoadState() != SWaveDataSummary::kLoaded)
        return;
    const int32_t h = tile.Height();
    const int32_t w = tile.Width();
    if (w <= 0)
        return;
    const double scale = h > 0 ? 1.6 / double(h) : 1.0;
    // An element of no length has no waveform to spread over the tile.
    const double secondsPerPixel = double(element->GetLength().GetTimeValue(44100)) / double(w) / 44100.0;
    if (!(secondsPerPixel > 0.0))
        return;
    summary.SetDisplayFrameLength(STime(secondsPerPixel));
    const uint32_t clips = element->GetNumSoundClips();
    if (clips == 0)
        return;
    uint32_t index = 0;
    SSoundClip clip;
    element->GetSoundClip(index, clip);
    // A mono file's summary has no right channel; asking for both would find nothing.
    const long channels = summary.IsRChannelDataLoaded() ? 3 : 1;
    // The body of each column is the pixel line from y1 + 1 to y2, filled as
    // the rectangle that line covers; the edge pixels go over it afterwards.
    juce::Graphics& g = d.GetGraphics();
    std::vector<std::pair<int32_t, int32_t>>& edges = BinCellEdges();
    edges.clear();
    g.setColour(SDraw::JuceColor(STimelineColors::Entry(51)));
    for (int32_t x = 0; x < w; ++x) {
        STime t = element->GetStart() + STime(double(x) * secondsPerPixel);
        if (t < STime(0.0))
            t = STime(0.0);
        // Columns before the current clip stay empty; past its end the next
        // clip takes over, and past the last one nothing follows.
        if (t < clip.GetStart())
            continue;
        bool ended = false;
        while (!(t < clip.GetStop())) {
            if (++index >= clips) {
                ended = true;
                break;
            }
            element->GetSoundClip(index, clip);
        }
        if (ended)
            break;
        if (t < clip.GetStart())
            continue;
        const double offset =
            (t - clip.GetStart() + clip.GetSourceRange().GetStart()).GetDoubleValue() / secondsPerPixel;
        SWaveDataSummary::Frame pair;
        if (!summary.RetrieveDisplayFrame(long(offset), pair, channels))
            continue;
        const int32_t y1 = tile.Top() + int32_t(double(h) - (double(pair.first) + 0.8) / scale);
        int32_t y2 = tile.Top() + int32_t(double(h) - (double(pair.second) + 0.8) / scale);
        y2 = std::max(y2, y1) - 1;
        const int32_t px = tile.Left() + x;
        if (y1 < y2) {
            g.fillRect(juce::Rectangle<float>(float(px), float(y1) + 1.5f, 1.0f, float(y2 - y1) - 1.0f));
            edges.emplace_back(px, y1);
        }
        edges.emplace_back(px, y2);
    }
    g.setColour(SDraw::JuceColor(STimelineColors::Entry(52)));
    for (const auto& [px, py] : edges)
        g.fillRect(px, py, 1, 1);
}

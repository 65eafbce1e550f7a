/*
 * Feeds a JUCE table from a vector of cue entries, any of which may be empty. Text columns are
 * painted directly, while the status and favorite columns hold pictures as child components.
 * Sorting rearranges the vector itself, so row numbers are good only until the next sort and the
 * shown cue is found again by its ID. Double clicks, the return key and selection changes go on to
 * the panel. The search methods select through the table, which reports back in
 * selectedRowsChanged just as it does for a click.
 */
#include "SStoreTableModel.h"

#include "SColorScheme.h"
#include "SCueIcon.h"
#include "SImage.h"
#include "SLogFile.h"
#include "SStoreComponent.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A drawable cell that lets every click through to the table.
std::unique_ptr<juce::Drawable> StoreTableCellDrawable(const juce::Drawable* source, juce::Rectangle<float> area)
{
    if (source == nullptr)
        return nullptr;
    // A drawable is a component and can have only one parent, so each cell needs its own copy.
    std::unique_ptr<juce::Drawable> copy = source->createCopy();
    copy->setTransformToFit(area, juce::RectanglePlacement::centred);
    copy->setInterceptsMouseClicks(false, false);
    return copy;
}

} // namespace

SStoreTableModel::SStoreTableModel()
{
    SLogFile::Get()->Log("Store table model create");
}

// Null means either a row out of range or an empty entry, so callers test the result even for a
// valid row. The vector keeps ownership of the entry.
SUICueInfo* SStoreTableModel::EntryAt(int row) const
{
    if (m_pResults == nullptr || row < 0 || row >= int(m_pResults->size()))
        return nullptr;
    return (*m_pResults)[size_t(row)].get();
}

int SStoreTableModel::getNumRows()
{
    return m_pResults != nullptr ? int(m_pResults->size()) : 0;
}

void SStoreTableModel::paintRowBackground(juce::Graphics& g, int row, int, int, bool selected)
{
    if (selected)
        g.fillAll(kTableSelectedColor);
    else
        g.fillAll(row % 2 != 0 ? kBackgroundColor : kTableDarkRowColor);
}

juce::String SStoreTableModel::CellText(SUICueInfo& cue, int columnId)
{
    switch (columnId) {
    case kColumnName:
        return cue.GetName().GetJuceString();
    case kColumnAlbum:
        return cue.GetLibraryName().GetJuceString();
    case kColumnIntensity:
        return cue.GetIntensityDescription().GetJuceString();
    case kColumnTempo:
        return cue.GetTempoDescription().GetJuceString();
    default:
        return {};
    }
}

void SStoreTableModel::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    if (m_pResults == nullptr)
        return;
    g.setColour(selected ? kBrightTextColor : kTextColor);
    SUICueInfo* cue = EntryAt(row);
    // These two columns get their pictures from refreshComponentForCell, so no text is painted
    // beneath them.
    if (cue == nullptr || columnId == kColumnStatus || columnId == kColumnLike)
        return;
    g.drawText(CellText(*cue, columnId), 1, 0, width - 1, height, juce::Justification::centredLeft, true);
}

juce::Component* SStoreTableModel::refreshComponentForCell(int row, int columnId, bool, juce::Component* existing)
{
    if (m_pResults == nullptr || (columnId != kColumnStatus && columnId != kColumnLike) || row < 0 ||
        row >= int(m_pResults->size()))
        return existing;
    // A cell's component shows the row's current state: one that shows it already is kept, any other is made
    // anew (the table asks again at every change of its rows or columns, and deleting a picture costs the
    // window system a round trip for each of its parts).
    static const juce::Identifier kShows("storeCellShows");
    SUICueInfo* cue = EntryAt(row);
    // The key names everything the picture depends on: icon 2 gives "status 2", a favorite gives
    // "liked". A new state that changes the picture must also change this text, or the old
    // component is kept.
    const juce::String shows = cue == nullptr              ? juce::String()
                               : columnId == kColumnStatus ? "status " + juce::String(cue->GetIcon())
                                                           : juce::String(cue->IsFavorite() ? "liked" : "not liked");
    if (existing != nullptr && cue != nullptr && existing->getProperties()[kShows].toString() == shows)
        return existing;
    // The table hands over ownership of the existing component, so one that is not returned must
    // be deleted here.
    delete existing;
    if (cue == nullptr)
        return nullptr;
    std::unique_ptr<juce::Drawable> drawable =
        columnId == kColumnStatus
            ? StoreTableCellDrawable(SCueIcon::Get()->GetIcon(cue->GetIcon()), {0.0f, 3.0f, 43.0f, 16.0f})
            : StoreTableCellDrawable(SImage::GetFavoriteIcon(cue->IsFavorite()), {0.0f, 0.0f, 35.0f, 23.0f});
    // Stored on the component itself so that the next refresh can compare it. Without a picture
    // the cell simply stays empty.
    if (drawable != nullptr)
        drawable->getProperties().set(kShows, shows);
    return drawable.release();
}

void SStoreTableModel::cellDoubleClicked(int row, int columnId, const juce::MouseEvent&)
{
    if (m_pPanel != nullptr)
        m_pPanel->DoubleClickRow(row, columnId);
}

void SStoreTableModel::sortOrderChanged(int columnId, bool forwards)
{
    // Ids outside this range leave the order as it is. Inside it, the switch below treats any id
    // it does not name as tempo.
    if (m_pResults == nullptr || columnId < kColumnStatus || columnId > kColumnTempo)
        return;
    // Empty entries go last in both directions and are never compared.
    const auto firstEmpty = std::stable_partition(m_pResults->begin(), m_pResults->end(),
                                                  [](const SUICueInfoPtr& cue) { return cue != nullptr; });
    // Each row's key is read once: the texts in upper case (compared by code point, the same order as
    // comparing them without case), the rest as numbers.
    const size_t count = size_t(firstEmpty - m_pResults->begin());
    const bool byText = columnId == kColumnName || columnId == kColumnAlbum;
    // Only the vector for the chosen kind of key gets a size; the other stays empty and is never
    // indexed.
    std::vector<juce::String> texts(byText ? count : 0);
    std::vector<double> numbers(byText ? 0 : count);
    for (size_t i = 0; i < count; ++i) {
        SUICueInfo& cue = *(*m_pResults)[i];
        switch (columnId) {
        case kColumnStatus:
            numbers[i] = cue.GetIcon();
            break;
        case kColumnLike:
            numbers[i] = cue.IsFavorite() ? 1 : 0;
            break;
        case kColumnName:
            texts[i] = cue.GetName().GetJuceString().toUpperCase();
            break;
        case kColumnAlbum:
            texts[i] = cue.GetLibraryName().GetJuceString().toUpperCase();
            break;
        case kColumnIntensity:
            numbers[i] = double(cue.GetIntensity());
            break;
        default:
            numbers[i] = cue.GetTempo();
            break;
        }
    }
    // Row indices are sorted instead of the entries, so each key stays at the index of its entry.
    // Tempos 120, 90, 100 sorted forwards give the order 1, 2, 0.
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    // Both directions compare strictly and the sort is stable, so rows with equal keys keep their
    // earlier order: sorting by album and then by intensity leaves albums in order within each
    // intensity.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (byText) {
            const int c = texts[a].compare(texts[b]);
            return forwards ? c < 0 : c > 0;
        }
        return forwards ? numbers[a] < numbers[b] : numbers[a] > numbers[b];
    });
    std::vector<SUICueInfoPtr> sorted;
    sorted.reserve(m_pResults->size());
    // Each index occurs once in the order, so no entry is moved from twice.
    for (const size_t i : order)
        sorted.push_back(std::move((*m_pResults)[i]));
    for (auto it = firstEmpty; it != m_pResults->end(); ++it)
        sorted.push_back(std::move(*it));
    m_pResults->swap(sorted);
    // The table's selection is a row number, which may now belong to another cue. The shown cue is
    // therefore looked up by ID and selected again; ID 0 counts as no cue, and a cue that is not
    // in the results leaves the selection alone.
    if (m_pPanel != nullptr && m_pPanel->GetShownCue().GetID() != 0) {
        const int row = FindRowOfCue(m_pPanel->GetShownCue().GetID());
        if (row >= 0)
            SelectOnly(row);
    }
}

// The first matching state wins, so a cue that is both online and owned reads "Installed".
juce::String SStoreTableModel::StatusText(const SUICueInfo& cue)
{
    if (cue.IsOnline())
        return "Installed";
    if (cue.IsOwned())
        return "Missing Sound Files";
    if (cue.IsInCart())
        return "In Cart";
    return "Store";
}

juce::String SStoreTableModel::getCellTooltip(int row, int columnId)
{
    if (m_pResults == nullptr || row < 0 || row >= int(m_pResults->size()))
        return {};
    if (columnId == kColumnLike)
        return "Double-click to toggle Favorite on/off";
    if (columnId != kColumnStatus)
        return {};
    const SUICueInfo* cue = EntryAt(row);
    return cue != nullptr ? StatusText(*cue) : juce::String();
}

void SStoreTableModel::selectedRowsChanged(int lastRowSelected)
{
    // Selection changes that arrive while the panel is updating are ignored.
    if (m_pPanel == nullptr || m_pPanel->IsUpdating())
        return;
    if (lastRowSelected >= 0 && lastRowSelected < getNumRows())
        m_pPanel->ShowRow(lastRowSelected, false);
    else
        m_pPanel->ClearShownCue();
}

void SStoreTableModel::returnKeyPressed(int)
{
    if (m_pPanel != nullptr)
        m_pPanel->TogglePlay(false);
}

juce::var SStoreTableModel::getDragSourceDescription(const juce::SparseSet<int>&)
{
    // An empty value tells the table to start no drag.
    if (m_pPanel == nullptr)
        return {};
    SDragDropContainer::Ptr payload = m_pPanel->GetTempesto().GetDragDropContainer(nullptr);
    if (payload == nullptr)
        return {};
    return juce::var(payload.get());
}

int SStoreTableModel::FindRowOfCue(long cueId) const
{
    for (int row = 0; row < RowCount(); ++row)
        if (const SUICueInfo* cue = EntryAt(row); cue != nullptr && cue->GetID() == cueId)
            return row;
    return -1;
}

// Returns the row with the nearest tempo, or -1 if none counts; the upper row wins a tie. For 120
// with tempos 118, 0 and 121, the distances are 2, skipped and 1, so the result is row 2.
int SStoreTableModel::FindRowByTempo(int bpm) const
{
    int found = -1;
    double best = 0.0;
    for (int row = 0; row < RowCount(); ++row) {
        const SUICueInfo* cue = EntryAt(row);
        // Rows without a positive tempo are skipped, unless 0 itself is asked for.
        if (cue == nullptr || (cue->GetTempo2() <= 0.0f && bpm != 0))
            continue;
        const double distance = std::abs(double(cue->GetTempo2()) - double(bpm));
        if (found < 0 || distance < best) {
            found = row;
            best = distance;
        }
    }
    return found;
}

// Scrolls to the row and drops every other selection. If this changes the selection,
// selectedRowsChanged runs before the call returns.
void SStoreTableModel::SelectOnly(int row)
{
    if (m_pTable != nullptr)
        m_pTable->selectRow(row, false, true);
}

// Finds the nearest intensity at least 50 away in the given direction. Going up from 300 with rows
// 340, 420 and 360, the first is too close, and 360 then replaces 420, giving row 2.
int SStoreTableModel::SelectByIntensity(long intensity, bool upwards)
{
    int found = -1;
    long best = 0;
    for (int row = 0; row < RowCount(); ++row) {
        const SUICueInfo* cue = EntryAt(row);
        if (cue == nullptr)
            continue;
        const long value = cue->GetIntensity();
        // Values from 9999 up never qualify going upwards, nor do values of 0 or less going
        // downwards.
        const bool qualifies =
            upwards ? (value >= intensity + 50 && value < 9999) : (value <= intensity - 50 && value > 0);
        if (qualifies && (found < 0 || (upwards ? value < best : value > best))) {
            found = row;
            best = value;
        }
    }
    // With no match the selection stays as it was and the caller gets -1.
    if (found >= 0)
        SelectOnly(found);
    return found;
}

// Works like SelectByIntensity with a step of 1. Going slower from 120 with rows 119.5, 118 and
// 119, the first is too close and 119 beats 118, giving row 2.
int SStoreTableModel::SelectByTempo(float tempo, bool faster)
{
    int found = -1;
    float best = 0.0f;
    for (int row = 0; row < RowCount(); ++row) {
        const SUICueInfo* cue = EntryAt(row);
        if (cue == nullptr)
            continue;
        const float value = cue->GetTempo2();
        const bool qualifies =
            faster ? (value >= tempo + 1.0f && value < 9999.0f) : (value <= tempo - 1.0f && value > 0.0f);
        // The strict comparison keeps the upper row when two tempos are equal.
        if (qualifies && (found < 0 || (faster ? value < best : value > best))) {
            found = row;
            best = value;
        }
    }
    if (found >= 0)
        SelectOnly(found);
    return found;
}

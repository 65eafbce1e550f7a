/*
 * Keeps a copied list of markers, shows it as a four-column table, and turns the rows selected
 * into a length handed to a callback. UpdateMarkers fetches the list and SetMarkers stores it; the
 * table, whose model is this component, then asks for row count and cells straight from that list,
 * so each change of the list is followed by updateContent. A selection travels from
 * selectedRowsChanged through GetChosenLength to the callback.
 */
#include "SFCPXComponent.h"

#include "SColorScheme.h"
#include "SControlBar.h"
#include "STempestoController.h"
#include "STimeParser.h"
#include "SUserPrefs.h"

#include <utility>

namespace {
juce::String FcpxTimeText(const STime& time)
{
    return STimeParser::GetString(time, STimeParser::kFramesDefault, false, false).GetJuceString();
}
} // namespace

SFCPXComponent::SFCPXComponent(STempestoController* tempesto, ApplyLengthFn applyLength)
    : m_tempesto(tempesto), m_applyLength(std::move(applyLength))
{
    m_background.setFill(kDarkBackgroundColor);
    m_title.setColour(juce::Label::textColourId, kBrightTextColor);
    m_title.setText("FCPX Import", juce::dontSendNotification);
    m_table.setModel(this);
    m_table.setOutlineThickness(1);
    m_table.setMultipleSelectionEnabled(true);
    juce::TableHeaderComponent& header = m_table.getHeader();
    // The flags leave out sorting, so a table row number is always the index of its marker in
    // m_markers.
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    header.addColumn("Marker Name", kColumnName, 200, 100, -1, flags);
    header.addColumn("Type", kColumnType, 30, 20, 40, flags);
    header.addColumn("Start", kColumnStart, 90, 70, 120, flags);
    header.addColumn("Duration", kColumnDuration, 90, 70, 120, flags);
    header.setStretchToFitActive(true);
    header.setPopupMenuActive(false);
    m_closeButton.setButtonText("Close");
    m_closeButton.addListener(this);
    setBounds(0, 0, 400, 400);
    addAndMakeVisible(m_background);
    addAndMakeVisible(m_title);
    addAndMakeVisible(m_table);
    addAndMakeVisible(m_closeButton);
}

SFCPXComponent::~SFCPXComponent()
{
    m_closeButton.removeListener(this);
    // The table is a member and outlives this body, so it must drop its pointer to the model,
    // which is this object.
    m_table.setModel(nullptr);
}

void SFCPXComponent::UpdateMarkers()
{
    std::vector<SMarkerInfo> markers;
    // Without a controller the list and the project name stay empty, and the panel shows an empty
    // table.
    if (m_tempesto != nullptr)
        m_tempesto->GetMarkerInfo(markers);
    SetMarkers(m_tempesto != nullptr ? m_tempesto->GetExternalProjectName() : SString(), std::move(markers));
}

void SFCPXComponent::SetMarkers(const SString& projectName, std::vector<SMarkerInfo> markers)
{
    m_title.setText("Final Cut Pro X Project: " + projectName.GetJuceString(), juce::dontSendNotification);
    m_markers = std::move(markers);
    // Old row numbers mean nothing in the new list. Clearing them calls selectedRowsChanged with
    // no row selected, which returns early and so leaves the length last applied alone.
    m_table.deselectAllRows();
    m_table.updateContent();
    // A new list with as many rows as the old one still needs its cells drawn again.
    m_table.repaint();
}

void SFCPXComponent::ClosePanel()
{
    m_markers.clear();
    m_table.deselectAllRows();
    m_table.updateContent();
    if (SControlBar* bar = SControlBar::GetInstance())
        bar->ShowVideo();
}

void SFCPXComponent::buttonClicked(juce::Button* button)
{
    if (button == &m_closeButton)
        ClosePanel();
}

// Only sub type 0 looks at the name: "in" gives I, "out" gives O, and other names give G. Sub
// types without a letter leave the cell empty.
juce::String SFCPXComponent::TypeLetter(const SMarkerInfo& marker)
{
    switch (int(marker.GetSubType())) {
    case 0:
        if (marker.GetName().Compare(SString(u"in")) == 0)
            return "I";
        if (marker.GetName().Compare(SString(u"out")) == 0)
            return "O";
        return "G";
    case 1:
        return "C";
    case 3:
        return "S";
    default:
        return {};
    }
}

juce::String SFCPXComponent::GetCellText(int row, int columnId) const
{
    if (row < 0 || row >= int(m_markers.size()))
        return {};
    const SMarkerInfo& marker = m_markers[size_t(row)];
    switch (columnId) {
    case kColumnName:
        return marker.GetName().GetJuceString();
    case kColumnType:
        return TypeLetter(marker);
    case kColumnStart:
        return FcpxTimeText(marker.GetStart());
    case kColumnDuration:
        // Dashes mark a point marker, one with no duration of its own.
        return marker.GetDuration() == STime(0.0) ? juce::String("--:--:--") : FcpxTimeText(marker.GetDuration());
    default:
        return {};
    }
}

void SFCPXComponent::paintRowBackground(juce::Graphics& g, int row, int, int, bool selected)
{
    g.fillAll(selected ? kTableSelectedColor : (row % 2 ? kBackgroundColor : kTableDarkRowColor));
}

void SFCPXComponent::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    const juce::String text = GetCellText(row, columnId);
    if (text.isEmpty())
        return;
    g.setColour(kTextColor);
    g.drawText(text, 1, 0, width - 2, height,
               columnId == kColumnName ? juce::Justification::centredLeft : juce::Justification::centred, true);
}

// Works in three stages: a span for several rows, a duration or a search for one row, and the
// user's default when either yields 0. Having no row selected returns before the default applies.
STime SFCPXComponent::GetChosenLength() const
{
    const juce::SparseSet<int> rows = m_table.getSelectedRows();
    const int n = rows.size();
    STime length(0.0);
    if (n == 0)
        return length;
    const auto at = [this](int row) -> const SMarkerInfo& { return m_markers[size_t(row)]; };
    const int count = int(m_markers.size());
    if (n >= 2) {
        // The set is kept in ascending order, so these are the topmost and lowest rows; rows
        // between them count even when not selected. With the first starting at 10 s and the last
        // at 40 s for 5 s, the length is 40 + 5 - 10 = 35 s.
        const int first = rows[0], last = rows[n - 1];
        if (first >= 0 && last < count)
            length = at(last).GetStart() + at(last).GetDuration() - at(first).GetStart();
    } else if (rows[0] >= 0 && rows[0] < count) {
        const int r = rows[0];
        const SMarkerInfo& chosen = at(r);
        length = chosen.GetDuration();
        if (length == STime(0.0)) {
            // A point marker borrows its end from a later row: an "in" mark looks for the next
            // "out", in any letter case, and other markers of a non-zero sub type look for the
            // next of the same sub type. One at 12 s followed by its match at 30 s gives 18 s. Sub
            // type 0 under another name is not searched for and gets the default.
            const bool inMark = chosen.GetName().CompareIgnoreCase(SString(u"in")) == 0;
            if (int(chosen.GetSubType()) != 0 || inMark) {
                for (int next = r + 1; next < count; ++next) {
                    const SMarkerInfo& other = at(next);
                    const bool match = inMark ? other.GetName().CompareIgnoreCase(SString(u"out")) == 0
                                              : other.GetSubType() == chosen.GetSubType();
                    if (match) {
                        length = other.GetStart() - chosen.GetStart();
                        break;
                    }
                }
            }
        }
    }
    // Also reached when the search found no match or the rows lie outside the list.
    if (length == STime(0.0))
        length = STime(SUserPrefs::Get()->GetZVDefaultLength());
    return length;
}

void SFCPXComponent::selectedRowsChanged(int)
{
    if (m_table.getNumSelectedRows() == 0)
        return;
    const STime length = GetChosenLength();
    // Calling an empty std::function would throw, so a panel made without a callback just ignores
    // the selection.
    if (m_applyLength)
        m_applyLength(length);
}

void SFCPXComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    m_background.setRectangle(juce::Rectangle<float>(0.0f, 0.0f, float(w), 30.0f));
    m_title.setBounds(10, 5, w - 20, 18);
    // The table leaves 50 pixels below it for the button: at a height of 400 it ends at 350 and
    // the button spans 365 to 390.
    m_table.setBounds(10, 30, w - 20, h - 80);
    m_closeButton.setBounds(w - 90, h - 35, 80, 25);
}

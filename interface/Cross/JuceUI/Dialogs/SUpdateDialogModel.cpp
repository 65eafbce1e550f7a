/*
 * Feeds the update table with its sample rows. Text cells are painted directly, while the first
 * column holds an image component that is reused between refreshes. The dialog is needed only to
 * show the selection.
 */
#include "SUpdateDialogModel.h"

#include "SColorScheme.h"
#include "SImage.h"
#include "SUpdateDialog.h"

#include <array>

int SUpdateDialogModel::TypeImageOf(int row)
{
    static constexpr std::array<int, 5> kTypeImages = {UI_LibraryIcon, UI_InfoIcon, UI_MusicIcon, UI_PackIcon,
                                                       UI_Icon32x32};
    // The second modulo keeps negative rows in range: -1 gives -1, then 4, the last picture.
    return kTypeImages[size_t(((row % 5) + 5) % 5)];
}

void SUpdateDialogModel::paintRowBackground(juce::Graphics& g, int, int, int, bool selected)
{
    g.fillAll(selected ? kTableSelectedColor : kTableDarkRowColor);
}

void SUpdateDialogModel::paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected)
{
    // Column 1 is covered by the image component from refreshComponentForCell.
    if (column <= 1)
        return;
    g.setColour(selected ? kBrightTextColor : kTextColor);
    g.drawText(CellText(row, column), 1, 0, width - 1, height, juce::Justification::centredLeft, true);
}

juce::Component* SUpdateDialogModel::refreshComponentForCell(int row, int column, bool, juce::Component* existing)
{
    if (column != 1)
        return existing;
    // JUCE hands over the old component, which must be either returned or deleted here.
    auto* image = dynamic_cast<juce::ImageComponent*>(existing);
    if (image == nullptr) {
        delete existing;
        image = new juce::ImageComponent();
        // Lets clicks on the picture through to the row, so that they select it.
        image->setInterceptsMouseClicks(false, false);
    }
    image->setImage(SImage::GetImage(UI_ImageEnum(TypeImageOf(row))));
    return image;
}

void SUpdateDialogModel::selectedRowsChanged(int lastRowSelected)
{
    if (m_pDialog != nullptr)
        m_pDialog->SetDetailText("Detail text for row " + juce::String(lastRowSelected));
}

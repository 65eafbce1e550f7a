/*
 * Paints the heading above the track headers: the background, a line along the bottom and right
 * edges, and four column images at fixed places from one table. The constructor loads the images
 * in table order, and DrawBack places them by the same index, so images and rectangles stay
 * matched.
 */
#include "SInfoLabelItem.h"

#include "SDraw.h"
#include "STimelineColors.h"

namespace {
struct SInfoLabelColumn {
    const char* image;
    int32_t left, right, top, bottom;
};
// The columns line up with the buttons of the track headers below.
constexpr SInfoLabelColumn kInfoLabelColumns[SInfoLabelItem::kNumColumns] = {
    {"Layers", 30, 50, 7, 20},
    {"Solo", 74, 92, 7, 20},
    {"Mute", 97, 115, 7, 20},
    {"Lock", 120, 138, 7, 20},
};
} // namespace

SInfoLabelItem::SInfoLabelItem()
{
    for (int32_t i = 0; i < kNumColumns; ++i)
        m_Images[i].SetImage(kInfoLabelColumns[i].image);
    SetHeight(kHeight);
    SetTopIndent(1);
    SetBottomIndent(1);
    SetBackground(STimelineColors::Get()->GetColor(0));
    SetTag(kKind);
}

SInfoLabelItem::~SInfoLabelItem() = default;

// The column must be 0 to kNumColumns - 1, as the index is not checked. Column 1 gives columns 74
// to 92, rows 7 to 20.
SRect SInfoLabelItem::GetImageRect(int32_t column)
{
    const SInfoLabelColumn& c = kInfoLabelColumns[column];
    return SRect(c.left, c.top, c.right, c.bottom);
}

void SInfoLabelItem::DrawBack(SDraw& d, const SRect& clip) const
{
    STimelineItem::DrawBack(d, clip);
    const SRect r = GetItemRect();
    const SColor& line = STimelineColors::Get()->GetColor(18);
    d.Line(r.Left(), GetTop() + GetHeight() - 2, r.Right(), GetTop() + GetHeight() - 2, line);
    d.Line(r.Right() - 1, GetTop(), r.Right() - 1, GetTop() + GetHeight() - 1, line);
    for (int32_t i = 0; i < kNumColumns; ++i) {
        const SRect box = GetImageRect(i);
        // Images outside the redrawn area are skipped.
        if (box.Intersect(clip))
            m_Images[i].Draw(d, box);
    }
}

/*
 * Fixes the lane's value scale and margins on construction and forwards drags with wrapped flags.
 */
#include "SAudioItem.h"

SAudioItem::SAudioItem()
{
    SetTag(kTag);
    SetValueScale(-0.8f, 0.8f);
    SetTopIndent(2);
    SetBottomIndent(2);
    SetTopDataOffset(16);
}

bool SAudioItem::OnDragOver(const SPoint& point, uint32_t dragFlags)
{
    return AcceptDragOver(point, SBitFlags(dragFlags));
}

/*
 * Passes a click on to the item, if there is one.
 */
#include "SStandardButtonBase.h"

#include "STimelineItem.h"

void SStandardButtonBase::ButtonClicked() const
{
    if (m_pItem != nullptr)
        m_pItem->NotifyChange(m_eType);
}

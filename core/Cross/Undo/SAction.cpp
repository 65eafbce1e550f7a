/*
 * Records a step's target, type and notify flag; nothing is performed.
 */
#include "SAction.h"

SAction::SAction(void* target, uint32_t actionType, bool autoNotify)
    : m_pTarget(target), m_bAutoNotify(autoNotify), m_ActionType(actionType)
{
}

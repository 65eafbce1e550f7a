/*
 * Repair takes its 1 from GetStatus, whose answer is fixed.
 */
#include "WRepairDX.h"

WRepairDX::eStatus WRepairDX::GetStatus()
{
    return kNothingToRepair;
}

int WRepairDX::Repair()
{
    return GetStatus() == kNothingToRepair ? 1 : 0;
}

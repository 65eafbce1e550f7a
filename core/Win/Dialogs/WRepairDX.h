// WRepairDX: checks whether the system's legacy video control is served by the
// component it expects and registers that component again when it is not.
//
// This system plays video through its own sound engine's video player; the
// legacy control and its registration do not exist on this platform, so there
// is never anything to repair: GetStatus answers "nothing to repair" and Repair
// succeeds without doing anything. It shows nothing to the user.
#pragma once

class WRepairDX {
public:
    enum eStatus : int { kNothingToRepair = 0, kRepairPossible = 1, kRepairImpossible = 2, kSystemTooOld = 3 };

    WRepairDX() = default;

    eStatus GetStatus();
    // Nonzero on success.
    int Repair();
};

// SCueIcon: the eight pictures that stand for a cue in the lists of cues, a
// single-layer and a multi-layer variant of four states (in the shopping
// cart, owned and ready, owned but offline, not owned), looked up by the
// cue's icon kind (1 to 8: odd kinds multi-layer; 1-2 cart, 3-4 ready, 5-6
// not ready, 7-8 not owned).
//
// One instance per process, made and loaded on the first Get and deleted by
// Destroy at shutdown; the pictures it hands out are its own and stay valid
// until then. A picture whose file is missing or unreadable is null (the
// image table reports the file). User-interface thread only, no locks.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class SCueIcon {
public:
    static SCueIcon* Get();
    static void Destroy();

    // The picture of the kind; kinds outside 1 to 7 give the single-layer
    // not-owned picture. Null when that picture did not load.
    juce::Drawable* GetIcon(int kind) const;

private:
    SCueIcon();
    ~SCueIcon();
    friend struct std::default_delete<SCueIcon>;

    // Single-layer ready, not ready, cart, not owned; multi-layer ready, not
    // ready, cart, not owned.
    std::array<std::unique_ptr<juce::Drawable>, 8> m_Icons;

    static std::unique_ptr<SCueIcon> s_pInstance;
};

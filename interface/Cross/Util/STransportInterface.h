// STransportInterface: the transport controls of one player panel, as the
// main window's transport bar drives them. A panel announces that it took the
// focus with PlayerFocused (a queued global broadcast whose listeners receive
// OnPlayerFocused with this interface), and withdraws a still-queued
// announcement with DeleteFocusedMessage before it dies.
//
// The id is fixed at construction. Volumes are on the display scale.
// Interface thread only.
#pragma once

#include "STime.h"

class SJuceSoundEngine;

class STransportInterface {
public:
    enum ePlayerPanelID : unsigned int {
        ePlayerPanelStore = 0,
        ePlayerPanelBin = 1,
        ePlayerPanelVideo = 2,
        ePlayerPanelTimeline = 4
    };

    explicit STransportInterface(ePlayerPanelID id) : m_ID(id) {}
    virtual ~STransportInterface();

    ePlayerPanelID GetPlayerID() const { return m_ID; }
    // Ids 0 to 4 are valid.
    static bool IsValid(ePlayerPanelID id) { return static_cast<unsigned int>(id) <= 4u; }

    void PlayerFocused();
    void DeleteFocusedMessage();

    virtual void Play(bool fromStart) = 0;
    // Stops when playing, else as Play.
    virtual void TogglePlay(bool fromStart) = 0;
    virtual void Stop() = 0;
    virtual void GoToPrevious() = 0;
    virtual void GoToNext() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual void GetTransportState(bool& isPlaying, bool& canPlay, STime& time) = 0;
    virtual float GetVolume() = 0;
    // The engine that plays for this panel, or null.
    virtual SJuceSoundEngine* GetSoundEngine() = 0;

private:
    const ePlayerPanelID m_ID;
};

// SElementMixLegacy: the mood marker of older projects, a point where the
// layer mix of the music changed: a number of the cue's stored mixes, or a
// custom set of layer levels, reached over a transition. Kept so that such
// projects still open; reading a version-100 sequence track turns mood
// markers into points of its elements' mix tracks.
//
// Unlike the first writers of this kind, it writes its own values ("length",
// "duration", "flags", "MixIndex", "CustomMix", "TransDuration" and the
// "Mix" child) as well as the base part, so that a project holding one keeps
// its mix over a save.
//
// Threads: the interface thread, with the rest of the project model.
#pragma once

#include "SElementBase.h"
#include "SLayerMix.h"

class SElementMixLegacy : public SElementBase {
public:
    // Named "Full Mix", every custom level 1.0, a transition of 2 s.
    SElementMixLegacy();

    SElementPtr MakeCopy() override;
    eElementType GetType() const override { return kMoodMarkerElement; }
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version) override;

    int32_t GetPreset() const { return m_MixIndex; }
    void SetPreset(int32_t mixIndex) { m_MixIndex = mixIndex; }
    const SLayerMix& GetLayerMix() const { return m_CustomMix; }
    void SetLayerMix(const SLayerMix& mix) { m_CustomMix = mix; }
    bool IsCustomMix() const { return m_bIsCustomMix; }
    void SetCustomMix(bool custom) { m_bIsCustomMix = custom; }
    const STime& GetTransitionDuration() const { return m_TransitionDuration; }
    // Refuses a time that a project file may not hold (negative, not finite).
    bool SetTransitionDuration(const STime& duration);

private:
    int32_t m_MixIndex = 0;
    SLayerMix m_CustomMix;
    bool m_bIsCustomMix = false;
    STime m_TransitionDuration{2.0};
};

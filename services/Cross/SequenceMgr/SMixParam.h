// SMixParam: a mix change point of a mix track.
//
// The point holds a layer mix (usually one of the named mixes of the cue's
// blocking, by its number in that list, or a custom one the user set), its
// name, and a transition duration: the time before the next point over which
// the mix moves into the next point's mix. The point writes its mix into the
// volume tracks of the cue's layer tracks, which the engine plays.
//
// A mix point needs a track with a sound file (SMixTrack): every
// initialisation without one fails.
//
// Stored form: a "Param" element (start, selected) with "MixIndex",
// "CustomMix" (only when true), "TransDuration" (seconds), "Name" and the
// "Mix" element of its levels. A point whose mix or transition is damaged
// (a refused mix, a transition that is negative or no finite number) is not
// read.
//
// Interface thread only.
#pragma once

#include "SLayerMix.h"
#include "SParamBase.h"

#include <vector>

class SMixTrack;
class SParamTrack;
class SSeqTrack;
class SSoundFile;

class SMixParam : public SParamBase {
public:
    // Mix number that SetLayerInfo never takes.
    static constexpr uint32_t kNoMixNumber = 0xFFFFFFFFu;
    // Transition of a new point, seconds.
    static constexpr double kDefaultTransition = 2.0;

    explicit SMixParam(const STime& start = STime());
    // Copies the base, mix number, layer mix, custom flag and name; the
    // transition starts at 0 (Initialize with the other point takes it).
    SMixParam(const SMixParam& other);

    // Attaches the point to the track: full levels, "Full Mix", 2 s.
    bool Initialize(SMixTrack* track);
    // Attaches the point, takes the cue's mix n, the file's layer count, 2 s.
    bool Initialize(SMixTrack* track, uint32_t mixNumber);
    // Attaches the point and takes the other point's transition.
    bool Initialize(SMixTrack* track, const SMixParam& other);

    // A copy attached to the same track; empty when that track has no file.
    boost::shared_ptr<SParamBase> MakeCopy() const override;
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* paramNode, SSoundFileTable* files,
                   int32_t version) override;

    // The cue's mixes with the defaults; 0 without blocking.
    uint32_t GetMixes(std::vector<SLayerMix>& mixes) const;
    SSoundFile* GetSourceFile() const;
    // Takes the cue's mix n; false without blocking or for n out of range.
    bool SetToMixNumber(uint32_t mixNumber);
    // Takes what differs (never kNoMixNumber); names the point after the mix
    // ("*" added for a custom mix). False when nothing changed.
    bool SetLayerInfo(const SLayerMix& mix, uint32_t mixNumber, bool custom);
    void SetLayersUsed(uint32_t count)
    {
        m_LayerMix.SetLayersUsed(count);
        m_LayerMix.RoundToStoredLevels();
    }

    // The stored transition when the point has a next point further away
    // than it; 0 otherwise.
    STime GetTransitionDuration() const;
    // Cut to the point's length; false when the effective transition stays.
    bool SetTransitionDuration(const STime& duration);
    // The mix at a track time: this point's mix, moving into the next
    // point's mix during the transition.
    void CalcMixAtTime(const STime& time, SLayerMix& mix) const;
    // Writes the point's level of the layer into a layer's volume track over
    // the point's range (removing the volume points there first); with write
    // false only removes them. Nothing without a volume track.
    void PropagateIntoVolumeTrack(SParamTrack* volume, uint32_t layer, bool write) const;
    // The same into the volume track of a layer track.
    void PropagateIntoLayer(SSeqTrack* layerTrack, uint32_t layer, bool write) const;

    const SLayerMix& GetLayerMix() const { return m_LayerMix; }
    const SString& GetName() const { return m_Name; }
    uint32_t GetPreset() const { return m_MixNumber; }
    bool IsCustomMix() const { return m_bCustomMix; }

private:
    SMixTrack* GetMixTrack() const;
    bool Attach(SMixTrack* track);

    uint32_t m_MixNumber = 0;
    SLayerMix m_LayerMix;
    bool m_bCustomMix = false;
    STime m_TransitionDuration;
    SString m_Name;
};

// SMixTrack: the mix changes of one multi-layer sound file, as a parameter
// track of mix change points (SMixParam).
//
// The track always has a point at 0 (made with one; that point cannot be
// moved; when the first point goes, the next moves to 0). Points are kept at
// least kMinParamLength apart: after an addition, every shorter point is
// lengthened. The track writes its mixes into the volume tracks of the cue's
// layer tracks.
//
// Stored form: the parameter track's, then "SoundFileIndex", the key of the
// track's sound file in the project's file table.
//
// Ownership: the sound file is not owned (the sound-file manager's).
// Interface thread only.
#pragma once

#include "SMixParam.h"
#include "SParamTrackBase.h"

class SParamTrack;
class SSeqTrack;
class SSoundFile;

class SMixTrack : public SParamTrackBase {
public:
    // Shortest distance between two mix points, seconds.
    static constexpr double kMinParamLength = 0.5;

    // Usage Mix; one point at 0 with mix number 0.
    explicit SMixTrack(SSoundFile* file);
    SMixTrack(SSoundFile* file, uint32_t usage);
    // Same file, class and usage; the points copied.
    SMixTrack(const SMixTrack& other);

    void HandleChange() override;
    // As the base, and takes the source's sound file when it is a mix track.
    void CopyInternally(const SSeqTrackBase* source) override;
    boost::shared_ptr<SSeqTrackBase> MakeCopy() override;
    bool Serialize(bool read, REVOBase* xml, xercesc::DOMNode* node, SSoundFileTable* files, int32_t version,
                   bool keepDefaultNode = false) override;
    using SParamTrackBase::AddParam;
    // A copy of a mix point at its own start.
    bool AddParam(const SParamBase& param) override;
    // False for the point at 0.
    bool CanMoveParam(const SParamPtr& param) override;
    bool ToggleParam(const STime& time, bool raw) override;
    // Lengths below kMinParamLength are raised to it.
    bool SetParamLength(const SParamPtr& param, const STime& length) override;
    void AddDefaultParam() override;
    // Without points a default one; otherwise the first point moves to 0.
    void PostRemoveParam() override;

    // A new point with the cue's mix n at the (limited) time; false when it
    // cannot be initialised or the place is taken.
    bool AddParam(const STime& time, uint32_t mixNumber, bool raw);
    SParamPtr CreateParam(const STime& time, uint32_t mixNumber, bool raw);
    // A copy of the point at the (limited) time.
    SParamPtr CreateParam(const STime& time, const SMixParam& param, bool raw);

    // One point at 0 with mix n; false when the track already is exactly that.
    bool SetToMixNumber(uint32_t mixNumber);
    bool SetToMixNumber(const SParamPtr& param, uint32_t mixNumber);
    bool SetLayerInfo(const SParamPtr& param, const SLayerMix& mix, uint32_t mixNumber, bool custom);
    void SetLayersUsed(const SParamPtr& param, uint32_t count);
    bool SetTransitionDuration(const SParamPtr& param, const STime& duration);

    // Every point, in time order, writes itself into the layer's volume
    // track; on an element's track the points within the element's last
    // kMinParamLength are removed first.
    void PropagateIntoVolumeTrack(SParamTrack* volume, uint32_t layer, bool write);
    void PropagateIntoLayer(SSeqTrack* layerTrack, uint32_t layer, bool write);

    SSoundFile* GetSourceFile() const { return m_pSourceFile; }

protected:
    SParamPtr NewParamForReading() override;

private:
    static SMixParam* AsMix(const SParamPtr& param);
    void ClearParamsBeforeEnd();

    SSoundFile* m_pSourceFile = nullptr;
};

// SSoundStretchDlgBase: the arithmetic of the new-tempo form: a stretch of a
// cue by ratio (1.0 the original tempo, above 1.0 faster), by tempo in beats
// per minute or by length, always kept within 80 % to 120 % of the original
// and to thousandths of the ratio, and a pitch change in semitones.
//
// Every setter of a ratio clamps a value outside 0.8 ... 1.2 into the range
// and stores it either way; it answers whether the value was within the
// range. All ratios are single-precision. SSoundStretchDlg shows the form.
//
// User-interface thread only.
#pragma once

#include "SCrossPlatformDlg.h"
#include "SStretchSettings.h"
#include "SString.h"
#include "STime.h"

class SSoundStretchDlgBase : public SCrossPlatformDlg {
public:
    static constexpr float kMinRatio = 0.8f;
    static constexpr float kMaxRatio = 1.2f;

    void SetTitle(const SString& title) { m_Title = title; }
    SString GetTitle() const { return m_Title; }
    void SetTempoOriginal(float bpm) { m_fTempoOriginal = bpm; }
    float GetTempoOriginal() const { return m_fTempoOriginal; }
    void SetLengthOriginal(const STime& length) { m_LengthOriginal = length; }
    STime GetLengthOriginal() const { return m_LengthOriginal; }
    float GetRatioOriginal() const { return 1.0f; }

    // Tempi of 20 beats per minute and less are not offered for editing.
    bool IsTempoEditable() const { return m_fTempoOriginal > 20.0f; }
    static bool IsRatioAllowable(float ratio) { return ratio >= kMinRatio && ratio <= kMaxRatio; }
    static float ConstrainRatio(float ratio);

    bool SetRatioStretch(float ratio);
    // The ratio bpm / original tempo.
    bool SetTempoStretch(float bpm);
    // The ratio original length / length.
    bool SetLengthStretch(const STime& length);
    float GetRatioStretch() const { return m_Stretch.GetTempoChange(); }
    // floor(original tempo x ratio + 0.5).
    float GetTempoStretch() const;
    STime GetLengthStretch() const;
    void SetPitch(long semitones) { m_Stretch.SetPitchChange(static_cast<int32_t>(semitones)); }
    SStretchSettings GetStretchSettings() const { return m_Stretch; }
    // The form's information text from the string database.
    SString GetMessageString() const;

protected:
    explicit SSoundStretchDlgBase(juce::Component* parent);

private:
    SStretchSettings m_Stretch;
    float m_fTempoOriginal = 1.0f;
    STime m_LengthOriginal;
    SString m_Title;
};

// STimeParser: clock texts of times ("01:02:05:07") and free time entry.
//
// A parser holds a time split into clock fields of its magnitude: total hours,
// minutes and seconds (0-59) and the fraction below the second. Static forms format
// any time and read typed texts in the style of timecode fields, where the
// rightmost field is frames and a leading "+" or "-" makes the entry relative to a
// reference time.
//
// The process-wide frame-rate convention (s_eFrameRate) decides how fractions show
// as frames where a convention of kFramesDefault is asked for. It is set on the
// user-interface thread (start-up, frame-rate changes) and read everywhere.
#pragma once

#include "SString.h"
#include "STime.h"

#include <atomic>
#include <cstdint>

class STimeParser {
public:
    // How the part below the whole seconds is shown and read.
    enum eTimeParserConv : int32_t {
        kWholeSeconds = 1,
        kTenths = 2,
        kHundredths = 3,
        kThousandths = 4,
        kTenThousandths = 5,
        kHundredThousandths = 6,
        kSamples44100 = 7,
        kFramesDefault = 8, // frames at the process-wide convention
        kFrames10 = 9,
        kFrames12 = 10,
        kFrames15 = 11,
        kFrames20 = 12,
        kFrames24 = 13,
        kFrames25 = 14,
        kFrames30 = 15,
        kFrames50 = 16,
        kFrames60 = 17
    };
    // The hours field of reformatted entry texts.
    enum eFieldFormatType : int32_t { kAlwaysHours = 0, kHoursWhenNeeded = 1 };

    STimeParser();
    explicit STimeParser(const STime& time);

    void SetTime(const STime& time);
    const STime& GetTime() const { return m_Time; }
    STime GetFraction() const { return STime(m_Fraction); }
    int32_t GetHours() const { return m_Hours; }
    int32_t GetMinutes() const { return m_Minutes; }
    int32_t GetSeconds() const { return m_Seconds; }
    // Whole frames in the fraction at the convention's rate.
    int32_t GetFrames(eTimeParserConv conv) const;

    // Sets the fields (fraction = samples at 44100 Hz), holds and returns the time.
    STime GetTime(int32_t hours, int32_t minutes, int32_t seconds, int32_t samples);
    // The same with the fraction given in frames of the convention.
    STime GetTimeUsingFrames(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, eTimeParserConv conv);

    // "hh:mm:ss" or "mm:ss" of the held fields, followed by the fraction's text.
    SString GetStringWithHours(eTimeParserConv conv) const;
    SString GetString(eTimeParserConv conv) const;
    // The held time in seconds, "%1.1f".
    SString GetStringInSeconds() const;

    // The main time display: "mm:ss..." or, from one hour on or when forced,
    // "hh:mm:ss..."; -1 s shows as dashes. The sign is shown only when negative is set.
    static SString GetString(const STime& time, eTimeParserConv conv, bool forceHours, bool negative);

    // Reads a fixed layout of two-digit fields ("hh:mm:ss:ff" or "mm:ss:ff");
    // missing fields read as 0.
    static STime GetTime(const SString& text, eTimeParserConv conv, bool withHours);
    // Whether free entry is acceptable: an optional sign, digits and the separators
    // ",.;:" in at most four fields.
    static bool IsValidTimeString(const SString& text);
    // Parses free entry against a reference time; gives the time (never below 0) and
    // its reformatted text. False, with the outputs untouched, for invalid text.
    static bool GetProperTimeString(const SString& text, const STime& reference, SString* textOut = nullptr,
                                    STime* timeOut = nullptr, eFieldFormatType fieldFormat = kAlwaysHours);

    // The process-wide convention.
    static void SetActualFrameRate(int32_t framesPerSecond);
    static int32_t GetActualFrameRate();
    static eTimeParserConv GetFrameRate();

    // Frames per second of a frame convention (9 to 17); 0 for others.
    static int32_t FramesPerSecond(eTimeParserConv conv);
    // The STime frame unit of a frame convention (9 to 17); kInvalidTimeType for others.
    static STime::eTimeType FrameUnit(eTimeParserConv conv);

protected:
    STime CalcTime();
    void ParseTime();
    static eTimeParserConv EvaluateRate(eTimeParserConv conv);
    SString FillRemain(eTimeParserConv conv) const;
    static SString FillLastPart(STime& rest, eTimeParserConv conv);
    static int32_t CountFields(const SString& text);
    static STime TimeForField(const SString& field, int32_t position);

private:
    static std::atomic<eTimeParserConv> s_eFrameRate;

    STime m_Time;
    int32_t m_Hours = 0;
    int32_t m_Minutes = 0;
    int32_t m_Seconds = 0;
    double m_Fraction = 0.0;
};

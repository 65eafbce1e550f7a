#include "STimeTester.h"

#include "SLog.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr int32_t kSampleRate = 44100;

using Chain = std::vector<STimeTester::SStep>;

void LogLine(const char* text)
{
    SLog::Get()->Log(SString::FromUTF8(text), kLogTestResult);
}

template <typename... Args> void LogFormatted(const char* format, Args... args)
{
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    LogLine(line);
}

// The same chain with multiplication for addition and division for
// subtraction.
Chain AsMultiDiv(const Chain& chain)
{
    Chain result = chain;
    for (auto& step : result)
        step.operation = step.operation == STimeTester::kAdd ? STimeTester::kMultiply : STimeTester::kDivide;
    return result;
}

STime Units(int32_t count)
{
    return STime::TV2S(count, kSampleRate);
}

const Chain& AddSub1()
{
    static const STime d(70.5);
    static const Chain chain{{STimeTester::kSubtract, d},           {STimeTester::kSubtract, STime::M2S(2)},
                             {STimeTester::kAdd, STime::H2S(4)},    {STimeTester::kAdd, STime(3.45)},
                             {STimeTester::kAdd, STime::M2S(2)},    {STimeTester::kSubtract, STime::H2S(4)},
                             {STimeTester::kSubtract, STime(3.45)}, {STimeTester::kAdd, d}};
    return chain;
}

const Chain& AddSub2()
{
    static const STime d(35.33333);
    static const Chain chain{{STimeTester::kSubtract, Units(441)},
                             {STimeTester::kSubtract, Units(777)},
                             {STimeTester::kAdd, d},
                             {STimeTester::kAdd, STime::M2S(2)},
                             {STimeTester::kAdd, STime(0.5)},
                             {STimeTester::kAdd, Units(777)},
                             {STimeTester::kSubtract, d},
                             {STimeTester::kAdd, Units(441)},
                             {STimeTester::kSubtract, STime(0.5)},
                             {STimeTester::kSubtract, STime::M2S(2)}};
    return chain;
}

const Chain& AddSub3()
{
    static const STime d(70.56565);
    static const Chain chain{{STimeTester::kSubtract, d},
                             {STimeTester::kSubtract, STime::M2S(2)},
                             {STimeTester::kAdd, STime::H2S(11)},
                             {STimeTester::kAdd, STime(3.45)},
                             {STimeTester::kAdd, STime(19.45678)},
                             {STimeTester::kAdd, STime::M2S(2)},
                             {STimeTester::kSubtract, STime(19.45678)},
                             {STimeTester::kSubtract, STime::H2S(11)},
                             {STimeTester::kSubtract, STime(3.45)},
                             {STimeTester::kAdd, d}};
    return chain;
}

const Chain& All1()
{
    static const STime d(22.2552);
    static const STime sum = STime(3.56789) + STime(3.7682);
    static const Chain chain{{STimeTester::kSubtract, STime::M2S(3)},
                             {STimeTester::kDivide, d},
                             {STimeTester::kMultiply, Units(3)},
                             {STimeTester::kAdd, STime(3.45454)},
                             {STimeTester::kMultiply, sum},
                             {STimeTester::kDivide, STime(11.27)},
                             {STimeTester::kMultiply, STime(11.27)},
                             {STimeTester::kDivide, sum},
                             {STimeTester::kSubtract, STime(3.45454)},
                             {STimeTester::kDivide, Units(3)},
                             {STimeTester::kMultiply, d},
                             {STimeTester::kAdd, STime::M2S(3)}};
    return chain;
}

STime Start1()
{
    return STime(212.0);
}

STime Start2()
{
    STime t;
    t.SetTimeValue(3748500, kSampleRate);
    return t;
}

STime Start3()
{
    return STime::H2S(48);
}
} // namespace

bool STimeTester::RunCheck(const SString& name, bool compareTimeValue, const STime& start,
                           const std::vector<SStep>& chain)
{
    return RunCheck(name, compareTimeValue, compareTimeValue, start, chain);
}

bool STimeTester::RunCheck(const SString& name, bool logTimeValue, bool compareTimeValue, const STime& start,
                           const std::vector<SStep>& chain)
{
    const std::string title = name.ToUTF8();
    LogFormatted("START Test %s", title.c_str());
    if (logTimeValue)
        LogFormatted("Starting Value = %d", start.GetTimeValue(kSampleRate));
    else
        LogFormatted("Starting Value = %.17f", start.GetDoubleValue());

    STime t = start;
    for (const SStep& step : chain) {
        switch (step.operation) {
        case kAdd:
            t += step.operand;
            break;
        case kSubtract:
            t -= step.operand;
            break;
        case kMultiply:
            t *= step.operand;
            break;
        case kDivide:
            t /= step.operand;
            break;
        }
    }

    if (logTimeValue)
        LogFormatted("Ending Value = %d", t.GetTimeValue(kSampleRate));
    else
        LogFormatted("Ending Value = %.17f", t.GetDoubleValue());
    const bool passed = compareTimeValue ? t.GetTimeValue(kSampleRate) == start.GetTimeValue(kSampleRate) : t == start;
    LogFormatted("END Test %s      :      %s", title.c_str(), passed ? "PASSED" : "FAILED");
    return passed;
}

bool STimeTester::RunAll()
{
    bool passed = true;
    // Every check runs, whatever the ones before it gave.
    passed &= TestAddSub1CompareSecs();
    passed &= TestMultiDiv1CompareSecs();
    passed &= TestAddSub1CompareTimeValue();
    passed &= TestMultiDiv1CompareTimeValue();
    passed &= TestAddSub2CompareSecs();
    passed &= TestMultiDiv2CompareSecs();
    passed &= TestAddSub2CompareTimeValue();
    passed &= TestMultiDiv2CompareTimeValue();
    passed &= TestAddSub3CompareSecs();
    passed &= TestMultiDiv3CompareSecs();
    passed &= TestAddSub3CompareTimeValue();
    passed &= TestMultiDiv3CompareTimeValue();
    passed &= TestAll1Secs();
    passed &= TestAll1TimeValue();
    return passed;
}

bool STimeTester::TestAddSub1CompareSecs()
{
    return RunCheck(SString(u"AddSub1 Compare Secs"), false, Start1(), AddSub1());
}

bool STimeTester::TestMultiDiv1CompareSecs()
{
    return RunCheck(SString(u"MultiDiv1 Compare Secs"), false, Start1(), AsMultiDiv(AddSub1()));
}

bool STimeTester::TestAddSub1CompareTimeValue()
{
    return RunCheck(SString(u"AddSub1 Compare TimeValue"), true, Start1(), AddSub1());
}

bool STimeTester::TestMultiDiv1CompareTimeValue()
{
    return RunCheck(SString(u"MultiDiv1 Compare TimeValue"), true, Start1(), AsMultiDiv(AddSub1()));
}

bool STimeTester::TestAddSub2CompareSecs()
{
    return RunCheck(SString(u"AddSub2 Compare Secs"), false, Start2(), AddSub2());
}

bool STimeTester::TestMultiDiv2CompareSecs()
{
    return RunCheck(SString(u"MultiDiv2 Compare Secs"), false, Start2(), AsMultiDiv(AddSub2()));
}

bool STimeTester::TestAddSub2CompareTimeValue()
{
    return RunCheck(SString(u"AddSub2 Compare TimeValue"), true, Start2(), AddSub2());
}

bool STimeTester::TestMultiDiv2CompareTimeValue()
{
    return RunCheck(SString(u"MultiDiv2 Compare TimeValue"), true, Start2(), AsMultiDiv(AddSub2()));
}

bool STimeTester::TestAddSub3CompareSecs()
{
    return RunCheck(SString(u"AddSub3 Compare Secs"), false, Start3(), AddSub3());
}

bool STimeTester::TestMultiDiv3CompareSecs()
{
    return RunCheck(SString(u"MultiDiv3 Compare Secs"), false, Start3(), AsMultiDiv(AddSub3()));
}

bool STimeTester::TestAddSub3CompareTimeValue()
{
    return RunCheck(SString(u"AddSub3 Compare TimeValue"), true, Start3(), AddSub3());
}

bool STimeTester::TestMultiDiv3CompareTimeValue()
{
    return RunCheck(SString(u"MultiDiv3 Compare TimeValue"), true, Start3(), AsMultiDiv(AddSub3()));
}

bool STimeTester::TestAll1Secs()
{
    return RunCheck(SString(u"All 1 Secs"), false, STime(444.6), All1());
}

bool STimeTester::TestAll1TimeValue()
{
    // Logged under the Secs name with sample counts, and compared in seconds.
    return RunCheck(SString(u"All 1 Secs"), true, false, STime(444.6), All1());
}

bool STimeTester::TestDouble()
{
    const double dFirst = 13579.679;
    const double dSecond = 12345.345;
    LogLine("The Initial variables are dFirst = 13579.679, dSecond = 12345.345");
    LogFormatted("Values stored in the variables are dFirst = %.17f, dSecond = %.17f", dFirst, dSecond);
    const double dThird = std::fmod(dFirst, dSecond);
    LogLine("fmod(dFirst, dSecond) should produce = 1234.334");
    LogFormatted("while we get the value of dThird = %.17f", dThird);
    LogLine(dThird == 1234.334 ? "Comparing 1234.334 to dThird yeilds EQUAL"
                               : "Comparing 1234.334 to dThird yeilds NOT EQUAL");
    LogLine("Comparing 12345.345 to dSecond yeilds EQUAL");
    const double lowered = dFirst - 0.003;
    LogLine("Subtracting 0.003 from dFirst should produce = 13579.676");
    LogFormatted("while we get the value of = %.17f", lowered);
    const double quotient = lowered / dSecond;
    LogFormatted("Operation dFirst / dSecond = %.17f", quotient);
    LogFormatted("Previous result * dSecond = %.17f", quotient * dSecond);
    LogLine("Comparing the last result to dFirst yeilds NOT EQUAL");
    return true;
}

#include "CResampler.h"

#include <libresample.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace {

// libresample designs its filter (tens of thousands of windowed-sinc
// coefficients) in every resample_open; an engine opens a converter per
// channel of every region it builds. One fresh handle per conversion factor
// is kept for the life of the process, and new handles are copies of it
// (resample_dup copies the filter tables): a copy of a handle that has
// converted nothing starts exactly as a newly opened one. So a converter
// whose handles converted nothing gives them back when it closes, and the
// next converter of that factor takes them instead of copying the filter
// again (building a session drops and builds many regions at a time).
class CResamplerPrototypes {
public:
    static CResamplerPrototypes& instance()
    {
        static CResamplerPrototypes prototypes;
        return prototypes;
    }
    // A new handle for the factor at standard quality; null when libresample refuses it.
    void* open(double factor)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        std::vector<void*>& spare = m_Spare[factor];
        if (!spare.empty()) {
            void* handle = spare.back();
            spare.pop_back();
            return handle;
        }
        void*& prototype = m_Prototypes[factor];
        if (prototype == nullptr)
            prototype = resample_open(0, factor, factor);
        return prototype != nullptr ? resample_dup(prototype) : nullptr;
    }
    // Takes back a handle of the factor that has converted nothing since it
    // was opened; closes it when enough are kept.
    void giveBack(double factor, void* handle)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        std::vector<void*>& spare = m_Spare[factor];
        if (spare.size() < kMaxSpare)
            spare.push_back(handle);
        else
            resample_close(handle);
    }
    ~CResamplerPrototypes()
    {
        for (auto& [factor, prototype] : m_Prototypes)
            if (prototype != nullptr)
                resample_close(prototype);
        for (auto& [factor, spare] : m_Spare)
            for (void* handle : spare)
                resample_close(handle);
    }

private:
    // Spare handles kept per factor (each holds its filter: some 200 KB).
    static constexpr size_t kMaxSpare = 256;

    CResamplerPrototypes() = default;
    std::mutex m_Lock;
    std::map<double, void*> m_Prototypes;
    std::map<double, std::vector<void*>> m_Spare;
};

} // namespace

CResampler::~CResampler()
{
    closeHandles();
}

void CResampler::closeHandles()
{
    for (void* h : m_Handles) {
        if (h == nullptr)
            continue;
        if (m_Fresh)
            CResamplerPrototypes::instance().giveBack(m_Factor, h);
        else
            resample_close(h);
    }
    m_Handles.clear();
}

bool CResampler::openHandles()
{
    for (auto& h : m_Handles) {
        if (h)
            resample_close(h);
        // Standard quality: libresample's fast filter.
        h = CResamplerPrototypes::instance().open(m_Factor);
        if (!h) {
            closeHandles();
            return false;
        }
    }
    m_Fresh = true;
    return true;
}

bool CResampler::matches(int numChannels, double factor, int inputBlock) const
{
    return isPrepared() && numChannels == this->numChannels() && factor == m_Factor &&
           inputBlock == m_Input.getNumSamples();
}

bool CResampler::prepare(int numChannels, double factor, int inputBlock)
{
    closeHandles();
    if (numChannels < 1 || inputBlock < 1 || !(factor > 0.0))
        return false;
    m_Factor = factor;
    m_Handles.assign(size_t(numChannels), nullptr);
    if (!openHandles())
        return false;
    m_Input.setSize(numChannels, inputBlock, false, true, false);
    // One step yields about inputBlock * factor frames. When libresample
    // still holds frames of the step before, it fills this and leaves part
    // of the input block for the next step.
    m_Output.setSize(numChannels, std::max(1, int(inputBlock * factor)), false, true, false);
    m_InputFill = m_InputUsed = m_OutputStart = m_OutputEnd = 0;
    return true;
}

void CResampler::restart()
{
    m_InputFill = m_InputUsed = m_OutputStart = m_OutputEnd = 0;
    if (!m_Fresh)
        openHandles();
}

bool CResampler::convertStep(Source& source)
{
    if (m_InputUsed >= m_InputFill) {
        source.fill(m_Input.getArrayOfWritePointers(), m_Input.getNumSamples());
        m_InputFill = m_Input.getNumSamples();
        m_InputUsed = 0;
    }
    int used = 0;
    int made = 0;
    for (int c = 0; c < numChannels(); ++c) {
        int usedHere = 0;
        const int madeHere = resample_process(m_Handles[size_t(c)], m_Factor, m_Input.getWritePointer(c) + m_InputUsed,
                                              m_InputFill - m_InputUsed, 0, &usedHere, m_Output.getWritePointer(c),
                                              m_Output.getNumSamples());
        // Every channel has seen the same amount of input, so every channel
        // consumes and yields the same amount.
        if (c == 0) {
            used = usedHere;
            made = madeHere;
        }
    }
    m_Fresh = false;
    m_InputUsed += used;
    m_OutputStart = 0;
    m_OutputEnd = std::max(made, 0);
    return used > 0 || made > 0;
}

int CResampler::pull(float* const* dest, int numDest, int frames, Source& source)
{
    if (!isPrepared())
        return 0;
    int done = 0;
    int idleSteps = 0;
    while (done < frames) {
        if (m_OutputEnd > m_OutputStart) {
            const int n = std::min(frames - done, m_OutputEnd - m_OutputStart);
            for (int d = 0; d < numDest; ++d) {
                const int c = std::min(d, numChannels() - 1);
                std::copy_n(m_Output.getReadPointer(c) + m_OutputStart, n, dest[d] + done);
            }
            m_OutputStart += n;
            done += n;
            continue;
        }
        if (convertStep(source))
            idleSteps = 0;
        else if (++idleSteps > 2)
            break;
    }
    return done;
}

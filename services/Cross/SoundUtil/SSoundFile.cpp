#include "SSoundFile.h"

#include "CReaderPool.h"
#include "SBlockInfo.h"
#include "SCueBlockingInfo.h"
#include "SSeqElementBlock.h"
#include "SSeqTrackEdit.h"
#include "SWaveLoadingQueue.h"

#include <filesystem>

SSoundFile::SSoundFile() : m_pTrack(std::make_unique<SSeqTrackEdit>()) {}

SSoundFile::~SSoundFile()
{
    // The elements of the file's own track let go of the file while it is whole.
    m_pTrack.reset();
    // The blocking manager keeps unstretched blockings for the whole run.
    if (m_pBlocking && m_pBlocking->GetSoundFile() == this)
        m_pBlocking->SetSoundFile(nullptr);
}

int16_t SSoundFile::Probe(const SFileSpec& file, ProbeResult& result)
{
    result = ProbeResult();
    const SString path = file.IsValid() ? file.GetPath() : SString();
    // Only regular files are read: a FIFO or a device would block or never end.
    std::error_code ec;
    const std::filesystem::path native(path.ToUTF8());
    if (!path.IsEmpty() && std::filesystem::exists(native, ec) && !std::filesystem::is_regular_file(native, ec))
        return kProbeUnreadable;
    CAudioFileFacts facts;
    int error = 0;
    CReaderPool::probeFile(path.GetJuceString(), facts, error);
    result.sampleRate = facts.sampleRate;
    result.numFrames = facts.numFrames;
    result.numChannels = facts.numChannels;
    result.bitsPerSample = facts.bitsPerSample;
    return static_cast<int16_t>(error);
}

void SSoundFile::StoreProbe(const ProbeResult& probe)
{
    m_SampleRate = probe.sampleRate > 0 ? uint32_t(probe.sampleRate) : 0;
    m_NumFrames = probe.numFrames;
    m_NumChannels = probe.numChannels;
    m_FileLength = m_SampleRate > 0 ? STime(double(m_NumFrames) / double(m_SampleRate)) : STime();
}

int16_t SSoundFile::Open(const SFileSpec& file)
{
    SetFile(file);
    m_pTrack->SetAllowEdits(false);
    ProbeResult probe;
    const int16_t error = Probe(file, probe);
    StoreProbe(probe);
    m_bOpen = error == 0;
    return error;
}

int16_t SSoundFile::OpenForSoundEngine(const SFileSpec& file)
{
    ProbeResult probe;
    const int16_t error = Probe(file, probe);
    StoreProbe(probe);
    return error;
}

void SSoundFile::SetFile(const SFileSpec& file)
{
    m_File = file;
    if (m_DisplayName.IsEmpty())
        SetDisplayName(file.GetFileName());
}

void SSoundFile::SetDisplayName(const SString& name)
{
    m_DisplayName = name;
    m_pTrack->SetName(name);
}

void SSoundFile::MakeElementsFromCueBlocking()
{
    if (!HasBlocking())
        return;
    m_pTrack->ClearElements();
    m_pTrack->SetAllowEdits(false);
    const int32_t references = m_RefCount;
    pvector<SBlockInfo> blocks(true, false);
    m_pBlocking->GetBlocks(blocks);
    const bool groupTrack = m_pTrack->IsUsage(SSeqTrackBase::kUsageGroup);
    // Each block sits at its own time: a new element starts at 0, and elements
    // added at one time would line up in reverse.
    for (size_t i = 0; i < blocks.size(); ++i)
        if (const auto element = SSeqElementBlock::MakeFromBlock(*blocks[i], this, groupTrack))
            m_pTrack->AddElement(element, blocks[i]->GetStart());
    m_RefCount = references;
}

void SSoundFile::MakeElementsFromFile()
{
    m_pTrack->ClearElements();
    m_pTrack->SetAllowEdits(false);
    const int32_t references = m_RefCount;
    if (const auto element = SSeqElementBlock::Make(SRangeTime(STime(), m_FileLength), this)) {
        element->SetName(GetDisplayName());
        element->SetAutoNameFlag(true);
        m_pTrack->AddElement(element, STime());
    }
    m_RefCount = references;
}

SString SSoundFile::GetDisplayName() const
{
    SString name = m_DisplayName;
    if (IsStretchedOrPitched()) {
        const float tempo = m_pBlocking ? static_cast<float>(m_pBlocking->GetBPM()) : 0.0f;
        name += u" ";
        name += GetDescriptionGivenTempo(tempo);
    }
    return name;
}

SString SSoundFile::GetLayerName(unsigned long n) const
{
    if (n == 0 || n > NumberOfChildLayers())
        return SString();
    const SSoundFilePtr& layer = (*m_pLayers)[n - 1];
    return layer ? layer->GetDisplayName() : SString();
}

SSoundFileVector* SSoundFile::GetCreateFileVector()
{
    if (!m_pLayers)
        m_pLayers = std::make_unique<SSoundFileVector>();
    return m_pLayers.get();
}

void SSoundFile::SetBlocking(SCueBlockingInfo* blocking)
{
    if (m_BlockingHold.get() != blocking)
        m_BlockingHold.reset();
    m_pBlocking = blocking;
    if (blocking)
        SetDisplayName(blocking->GetName());
}

void SSoundFile::SetBlocking(const std::shared_ptr<SCueBlockingInfo>& blocking)
{
    if (m_pBlocking && m_pBlocking != blocking.get() && m_pBlocking->GetSoundFile() == this)
        m_pBlocking->SetSoundFile(nullptr);
    m_BlockingHold = blocking;
    SetBlocking(blocking.get());
    if (blocking)
        blocking->SetSoundFile(this);
}

bool SSoundFile::HasBlocking() const
{
    return m_pBlocking && m_pBlocking->HasBlocking();
}

SWaveDataSummary& SSoundFile::GetWaveDataOrQueueFile()
{
    if (!GetShouldLoadWaveData()) {
        m_bWaveData = true;
        if (SWaveLoadingQueue::IsInstance())
            SWaveLoadingQueue::Get()->AddSoundFilesToLoadingQueue();
    }
    return m_WaveData;
}

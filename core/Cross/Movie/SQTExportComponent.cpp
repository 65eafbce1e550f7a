#include "SQTExportComponent.h"

#include "SBigEndian.h"
#include "SMovieErrors.h"
#include "SQuickTime.h"
#include "SSoundDesc.h"

namespace {

constexpr uint32_t kSoundAtom = MakeFourCharCode("soun");
constexpr uint32_t kFormatAtom = MakeFourCharCode("fmt ");
constexpr uint32_t kRateAtom = MakeFourCharCode("rate");
constexpr uint32_t kChannelsAtom = MakeFourCharCode("chan");
constexpr uint32_t kVorbisAtom = MakeFourCharCode("Vrbs");
constexpr uint32_t kQualityAtom = MakeFourCharCode("QUAL");

bool IsExportFormat(uint32_t format)
{
    return format == MakeFourCharCode("twos") || format == MakeFourCharCode("sowt") ||
           format == MakeFourCharCode("ima4");
}

void PutLong(SAtomContainer& container, QTAtom parent, uint32_t type, long value)
{
    uint8_t bytes[4];
    SBigEndian::Put32(bytes, uint32_t(int32_t(value)));
    container.InsertChild(parent, type, 1, 0, bytes, 4, nullptr);
}

bool GetLong(const SAtomContainer& container, QTAtom parent, uint32_t type, long& value)
{
    long size = 0;
    const QTAtom atom = container.FindChildByIndex(parent, type, 1);
    const uint8_t* data = atom ? container.GetData(atom, &size) : nullptr;
    if (!data || size != 4)
        return false;
    value = long(int32_t(SBigEndian::Get32(data)));
    return true;
}

} // namespace

SQTComponent::SQTComponent(const SQTComponent& other)
    : m_Component(other.m_Component), m_ComponentSubtype(other.m_ComponentSubtype), m_Instance(other.m_Instance)
{
}

SQTComponent& SQTComponent::operator=(const SQTComponent& other)
{
    if (this != &other) {
        Close();
        m_Component = other.m_Component;
        m_ComponentSubtype = other.m_ComponentSubtype;
        m_Instance = other.m_Instance;
        m_OwnsInstance = false;
    }
    return *this;
}

SQTComponent::~SQTComponent()
{
    Close();
}

void SQTComponent::Close()
{
    if (m_Instance && m_OwnsInstance)
        m_Instance->open = false;
    m_Instance.reset();
    m_OwnsInstance = false;
}

long SQTComponent::GetComponentFlags() const
{
    return m_Component ? SQuickTime::GetExporterFlags(m_ComponentSubtype) : 0;
}

bool SQTExportComponent::Open(uint32_t subtype)
{
    if (subtype == 0)
        return false;
    Close();
    m_Subtype = subtype;
    const long flags = subtype == MakeFourCharCode("snd ") ? kSoundExporterFlag : kMovieExporterFlag;
    m_Component = SQuickTime::IsComponentAvailable(SQuickTime::kExportComponentType, subtype,
                                                   SQuickTime::kSoundManufacturer, flags);
    m_ComponentSubtype = m_Component ? subtype : 0;
    if (!m_Component)
        return false;
    m_Instance = std::make_shared<SQTExporterInstance>();
    m_Instance->subtype = subtype;
    m_OwnsInstance = true;
    SSoundDesc desc;
    if (!desc.New() || SetSoundDescription(desc) != SMovieErrors::kNoErr)
        Close();
    return IsOpen();
}

short SQTExportComponent::SetSoundDescription(const SSoundDesc& desc)
{
    SQTExporterInstance* instance = GetInstance();
    if (!instance || !desc.GetHandle() || !IsExportFormat(desc.GetDataFormat()) || desc.GetSampleRate() < 8000 ||
        desc.GetSampleRate() > 192000 || (desc.GetNumChannels() != 1 && desc.GetNumChannels() != 2))
        return SMovieErrors::kParamErr;
    instance->dataFormat = desc.GetDataFormat();
    instance->sampleRate = desc.GetSampleRate();
    instance->channels = desc.GetNumChannels();
    instance->sampleSize = desc.GetSampleSize();
    return SMovieErrors::kNoErr;
}

bool SQTExportComponent::GetSoundDescription(SSoundDesc& desc) const
{
    const SQTExporterInstance* instance = GetInstance();
    if (!instance || !desc.New())
        return false;
    desc.SetDataFormat(instance->dataFormat);
    desc.SetSampleRate(instance->sampleRate);
    desc.SetNumChannels(instance->channels);
    desc.SetSampleSize(instance->sampleSize);
    return true;
}

bool SQTExportComponent::MakeQualityDescription(long quality, SSoundDesc& desc)
{
    if (!desc.New())
        return false;
    desc.SetDataFormat(MakeFourCharCode("twos"));
    desc.SetNumChannels(2);
    desc.SetSampleSize(16);
    switch (quality) {
    case 1:
        desc.SetSampleRate(22050);
        break;
    case 3:
        desc.SetSampleRate(48000);
        break;
    case 4:
        desc.SetDataFormat(MakeFourCharCode("ima4"));
        desc.SetSampleRate(22050);
        break;
    default:
        desc.SetSampleRate(44100);
        break;
    }
    return true;
}

short SQTExportComponent::SetQuality(long quality)
{
    SSoundDesc desc;
    return MakeQualityDescription(quality, desc) ? SetSoundDescription(desc) : short(SMovieErrors::kMemFullErr);
}

std::unique_ptr<SAtomContainer> SQTExportComponent::GetSettings() const
{
    const SQTExporterInstance* instance = GetInstance();
    if (!instance)
        return nullptr;
    auto settings = std::make_unique<SAtomContainer>();
    QTAtom sound = 0;
    settings->InsertChild(0, kSoundAtom, 1, 0, nullptr, 0, &sound);
    PutLong(*settings, sound, kFormatAtom, long(instance->dataFormat));
    PutLong(*settings, sound, kRateAtom, instance->sampleRate);
    PutLong(*settings, sound, kChannelsAtom, instance->channels);
    if (instance->subtype == MakeFourCharCode("OggS")) {
        QTAtom vorbis = 0;
        settings->InsertChild(0, kVorbisAtom, 1, 0, nullptr, 0, &vorbis);
        PutLong(*settings, vorbis, kQualityAtom, instance->vorbisQuality);
    }
    return settings;
}

short SQTExportComponent::SetSettings(const SAtomContainer& settings)
{
    SQTExporterInstance* instance = GetInstance();
    if (!instance)
        return SMovieErrors::kParamErr;
    const QTAtom sound = settings.FindChildByIndex(0, kSoundAtom, 1);
    long format = 0, rate = 0, channels = 0;
    if (!sound || !GetLong(settings, sound, kFormatAtom, format) || !GetLong(settings, sound, kRateAtom, rate) ||
        !GetLong(settings, sound, kChannelsAtom, channels))
        return SMovieErrors::kInvalidAtomErr;
    long quality = instance->vorbisQuality;
    if (const QTAtom vorbis = settings.FindChildByIndex(0, kVorbisAtom, 1))
        if (!GetLong(settings, vorbis, kQualityAtom, quality) || quality < 0 || quality > 100)
            return SMovieErrors::kInvalidAtomErr;
    SSoundDesc desc;
    if (!desc.New())
        return SMovieErrors::kMemFullErr;
    desc.SetDataFormat(uint32_t(format));
    desc.SetSampleRate(rate);
    desc.SetNumChannels(short(channels));
    if (channels < 1 || channels > 2 || SetSoundDescription(desc) != SMovieErrors::kNoErr)
        return SMovieErrors::kInvalidAtomErr;
    instance->vorbisQuality = quality;
    return SMovieErrors::kNoErr;
}

bool SQTExportComponent::ShowUserBox(const SString& title)
{
    SQTExporterInstance* instance = GetInstance();
    if (!instance || !HasUserBox() || !UserBoxFunction())
        return true;
    return UserBoxFunction()(*instance, title);
}

SQTExportComponent::UserBox& SQTExportComponent::UserBoxFunction()
{
    static UserBox box;
    return box;
}

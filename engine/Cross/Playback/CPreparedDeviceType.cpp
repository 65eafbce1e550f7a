#include "CPreparedDeviceType.h"

CPreparedDeviceType::CPreparedDeviceType(std::unique_ptr<juce::AudioIODeviceType> inner)
    : juce::AudioIODeviceType(inner->getTypeName()), m_Inner(std::move(inner))
{
    m_Inner->addListener(this);
}

CPreparedDeviceType::~CPreparedDeviceType()
{
    m_Prepared.reset();
    m_Inner->removeListener(this);
}

bool CPreparedDeviceType::prepare(const juce::String& outputDeviceName)
{
    m_Prepared.reset(m_Inner->createDevice(outputDeviceName, {}));
    m_PreparedName = m_Prepared != nullptr ? outputDeviceName : juce::String();
    return m_Prepared != nullptr;
}

juce::AudioIODevice* CPreparedDeviceType::createDevice(const juce::String& outputDeviceName,
                                                       const juce::String& inputDeviceName)
{
    if (m_Prepared != nullptr && inputDeviceName.isEmpty() && outputDeviceName == m_PreparedName) {
        m_PreparedName = {};
        return m_Prepared.release();
    }
    return m_Inner->createDevice(outputDeviceName, inputDeviceName);
}

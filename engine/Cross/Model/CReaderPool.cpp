#include "CReaderPool.h"

#include "CEngineErrors.h"
#include "CSoundEngineUtil.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kLibraryTag[4] = {'K', 'D', 'S', 'S'};
constexpr char kRiffTag[4] = {'R', 'I', 'F', 'F'};
// Readers seek and read in small chunks; a buffer saves a system call per chunk.
constexpr int kStreamBufferBytes = 65536;

std::unique_ptr<juce::InputStream> openFile(const juce::File& file)
{
    auto stream = std::make_unique<juce::FileInputStream>(file);
    if (stream->failedToOpen())
        return nullptr;
    return stream;
}

std::unique_ptr<juce::InputStream> buffered(std::unique_ptr<juce::InputStream> stream)
{
    return std::make_unique<juce::BufferedInputStream>(stream.release(), kStreamBufferBytes, true);
}

} // namespace

CLibraryAudioInputStream::CLibraryAudioInputStream(std::unique_ptr<juce::InputStream> source)
    : m_Source(std::move(source))
{
}

int CLibraryAudioInputStream::read(void* destBuffer, int maxBytesToRead)
{
    const juce::int64 start = m_Source->getPosition();
    const int got = m_Source->read(destBuffer, maxBytesToRead);
    if (got > 0 && start < 4) {
        auto* bytes = static_cast<char*>(destBuffer);
        for (juce::int64 i = start; i < 4 && i < start + got; ++i)
            bytes[i - start] = kRiffTag[i];
    }
    return got;
}

CReaderPool::~CReaderPool()
{
    destroy();
}

void CReaderPool::destroy()
{
    while (!m_Entries.empty())
        m_Entries.pop_back();
}

bool CReaderPool::hasLibraryTag(juce::InputStream& stream)
{
    char head[4] = {};
    return stream.setPosition(0) && stream.read(head, 4) == 4 && std::memcmp(head, kLibraryTag, 4) == 0;
}

juce::AudioFormatReader* CReaderPool::readerForFile(const juce::String& path)
{
    const auto found = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.path == path; });
    if (found != m_Entries.end())
        return found->reader.get();
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return nullptr;

    const juce::File file(path);
    // A folder opens as a stream whose reads fail for ever; some readers spin on it.
    if (!file.existsAsFile())
        return nullptr;
    auto stream = openFile(file);
    if (!stream)
        return nullptr;

    auto& formats = CSoundEngineUtil::audioFormatManager();
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (hasLibraryTag(*stream)) {
        stream->setPosition(0);
        auto library = std::make_unique<CLibraryAudioInputStream>(std::move(stream));
        reader.reset(formats.createReaderFor(buffered(std::move(library))));
    } else {
        stream->setPosition(0);
        // By extension first, then every format tries the content.
        if (auto* format = formats.findFormatForFileExtension(file.getFileExtension()))
            if (auto byExtension = openFile(file))
                reader.reset(format->createReaderFor(buffered(std::move(byExtension)).release(), true));
        if (!reader)
            reader.reset(formats.createReaderFor(buffered(std::move(stream))));
    }
    if (!reader)
        return nullptr;
    m_Entries.push_back({path, std::move(reader)});
    return m_Entries.back().reader.get();
}

bool CReaderPool::probeFile(const juce::String& path, CAudioFileFacts& facts, int& error)
{
    facts = CAudioFileFacts();
    if (path.isEmpty()) {
        error = CEngineError::kEmptyPath;
        return false;
    }
    CReaderPool pool;
    const juce::AudioFormatReader* reader = pool.readerForFile(path);
    if (reader) {
        facts.sampleRate = int(reader->sampleRate + 0.5);
        facts.numFrames = std::max<juce::int64>(reader->lengthInSamples, 0);
        facts.numChannels = reader->numChannels;
        facts.bitsPerSample = reader->bitsPerSample;
    }
    if (!reader || facts.numFrames == 0 || facts.sampleRate <= 0) {
        error = CEngineError::kNoReader;
        return false;
    }
    error = CEngineError::kNone;
    return true;
}

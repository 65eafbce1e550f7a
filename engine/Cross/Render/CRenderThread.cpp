#include "CRenderThread.h"

#include "CEngineErrors.h"
#include "CVideoAudioExtraction.h"
#include "CVideoExportOptions.h"
#include "CVideoRenderMux.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Frames written per chunk when the thread converts rates itself.
constexpr int kConvertChunk = 16384;
// The longest file name the file systems take, in bytes.
constexpr int kRenderNameMax = 255;
// Hexadecimal digits of a temporary's random part.
constexpr int kRenderTempDigits = 12;
const char* const kRenderTempSuffix = ".part";

int renderSystemError(int value)
{
    return value != 0 ? value : EIO;
}

// Flushes a folder, so that a rename in it survives a power loss.
void syncRenderFolder(const juce::File& folder)
{
    const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Hands everything to a stream it does not own.
class ForwardingStream : public juce::OutputStream {
public:
    explicit ForwardingStream(juce::OutputStream& target) : m_Target(target) {}
    void flush() override { m_Target.flush(); }
    bool setPosition(juce::int64 position) override { return m_Target.setPosition(position); }
    juce::int64 getPosition() override { return m_Target.getPosition(); }
    bool write(const void* data, size_t bytes) override { return m_Target.write(data, bytes); }

private:
    juce::OutputStream& m_Target;
};

} // namespace

// A render's temporary file: created new (never an existing file), held
// under an exclusive advisory lock as long as it is open, written through a
// buffer; it keeps the system error of the first write that failed.
class CRenderThread::TemporaryStream : public juce::OutputStream {
public:
    TemporaryStream() : m_Buffer(size_t(1) << 16) {}
    ~TemporaryStream() override { close(); }
    TemporaryStream(const TemporaryStream&) = delete;
    TemporaryStream& operator=(const TemporaryStream&) = delete;

    // 0, or the system error of the creation.
    int create(const juce::File& file)
    {
        m_Fd = ::open(file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_Fd < 0)
            return renderSystemError(errno);
        // Nothing else holds a file this call created; the lock marks it as
        // being written for as long as this process keeps it open.
        ::flock(m_Fd, LOCK_EX | LOCK_NB);
        return 0;
    }
    int error() const { return m_Error; }

    bool write(const void* data, size_t bytes) override
    {
        if (m_Error != 0 || m_Fd < 0)
            return false;
        const auto* from = static_cast<const char*>(data);
        while (bytes > 0) {
            if (m_Used == m_Buffer.size() && !drain())
                return false;
            const size_t n = std::min(bytes, m_Buffer.size() - m_Used);
            std::copy(from, from + n, m_Buffer.data() + m_Used);
            m_Used += n;
            from += n;
            bytes -= n;
        }
        return true;
    }
    bool setPosition(juce::int64 position) override
    {
        if (!drain() || position < 0)
            return false;
        m_Start = position;
        return true;
    }
    juce::int64 getPosition() override { return m_Start + juce::int64(m_Used); }
    void flush() override { drain(); }

    // Writes what is buffered and syncs the file to disk. False (error set)
    // when any write failed.
    bool finish()
    {
        if (!drain())
            return false;
        if (::fsync(m_Fd) != 0 && m_Error == 0)
            m_Error = renderSystemError(errno);
        return m_Error == 0;
    }
    void close()
    {
        if (m_Fd >= 0)
            ::close(m_Fd); // drops the lock
        m_Fd = -1;
    }

private:
    bool drain()
    {
        if (m_Error != 0 || m_Fd < 0)
            return false;
        size_t done = 0;
        while (done < m_Used) {
            const ssize_t n = ::pwrite(m_Fd, m_Buffer.data() + done, m_Used - done, off_t(m_Start) + off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_Error = renderSystemError(n < 0 ? errno : ENOSPC);
                return false;
            }
            done += size_t(n);
        }
        m_Start += juce::int64(m_Used);
        m_Used = 0;
        return true;
    }

    int m_Fd = -1;
    std::vector<char> m_Buffer;
    size_t m_Used = 0;
    juce::int64 m_Start = 0; // file position of the buffer's first byte
    int m_Error = 0;
};

CRenderThread::Output::Output() = default;
CRenderThread::Output::Output(Output&&) noexcept = default;
CRenderThread::Output& CRenderThread::Output::operator=(Output&&) noexcept = default;
CRenderThread::Output::~Output() = default;

juce::File CRenderThread::temporaryFile(const juce::File& destination)
{
    const juce::String random = juce::Uuid().toString().substring(0, kRenderTempDigits);
    // "." + name + "." + digits + ".part" within the longest name: the
    // destination's name is cut short, a whole character at a time.
    const int room = kRenderNameMax - 2 - kRenderTempDigits - int(std::strlen(kRenderTempSuffix));
    const juce::String name = destination.getFileName();
    int bytes = 0;
    int keep = 0;
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p, ++keep) {
        bytes += int(juce::CharPointer_UTF8::getBytesRequiredFor(*p));
        if (bytes > room)
            break;
    }
    return destination.getSiblingFile("." + name.substring(0, keep) + "." + random + kRenderTempSuffix);
}

bool CRenderThread::isTemporaryName(const juce::String& name)
{
    const int suffix = int(std::strlen(kRenderTempSuffix));
    const int digitsAt = name.length() - suffix - kRenderTempDigits;
    if (!name.startsWithChar('.') || !name.endsWith(kRenderTempSuffix) || digitsAt < 2 || name[digitsAt - 1] != '.')
        return false;
    for (int i = digitsAt; i < digitsAt + kRenderTempDigits; ++i)
        if (!juce::CharacterFunctions::isDigit(name[i]) && !(name[i] >= 'a' && name[i] <= 'f'))
            return false;
    return true;
}

int CRenderThread::removeStaleTemporaries(const juce::File& folder)
{
    int removed = 0;
    std::error_code ec;
    const std::filesystem::path path(folder.getFullPathName().toRawUTF8());
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isTemporaryName(juce::String::fromUTF8(name.c_str())) || !it->is_regular_file(ec))
            continue;
        // A temporary that a running render writes is locked; one that can
        // be locked was left by a render that did not end.
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(it->path().c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

int CRenderThread::failureCode(int otherwise) const
{
    for (const auto& out : m_Outputs)
        if (out.file != nullptr && out.file->error() != 0)
            return CEngineError::fromErrno(out.file->error(), otherwise);
    return m_RenameError != 0 ? CEngineError::fromErrno(m_RenameError, otherwise) : otherwise;
}

CRenderThread::CRenderThread(const CAudioRenderInfo& info, RingBuffer<float>* const* rings, CAudioSignal& dataReady,
                             std::function<void()> drained, std::int64_t totalFrames, int sessionRate)
    : juce::Thread("RenderThread"), m_Info(info), m_Rings(rings), m_DataReady(dataReady), m_Drained(std::move(drained)),
      m_TotalFrames(std::max<std::int64_t>(totalFrames, 0)),
      m_Ratio(sessionRate > 0 ? double(info.sampleRate()) / double(sessionRate) : 1.0), m_Message("Rendering Audio")
{
}

CRenderThread::~CRenderThread()
{
    cancel();
    stopThread(-1);
    removeTemporaries();
}

juce::File CRenderThread::trackFile(const juce::File& destination, int index, int count, const juce::String& trackName)
{
    if (count <= 1)
        return destination;
    const int width = juce::String(count).length();
    juce::String name =
        destination.getFileNameWithoutExtension() + " " + juce::String(index + 1).paddedLeft('0', width);
    const auto legal = juce::File::createLegalFileName(trackName.trim());
    if (legal.isNotEmpty())
        name << " " << legal;
    return destination.getSiblingFile(name + destination.getFileExtension());
}

bool CRenderThread::open(const std::vector<FileSpec>& files, int& error)
{
    std::unique_ptr<juce::AudioFormat> format;
    if (m_Info.renderFileType() == kRenderWav)
        format = std::make_unique<juce::WavAudioFormat>();
    else if (m_Info.renderFileType() == kRenderAiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    if (format == nullptr || files.empty()) {
        error = CEngineError::kNoReader;
        return false;
    }
    m_Channels = 0;
    juce::Array<juce::File> swept;
    for (const auto& spec : files) {
        Output out;
        out.spec = spec;
        if (spec.destination.isDirectory() || !spec.destination.getParentDirectory().isDirectory()) {
            error = CEngineError::kEmptyPath;
            removeTemporaries();
            m_Outputs.clear();
            return false;
        }
        const juce::File folder = spec.destination.getParentDirectory();
        if (!swept.contains(folder)) {
            removeStaleTemporaries(folder);
            swept.add(folder);
        }
        auto file = std::make_unique<TemporaryStream>();
        juce::File temporary;
        int created = EEXIST;
        // A random name that is taken already is drawn again.
        for (int attempt = 0; attempt < 8 && created == EEXIST; ++attempt) {
            temporary = temporaryFile(spec.destination);
            created = file->create(temporary);
        }
        if (created != 0) {
            error = CEngineError::fromErrno(created, CEngineError::kEmptyPath);
            removeTemporaries();
            m_Outputs.clear();
            return false;
        }
        // Recorded as soon as it exists, so that a failure below removes it.
        out.temporary = temporary;
        out.file = std::move(file);
        m_Outputs.push_back(std::move(out));
        auto& output = m_Outputs.back();
        auto stream = std::make_unique<ForwardingStream>(*output.file);
        output.writer.reset(format->createWriterFor(stream.get(), double(m_Info.sampleRate()),
                                                    unsigned(std::max(spec.channels, 1)), m_Info.bitDepth(), {}, 0));
        if (output.writer == nullptr) {
            error = CEngineError::kNoReader;
            stream.reset();
            removeTemporaries();
            m_Outputs.clear();
            return false;
        }
        stream.release(); // the writer owns it now
        m_Channels += std::max(spec.channels, 1);
    }
    m_At.assign(size_t(m_Channels), nullptr);
    return true;
}

void CRenderThread::removeTemporaries()
{
    // Removed while still locked, so that no sweep takes it for another's.
    for (auto& out : m_Outputs) {
        out.writer.reset();
        if (out.temporary != juce::File())
            ::unlink(out.temporary.getFullPathName().toRawUTF8());
        out.temporary = juce::File();
        out.file.reset();
    }
}

void CRenderThread::cancel()
{
    signalThreadShouldExit();
    m_DataReady.signal();
}

bool CRenderThread::result(int& error) const
{
    error = m_Code.load();
    return m_Ok.load();
}

juce::String CRenderThread::message() const
{
    const juce::ScopedLock lock(m_MessageLock);
    return m_Message;
}

void CRenderThread::setMessage(const juce::String& text)
{
    const juce::ScopedLock lock(m_MessageLock);
    m_Message = text;
}

juce::StringArray CRenderThread::destinations() const
{
    juce::StringArray paths;
    if (m_Info.renderType() == kRenderVideoAudio) {
        paths.add(m_Info.destination());
        return paths;
    }
    for (const auto& out : m_Outputs)
        paths.add(out.spec.destination.getFullPathName());
    return paths;
}

int CRenderThread::take(float* const* dest, int frames)
{
    int done = 0;
    while (done < frames && !threadShouldExit()) {
        RingBuffer<float>& ring = *m_Rings[m_RingIndex];
        const int ready = int(ring.getNumReady());
        if (ready == 0) {
            if (m_MaterialEnded)
                break;
            // The writer raises the signal after every ring; the time-out
            // only bounds how late an exit request is seen.
            m_DataReady.wait(200);
            continue;
        }
        // The writer fills a ring only when it is empty, so the ring holds
        // one block whose end flag was set before it was published.
        const bool end = ring.endOfData();
        const int n = std::min(ready, frames - done);
        for (int c = 0; c < m_Channels; ++c)
            m_At[size_t(c)] = dest[c] + done;
        ring.read(m_At.data(), std::uint32_t(n));
        done += n;
        if (n == ready) {
            m_MaterialEnded = end;
            ring.setFilled(false);
            m_RingIndex = (m_RingIndex + 1) % 4;
            m_Drained();
        }
    }
    return done;
}

void CRenderThread::fill(float* const* channels, int frames)
{
    // The converter's source: session frames, silence after the end.
    const int got = take(channels, frames);
    for (int c = 0; c < m_Channels; ++c)
        std::fill(channels[c] + got, channels[c] + frames, 0.0f);
}

bool CRenderThread::writeChunk(const float* const* channels, int frames)
{
    int offset = 0;
    for (auto& out : m_Outputs) {
        const int n = std::max(out.spec.channels, 1);
        if (!out.writer->writeFromFloatArrays(channels + offset, n, frames))
            return false;
        offset += n;
    }
    return true;
}

void CRenderThread::run()
{
    juce::ScopedNoDenormals noDenormals;
    // A video render begins, as every video work does, with FFmpeg's codecs and
    // containers; their check is made once a process.
    if (m_Info.renderType() == kRenderVideoAudio)
        RegisterAllCodecs();
    const bool converting = m_Ratio != 1.0;
    const int ringFrames = int(m_Rings[0]->capacity());
    const int chunk = converting ? kConvertChunk : ringFrames;
    juce::AudioBuffer<float> buffer(std::max(m_Channels, 1), chunk);
    if (converting && !m_Converter.prepare(m_Channels, m_Ratio, ringFrames)) {
        finish(false, CEngineError::kBadSampleRate);
        return;
    }

    std::int64_t written = 0;
    bool ok = true;
    while (written < m_TotalFrames && !threadShouldExit()) {
        const int want = int(std::min<std::int64_t>(chunk, m_TotalFrames - written));
        const int got = converting ? m_Converter.pull(buffer.getArrayOfWritePointers(), m_Channels, want, *this)
                                   : take(buffer.getArrayOfWritePointers(), want);
        if (threadShouldExit())
            break;
        // The material ended before the range did: the rest of the range is silence.
        for (int c = 0; c < m_Channels && got < want; ++c)
            std::fill(buffer.getWritePointer(c) + got, buffer.getWritePointer(c) + want, 0.0f);
        if (!writeChunk(buffer.getArrayOfReadPointers(), want)) {
            ok = false;
            break;
        }
        written += want;
        m_Progress.store(float(100.0 * double(written) / double(std::max<std::int64_t>(m_TotalFrames, 1))));
    }
    if (threadShouldExit()) {
        finish(false, kCancelled);
        return;
    }
    finish(ok, CEngineError::kEmptyPath);
    if (m_Info.renderType() == kRenderVideoAudio)
        finishVideo();
}

namespace {

std::wstring WidePath(const juce::File& file)
{
    return file.getFullPathName().toWideCharPointer();
}

} // namespace

void CRenderThread::finishVideo()
{
    const juce::File sound = m_Outputs.front().spec.destination;
    const juce::File extracted = sound.getSiblingFile(juce::Uuid().toString() + ".wav");
    const juce::File mixed = sound.getSiblingFile(juce::Uuid().toString() + ".wav");
    bool ok = m_Ok.load();
    int code = m_Code.load();
    juce::File muxInput = sound;
    if (ok && m_Info.mixAudioFromVideoFile() != 0) {
        setMessage("Extracting audio from video file...");
        int error = 0;
        // A video without sound has nothing to mix in.
        if (CVideoAudioExtraction::extractAudioFromVideoFile(WidePath(juce::File(m_Info.videoSource())),
                                                             WidePath(extracted), m_Info.sampleRate(), error)) {
            ok = mixVideoSound(sound, extracted, mixed);
            code = CEngineError::kEmptyPath;
            muxInput = mixed;
        }
    }
    if (ok && threadShouldExit())
        ok = false;
    if (!ok && threadShouldExit())
        code = kCancelled;
    if (ok) {
        setMessage("Rendering video file...");
        int error = 0;
        ok = CVideoRenderMux::renderVideoFile(WidePath(muxInput), m_Info, error);
        code = error != 0 ? error : CEngineError::kMuxFailed;
    }
    sound.deleteFile();
    extracted.deleteFile();
    mixed.deleteFile();
    conclude(ok, code);
}

bool CRenderThread::mixVideoSound(const juce::File& sound, const juce::File& extra, const juce::File& out)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> soundReader(
        wav.createReaderFor(sound.createInputStream().release(), true));
    std::unique_ptr<juce::AudioFormatReader> extraReader(
        wav.createReaderFor(extra.createInputStream().release(), true));
    if (soundReader == nullptr || extraReader == nullptr)
        return false;
    auto file = out.createOutputStream(32768);
    if (file == nullptr || !file->openedOk())
        return false;
    {
        auto forward = std::make_unique<ForwardingStream>(*file);
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(forward.get(), double(m_Info.sampleRate()), 2, m_Info.bitDepth(), {}, 0));
        if (writer == nullptr)
            return false;
        forward.release(); // the writer owns it now
        const float volume = m_Info.audioFromVideoVolume();
        const juce::int64 total = std::max(soundReader->lengthInSamples, extraReader->lengthInSamples);
        juce::AudioBuffer<float> mix(2, kConvertChunk);
        juce::AudioBuffer<float> add(2, kConvertChunk);
        for (juce::int64 at = 0; at < total; at += kConvertChunk) {
            if (threadShouldExit())
                return false;
            const int n = int(std::min<juce::int64>(kConvertChunk, total - at));
            // Past its end a reader gives silence.
            soundReader->read(&mix, 0, n, at, true, true);
            extraReader->read(&add, 0, n, at, true, true);
            mix.addFrom(0, 0, add, 0, 0, n, volume);
            if (extraReader->numChannels > 1)
                mix.addFrom(1, 0, add, 1, 0, n, volume);
            if (!writer->writeFromAudioSampleBuffer(mix, 0, n))
                return false;
        }
    } // the writer writes the header as it goes
    file->flush();
    return file->getStatus().wasOk();
}

void CRenderThread::finish(bool ok, int code)
{
    if (ok) {
        setMessage("Closing Files...");
        // Headers and buffered samples go to disk; a failure shows on the stream.
        for (size_t i = 0; i < m_Outputs.size() && ok; ++i) {
            auto& out = m_Outputs[i];
            m_Progress.store(float(100.0 * double(i) / double(m_Outputs.size())));
            out.writer.reset();      // writes the header
            ok = out.file->finish(); // and syncs the file
        }
        // Every file is complete: each replaces its destination in one step,
        // so an earlier file keeps its bytes when the move fails.
        for (size_t i = 0; i < m_Outputs.size() && ok; ++i) {
            auto& out = m_Outputs[i];
            ok = ::rename(out.temporary.getFullPathName().toRawUTF8(),
                          out.spec.destination.getFullPathName().toRawUTF8()) == 0;
            if (!ok)
                m_RenameError = renderSystemError(errno);
            else
                out.temporary = juce::File(); // it is the destination now
        }
        if (ok && !m_Outputs.empty())
            syncRenderFolder(m_Outputs.front().spec.destination.getParentDirectory());
    }
    if (!ok && code != kCancelled)
        code = failureCode(code);
    if (!ok)
        removeTemporaries();
    conclude(ok, code);
}

void CRenderThread::conclude(bool ok, int code)
{
    if (!ok) {
        m_Code.store(code);
        m_Ok.store(false);
        setMessage(code == kCancelled ? "Cancelled." : "Rendering failed.");
        return;
    }
    m_Progress.store(100.0f);
    setMessage("Done.");
}

#include "SSoundtrackVideoMux.h"

#include "CMFAudioEncoder.h"
#include "CVideoMuxer.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

// A folder of our own under the temporary folder, removed with what it holds
// when the scope ends.
class PrivateFolder {
public:
    PrivateFolder()
    {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "tf-mux-XXXXXX").string();
        if (!error && ::mkdtemp(pattern.data()))
            m_Path = pattern;
    }
    ~PrivateFolder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // A new empty file of the folder whose name ends with the suffix; empty
    // when it cannot be made.
    std::string MakeFile(const std::string& suffix) const
    {
        if (m_Path.empty())
            return {};
        std::string pattern = m_Path + "/soundtrack-XXXXXX" + suffix;
        const int fd = ::mkstemps(pattern.data(), int(suffix.size()));
        if (fd < 0)
            return {};
        ::close(fd);
        return pattern;
    }

private:
    std::string m_Path;
};

bool Mux(const juce::File& audio, const juce::File& video, const juce::File& movie)
{
    CVideoMuxer muxer;
    const bool opened =
        muxer.Open(audio.getFullPathName(), video.getFullPathName(), movie.getFullPathName()) == CVideoMuxer::kOpenOK;
    const bool copied = opened && muxer.CopyAll();
    const bool closed = muxer.Close();
    muxer.ClearOutputName();
    return opened && copied && closed;
}

} // namespace

bool SSoundtrackVideoMux::TakesPCM(const juce::File& video)
{
    const juce::String extension = video.getFileExtension();
    return extension.equalsIgnoreCase(".avi") || extension.equalsIgnoreCase(".wmv");
}

bool SSoundtrackVideoMux::Join(const juce::File& soundtrack, const juce::File& video, const juce::File& movie)
{
    if (!soundtrack.existsAsFile() || !video.existsAsFile())
        return false;
    if (TakesPCM(video))
        return Mux(soundtrack, video, movie);
    const PrivateFolder folder;
    const std::string encoded = folder.MakeFile(".mp4");
    if (encoded.empty())
        return false;
    const juce::File aac(encoded);
    return CMFAudioEncoder().EncodeToAAC(soundtrack, aac, 0) && Mux(aac, video, movie);
}

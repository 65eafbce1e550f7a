// CVideoStillReader: the exact picture of the reference video at a time, for
// the video component while the video stands still. libVLC's own seek shows
// a picture near the time (depending on the format, up to a few pictures
// before or after it); a music editor places hits on pictures, so the still
// picture is decoded here with FFmpeg: from the key picture before the time
// up to the last picture whose time is not after it. A question a little
// ahead of the last answer (a frame step, a short locate) decodes on from
// there instead of seeking.
//
// Times are seconds from the video's start, as libVLC counts them (the
// file's start time is taken off). Pictures are 32-bit BGRA juce::Images
// (opaque) at the size asked for, normally the size the component paints.
//
// open, ask, take and facts come from any thread but facts' waiting must not
// be done on the message thread; the file is read on the reader's thread
// only. notify is called on the reader's thread when the facts are known and
// when an answer is ready.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CVideoStillReader {
public:
    struct Facts {
        int width = 0; // the stored picture, in pixels
        int height = 0;
        double aspect = 0.0;    // the shown picture's width over its height (pixel shape applied)
        double frameRate = 0.0; // pictures per second, 0 when unknown
    };

    explicit CVideoStillReader(std::function<void()> notify);
    ~CVideoStillReader();
    CVideoStillReader(const CVideoStillReader&) = delete;
    CVideoStillReader& operator=(const CVideoStillReader&) = delete;

    // Starts reading a file (an empty path closes the one open); questions
    // asked before are dropped.
    void open(const std::string& path);
    // The facts of the open file, waiting up to waitMs for the reader to find
    // them; false when they are not known (yet) or the file has no video.
    bool facts(Facts& facts, int waitMs) const;
    // Asks for the picture at seconds, fitted into a box of width x height
    // pixels (fitPicture); replaces a question not answered yet. Returns the
    // question's number.
    uint64_t ask(double seconds, int width, int height);
    // The picture of the last question answered, once, and that question's
    // number; false when nothing new was answered. A question the file has no
    // picture for is answered with a null image.
    bool take(juce::Image& picture, uint64_t& question);
    // Pictures decoded to answer questions so far (frame steps decode one).
    uint64_t picturesDecoded() const;

    // Where a picture of the aspect (width over height) goes in a box of
    // width x height: as large as fits, centred. Empty for an empty box.
    static juce::Rectangle<int> fitPicture(double aspect, int width, int height);

private:
    struct Question {
        double seconds = 0.0;
        int width = 0;
        int height = 0;
        uint64_t number = 0;
    };
    class Decoder;
    void run();

    std::function<void()> m_Notify;
    mutable std::mutex m_Lock;
    mutable std::condition_variable m_Wake;
    bool m_Stop = false;
    std::string m_Path;
    bool m_PathChanged = false;
    bool m_FactsKnown = false; // answered for m_Path: m_Facts valid when m_HasVideo
    bool m_HasVideo = false;
    Facts m_Facts;
    bool m_Asked = false;
    Question m_Question;
    uint64_t m_Questions = 0;
    bool m_Answered = false;
    juce::Image m_Answer;
    uint64_t m_AnswerNumber = 0;
    uint64_t m_Decoded = 0;
    std::unique_ptr<Decoder> m_Decoder; // the reader thread's alone
    std::thread m_Thread;
};

// Decodes the pictures a movie view shows, on a thread of its own: the view
// asks for the picture of a stream at a time of the stream's file, and takes
// the picture once it is there. A newer question replaces one not yet
// answered. The reader keeps the stream open and decodes on from the last
// picture when the next time lies a little ahead (playing); otherwise it seeks
// to the key picture before the time and decodes up to it. A picture is the
// last one whose time is not after the time asked for.
//
// Ask and Take are called from the UI thread; only the file named in a
// question is touched by the reader's thread, never the movie.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class SMovieFrameReader {
public:
    struct Question {
        std::string path;
        int stream = -1;
        int64_t tick = 0; // of the file's timeline, 1/44100 s
    };

    SMovieFrameReader();
    ~SMovieFrameReader();
    SMovieFrameReader(const SMovieFrameReader&) = delete;
    SMovieFrameReader& operator=(const SMovieFrameReader&) = delete;

    // Asks for the picture; the same question as the last one is not asked again.
    void Ask(const Question& question);
    // The picture of the last question answered, once, and the question it
    // answers; false when there is none newer than what was taken.
    bool Take(juce::Image& picture, Question& answered);
    // Whether a question is still being answered.
    bool Busy() const;

private:
    struct Decoder;
    void Run();

    mutable std::mutex m_Lock;
    std::condition_variable m_Wake;
    bool m_Stop = false;
    bool m_Asked = false;
    bool m_Working = false;
    Question m_Question;
    Question m_LastAsked;
    bool m_HaveAsked = false;
    bool m_Answered = false;
    juce::Image m_Picture;
    Question m_Answer;
    std::unique_ptr<Decoder> m_Decoder; // the reader thread's alone
    std::thread m_Thread;
};

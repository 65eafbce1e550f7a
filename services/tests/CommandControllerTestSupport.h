// The command controller's tests: a document controller whose sound
// controller records the transport instead of playing, and a command
// controller that opens its protected helpers.
#pragma once

#include "SCommandController.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSoundController.h"

#include <memory>
#include <string>
#include <vector>

namespace tf::test {

// Records the transport; the playhead is a plain time.
class RecordingSound : public SSoundController {
public:
    using SSoundController::SSoundController;
    bool IsPlaying() override { return playing; }
    bool Play(bool) override
    {
        calls.push_back("play");
        playing = true;
        return true;
    }
    bool Stop() override
    {
        calls.push_back("stop");
        playing = false;
        return true;
    }
    STime GetTime() override { return time; }
    bool SetTime(const STime& t, bool) override
    {
        calls.push_back("time " + std::to_string(t.GetDoubleValue()));
        time = t;
        return true;
    }
    STime GetLength() override { return STime(60.0); }

    bool playing = false;
    STime time{0.0};
    std::vector<std::string> calls;
};

// Opens the protected helpers to the tests; its recommended length can be
// scaled, as a derived controller fits lengths to the project.
class Commands : public SCommandController {
public:
    using SCommandController::GetNextHitTrackName;
    using SCommandController::GetRecommendedElementLength;
    using SCommandController::SCommandController;
    STime GetRecommendedElementLength(const STime& t, const STime& length) override
    {
        return STime(SCommandController::GetRecommendedElementLength(t, length).GetDoubleValue() * scale);
    }
    double scale = 1.0;
};

// The document with the stand-in in place of the sound controller.
class Document : public SProjectController {
public:
    using SProjectController::SProjectController;
    void Initialize() override
    {
        SetCommandController(std::make_unique<Commands>(GetProjectData()));
        auto sound = std::make_unique<RecordingSound>(GetProjectData());
        m_pSound = sound.get();
        SetSoundController(std::move(sound));
        GetCommandController()->SetProjectController(this);
        GetSoundController()->SetProjectController(this);
    }
    RecordingSound* m_pSound = nullptr;
};

} // namespace tf::test

// Projects as a Studio host sends them: a tone on the project's audio track
// (a real WAV file, its names not ASCII), and the project's XML as the text
// of a request (each byte one unit).
#pragma once

#include "AudioTestFiles.h"

#include "REVODatabase.h"
#include "SBroadcast.h"
#include "SDataBlock.h"
#include "SFileSpec.h"
#include "SProjectData.h"
#include "SSeqElementFile.h"
#include "SSeqTrack.h"
#include "SSoundFileMgr.h"
#include "SStretchSettings.h"
#include "SString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tf::test {

// The name the tone's track gets.
inline const char16_t* StudioToneTrackName()
{
    return u"Thème à l'été";
}

// Fills project's audio track with pieces of a tone written in folder, each a whole file, one after the other,
// seconds in all.
inline void AddStudioTone(SProjectData& project, const std::filesystem::path& folder, double seconds, int pieces = 1)
{
    const double piece = seconds / pieces;
    const std::filesystem::path tone = folder / ("tonë" + std::to_string(int(piece * 1000)) + ".wav");
    writeAudioFile(tone, makeSine(uint64_t(piece * 8000), 8000, 440.0, 0.3), "wav");
    SSoundFile* file = nullptr;
    EXPECT_EQ(SSoundFileMgr::Get()->OpenFile(nullptr, SFileSpec(SString::FromUTF8(tone.string())), &file,
                                             SSoundFileMgr::kLayersOptional, SSoundFileFlags(1), SStretchSettings()),
              0);
    SSeqTrackBaseVector tracks;
    project.GetTracks(tracks, SSeqTrackBase::kUsageAudio);
    auto* track = dynamic_cast<SSeqTrack*>(tracks.front().get());
    ASSERT_NE(track, nullptr);
    ASSERT_NE(file, nullptr);
    track->SetName(SString(StudioToneTrackName()));
    for (int i = 0; i < pieces; ++i)
        track->AddElement(SSeqElementFile::Make(STime(piece), file), STime(i * piece));
    SBroadcast::Get()->BroadcastAllWaiting();
}

// The project's XML as the text a host sends: each byte one unit.
inline std::u16string StudioProjectText(SProjectData& project)
{
    REVODatabase document;
    EXPECT_EQ(project.PrepProjectForSave(document), 0);
    SDataBlock block;
    EXPECT_TRUE(document.ExportXMLString(block));
    std::u16string text;
    const uint8_t* bytes = block.GetPtr();
    for (uint32_t i = 0; i < block.GetSize(); ++i)
        text.push_back(char16_t(bytes[i]));
    return text;
}

// Writes to projectText a project of a tone of seconds (its file in toneFolder) as the text a host sends, each
// unit one byte in UTF-8.
inline void WriteStudioToneProject(const std::filesystem::path& toneFolder, const std::filesystem::path& projectText,
                                   double seconds)
{
    ASSERT_TRUE(REVODatabase::InitializeXMLFramework());
    {
        SProjectData project;
        AddStudioTone(project, toneFolder, seconds);
        const std::u16string text = StudioProjectText(project);
        std::ofstream(projectText, std::ios::binary) << SString(text).ToUTF8();
    }
    SSoundFileMgr::Destroy();
    REVODatabase::TerminateXMLFramework();
}

} // namespace tf::test

// A generated library cue on disk for the element and re-arrangement tests:
// its blocking (the block file generator's XML, parsed), its main WAV and one
// WAV per layer, each opened as a real SSoundFile. The main file carries the
// blocking and holds the layer files (layer numbers 1, 2, ...), as the
// sound-file manager sets a cue up.
//
// Every file is 44.1 kHz mono 16-bit noise of its own seed, so a clip read
// from the wrong file or place does not match.
#pragma once

#include "AudioTestFiles.h"
#include "BlockFileGenerator.h"
#include "REVODatabase.h"
#include "SCueBlockingInfo.h"
#include "SFileSpec.h"
#include "SSoundFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tf::test {

// A cue of one block of 4 s, beginning and ending, with the given layers.
inline tf::gen::GeneratedCue OneBlockCue(int32_t uid, const std::string& name, int32_t layers)
{
    tf::gen::GeneratedCue cue;
    cue.uid = uid;
    cue.name = name;
    cue.bpm = 120.0;
    cue.layers = layers;
    tf::gen::GeneratedBlock block;
    block.name = "B1";
    block.start = 0.0;
    block.length = 4.0;
    block.flags = tf::gen::BlockFileGenerator::kBeginning | tf::gen::BlockFileGenerator::kEnding;
    cue.blocks.push_back(block);
    return cue;
}

class GeneratedCueFiles {
public:
    static constexpr int kRate = 44100;

    // cue.layers layer files are made; the files last as long as the cue's
    // blocks plus the given tail (seconds).
    explicit GeneratedCueFiles(const tf::gen::GeneratedCue& cue, double tail = 0.0) : m_Cue(cue)
    {
        m_bXml = REVODatabase::InitializeXMLFramework();
        const std::string xml = tf::gen::BlockFileGenerator::FileXML({cue});
        m_Doc.ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size()));
        const SString path = SString(u"/Libraries/Library/Cue[@UID=") +
                             REVOBase::MakeXPathLiteral(SString::FromUTF8(std::to_string(cue.uid))) + SString(u"]");
        xercesc::DOMNode* node = m_Doc.FindOneOf(path, m_Doc.GetDocument());
        if (node != nullptr)
            m_pBlocking = std::make_unique<SCueBlockingInfo>(&m_Doc, node, nullptr);

        const double seconds = (cue.blocks.empty() ? 1.0 : cue.blocks.back().start + cue.blocks.back().length) + tail;
        m_Frames = static_cast<uint64_t>(std::ceil(seconds * kRate));
        m_Main = OpenNoise("cue.wav", 1);
        m_Main->SetDisplayName(SString::FromUTF8(cue.name));
        for (int32_t layer = 1; layer <= cue.layers; ++layer) {
            SSoundFilePtr file = OpenNoise("layer" + std::to_string(layer) + ".wav", 100 + layer);
            file->SetLayerNumber(static_cast<uint32_t>(layer));
            file->SetDisplayName(SString::FromUTF8("Layer " + std::to_string(layer)));
            m_Main->GetCreateFileVector()->push_back(file);
        }
        if (m_pBlocking) {
            m_pBlocking->SetSoundFile(m_Main.get());
            m_Main->SetBlocking(m_pBlocking.get());
        }
    }
    ~GeneratedCueFiles()
    {
        if (m_Main)
            m_Main->SetBlocking(nullptr);
        m_Main.reset();
        m_pBlocking.reset();
        m_Doc.Close();
        if (m_bXml)
            REVODatabase::TerminateXMLFramework();
    }
    GeneratedCueFiles(const GeneratedCueFiles&) = delete;
    GeneratedCueFiles& operator=(const GeneratedCueFiles&) = delete;

    // All set up: the blocking found and every file open.
    bool IsReady() const
    {
        if (!m_pBlocking || !m_Main->IsFileOpen())
            return false;
        for (const SSoundFilePtr& layer : *m_Main->GetCreateFileVector())
            if (!layer->IsFileOpen())
                return false;
        return true;
    }
    SSoundFile* File() const { return m_Main.get(); }
    SSoundFile* Layer(uint32_t number) const { return (*m_Main->GetCreateFileVector())[number - 1].get(); }
    SCueBlockingInfo* Blocking() const { return m_pBlocking.get(); }
    const tf::gen::GeneratedCue& Cue() const { return m_Cue; }
    double Seconds() const { return static_cast<double>(m_Frames) / kRate; }

private:
    SSoundFilePtr OpenNoise(const std::string& name, uint32_t seed)
    {
        const auto path = m_Dir.path() / name;
        writeAudioFile(path, makeNoise(1, m_Frames, kRate, 16, seed), "wav");
        auto file = std::make_shared<SSoundFile>();
        EXPECT_EQ(file->Open(SFileSpec(SString::FromUTF8(path.string()))), 0) << name;
        return file;
    }

    tf::gen::GeneratedCue m_Cue;
    bool m_bXml = false;
    ScopedTempDir m_Dir;
    REVODatabase m_Doc;
    std::unique_ptr<SCueBlockingInfo> m_pBlocking;
    uint64_t m_Frames = 0;
    SSoundFilePtr m_Main;
};

} // namespace tf::test

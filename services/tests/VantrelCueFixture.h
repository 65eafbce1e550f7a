// A sound-file manager fixture whose library's cue 2 ("Layered") is the
// section cue of the vantrel tests (8 beats a block), with its main file and
// two layer files of 29 s in the sound-files folder.
#pragma once

#include "SoundFileMgrTestSupport.h"
#include "VantrelTestSupport.h"

namespace tf::test {

class VantrelCueFixture : public SoundFileMgrFixture {
protected:
    void SetUp() override
    {
        SoundFileMgrFixture::SetUp();
        tf::gen::GeneratedCue cue = vantreltest::SectionCue(8);
        cue.uid = 2;
        cue.name = "Layered";
        WriteText(m_Common / "Encoding" / "lib1.pwx", vantreltest::Gen::FileXML({cue}));
        for (const char* name : {"Cue2.wav", "Cue2_Bass.wav", "Cue2_Drums.wav"})
            WriteTone(SoundFiles() / name, 29.0);
    }
};

} // namespace tf::test

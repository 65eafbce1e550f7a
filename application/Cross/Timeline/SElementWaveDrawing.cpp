#include "SElementWaveDrawing.h"

#include "SDraw.h"
#include "SElementBase.h"
#include "SSoundClip.h"
#include "SSoundFile.h"
#include "STimelineColors.h"
#include "STimelineItemScale.h"
#include "STimelineView.h"
#include "SWaveDataSummary.h"

#include <algorithm>

void DrawElementWaveform(SDraw& d, const STimelineItemScale& item, SElementBase& element, const SRect& area)
{
    const STimelineView* view = item.GetTimeline();
    SSoundFile* file = element.GetSourceFile();
    if (view == nullptr || file == nullptr)
        return;
    SWaveDataSummary& summary = file->GetWaveDataOrQueueFile();
    const uint32_t clips = element.GetNumSoundClips();
    if (summary.GetLoadState() != SWaveDataSummary::kLoaded || clips == 0)
        return;
    summary.SetDisplayFrameLength(view->GetScale());
    uint32_t index = 0;
    SSoundClip sound;
    element.GetSoundClip(index, sound);
    // Both channels where the file has two; a mono file's summary has no
    // right channel, and asking for both would find nothing.
    const long channels = summary.IsRChannelDataLoaded() ? 3 : 1;
    const SColor& body = STimelineColors::Entry(51);
    const SColor& edge = STimelineColors::Entry(52);
    for (int32_t x = area.Left(); x < area.Right(); ++x) {
        STime t = item.GetTime(x);
        if (t < STime(0.0))
            t = STime(0.0);
        // Columns before the current clip stay empty; past its end the next
        // clip takes over, and past the last one nothing follows.
        if (t < sound.GetStart())
            continue;
        bool ended = false;
        while (!(t < sound.GetStop())) {
            if (++index >= clips) {
                ended = true;
                break;
            }
            element.GetSoundClip(index, sound);
        }
        if (ended)
            break;
        if (t < sound.GetStart())
            continue;
        const long frame = view->TimeToPixels(sound.GetSourceRange().GetStart() + t - sound.GetStart());
        SWaveDataSummary::Frame pair;
        if (!summary.RetrieveDisplayFrame(frame, pair, channels))
            continue;
        const int32_t y1 = item.ValueToV(pair.first);
        int32_t y2 = item.ValueToV(pair.second);
        y2 = std::max(y2, y1) - 1;
        if (y1 < y2) {
            d.Line(x, y1 + 1, x, y2, body);
            d.Pixel(x, y1, edge);
        }
        d.Pixel(x, y2, edge);
    }
}

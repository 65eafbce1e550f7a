// The stored window layout ("juce_window_positions") as a damaged or edited
// settings file may hold it: reading must hold for any text, never reach past
// the strip records, and a string it reads must come back unchanged from a
// save and read again.
//
// The setting reaches the manager as SUserPrefs hands it over: a UTF-16 value
// turned into a juce::String through SString, so always well-formed text.
// The bytes are decoded the lenient way (an invalid byte becomes U+FFFD) to
// give the same kind of text; JUCE's own UTF-8 constructor expects valid
// UTF-8 and is not what the program calls.
#include "SString.h"
#include "SWindowLayoutManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const juce::String text =
        SString::FromUTF8Lenient(std::string_view(reinterpret_cast<const char*>(data), size)).GetJuceString();
    SWindowLayoutManager layout;
    const bool readable = layout.RestoreStateFromString(text);
    const int strips = layout.GetNumberHorizontalStrips();
    if (strips > SWindowLayoutManager::kMaxStrips)
        std::abort();
    volatile long sink = 0;
    for (unsigned int s = 0; s < 4; ++s) {
        if (layout.GetNumberWindowsInStrip(s) > SWindowLayoutManager::kMaxWindowsInStrip)
            std::abort();
        sink = sink + layout.GetHorizontalStripPosition(s);
        for (unsigned int w = 0; w < 10; ++w)
            sink = sink + layout.GetWindowPosition(w, s);
    }
    const juce::String saved = layout.SaveStateToString();
    SWindowLayoutManager again;
    const bool readAgain = again.RestoreStateFromString(saved);
    // Whatever was read is saved in a form that reads back whole.
    if (strips >= 0 && (!readAgain || again.SaveStateToString() != saved))
        std::abort();
    if (readable && !readAgain)
        std::abort();
    return 0;
}

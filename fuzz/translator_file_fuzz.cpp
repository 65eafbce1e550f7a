// Feeds arbitrary bytes to the translator-file import as a returned translation,
// then reads the imported texts back with values filled in. A translation that
// reached the database must keep the fields and control codes of its English
// text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzScratch.h"
#include "FuzzXML.h"
#include "SStringFields.h"
#include "SText.h"

namespace {

struct Setup {
    std::filesystem::path folder;
    std::filesystem::path input;
    Setup()
    {
        if (!tf::fuzz::StartXML())
            __builtin_trap();
        folder = tf::fuzz::ScratchFolder::Get();
        input = folder / "returned.txt";
        const auto database = folder / "Fuzz.kxl";
        std::ofstream(database) << "<Strings language=\"en\"><Package name=\"Fuzz\" group=\"G\" platform=\"Cross\">"
                                   "<File>Cross/Fuzz/SFuzz.cpp</File><Language type=\"en\">"
                                   "<String ID=\"HELLO\" hash=\"0000BEEF\">Hello %s of #PRODUCT#</String>"
                                   "<String ID=\"COUNT\" hash=\"0000CAFE\">%d files in %s</String>"
                                   "<String ID=\"PLAIN\" hash=\"0000F00D\">Plain</String>"
                                   "</Language></Package></Strings>";
        const SFileSpec spec(SString::FromUTF8(database.string()));
        if (!SText::Get()->Open(&spec))
            __builtin_trap();
        SText::SetWarningHandler([](const SString&) {});
    }
    ~Setup() { SText::Destroy(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    std::ofstream(setup.input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    SText* text = SText::Get();
    uint32_t set = 0, unusable = 0;
    text->ImportTranslatorFile(SFileSpec(SString::FromUTF8(setup.input.string())), set, unusable);

    auto package = text->GetPackageByName(SString(u"Fuzz"));
    if (!package)
        __builtin_trap();
    for (int value = 2; value <= 9; ++value) {
        const auto language = static_cast<eLanguageType>(value);
        for (const char16_t* id : {u"HELLO", u"COUNT", u"PLAIN"}) {
            const SString translation = package->GetString(SString(id), language);
            if (translation.IsEmpty())
                continue;
            if (!SStringFields::SamePlaceholders(package->GetString(SString(id), kLanguageEnglish), translation))
                __builtin_trap();
        }
        text->SetLanguage(language);
        auto pak = text->GetStringPak("SFuzz");
        (void)pak->GetString("HELLO", SString(u"value"), SString(u"second"));
        (void)pak->GetString("COUNT", SString(u"3"), SString(u"x"));
    }
    return 0;
}

#include "SLanguageTypes.h"
#include "SStringFields.h"
#include "SStringPackage.h"

#include <gtest/gtest.h>

TEST(LanguageTypes, CodesAndNamesBothWays)
{
    for (int value = 1; value <= 11; ++value) {
        const auto language = static_cast<eLanguageType>(value);
        EXPECT_EQ(StringToLanguage(LanguageToString(language)), language) << value;
    }
    EXPECT_EQ(StringToLanguage(SString(u"pt-br")), kLanguagePortugueseBrazil);
    EXPECT_EQ(LanguageToLocale(kLanguagePortugueseBrazil), SString(u"portuguese brazil"));
    EXPECT_EQ(StringToLanguage(SString(u"PT-BR")), kLanguageNone);
    EXPECT_EQ(StringToLanguage(SString()), kLanguageNone);
    EXPECT_TRUE(LanguageToString(static_cast<eLanguageType>(12)).IsEmpty());
    EXPECT_TRUE(LanguageToString(kLanguageNone).IsEmpty());
    EXPECT_TRUE(LanguageToLocale(kLanguageUpperCase).IsEmpty());
    EXPECT_EQ(TranslateLanguage(kLanguagePigLatin), kLanguageEnglish);
    EXPECT_EQ(TranslateLanguage(kLanguageUpperCase), kLanguageEnglish);
    EXPECT_EQ(TranslateLanguage(kLanguageGerman), kLanguageGerman);

    EXPECT_EQ(PlatformToString(kPlatformWin), SString(u"Win"));
    EXPECT_TRUE(PlatformToString(kPlatformCrossOrWin).IsEmpty());
    EXPECT_EQ(StringToPlatform(SString(u"Mac")), kPlatformMac);
    EXPECT_EQ(StringToPlatform(SString(u"win")), kPlatformNone);
}

TEST(LanguageTypes, TestLanguageTransformations)
{
    struct Case {
        eLanguageType language;
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {kLanguagePigLatin, u"Hello world", u"Elloha orldwa"},
        {kLanguagePigLatin, u"#PRODUCT# %s &File apple Under", u"#PRODUCT# %s &File apple Under"},
        {kLanguagePigLatin, u"b yes 100%", u"ba esya 100%"},
        {kLanguagePigLatin, u"B", u"Ba"},
        {kLanguagePigLatin, u"two  blanks ", u"wota  lanksba"},
        {kLanguageUpperCase, u"Hello #PRODUCT# %d x%y", u"HELLO #PRODUCT# %d x%y"},
        {kLanguageUpperCase, u"  padded\r\n", u"PADDED"},
        {kLanguageGerman, u"  Hello  ", u"  Hello  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SStringPackage::ProcessStringForLanguage(SString(c.text), c.language), SString(c.expected))
            << SString(c.text);
}

TEST(StringFields, FieldsAndControlCodes)
{
    const auto fields = SStringFields::GetFormatFields(SString(u"%s of %-5.2f, 100%% %I64d %lld %q %"));
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0], SString(u"%s"));
    EXPECT_EQ(fields[1], SString(u"%-5.2f"));
    EXPECT_EQ(fields[2], SString(u"%I64d"));
    EXPECT_EQ(fields[3], SString(u"%lld"));

    EXPECT_TRUE(SStringFields::SamePlaceholders(SString(u"Hello %s at #VERSION# of #PRODUCT#"),
                                                SString(u"#PRODUCT# #VERSION#: Hallo %s")));
    EXPECT_FALSE(SStringFields::SamePlaceholders(SString(u"%d of %s"), SString(u"%s of %d")));
    EXPECT_FALSE(SStringFields::SamePlaceholders(SString(u"Hello %s"), SString(u"Hallo %s%n")));
    EXPECT_FALSE(SStringFields::SamePlaceholders(SString(u"About #PRODUCT#"), SString(u"Info")));
    EXPECT_TRUE(SStringFields::SamePlaceholders(SString(u"100%% done"), SString(u"fertig")));
}

TEST(StringFields, FillNeverInterpretsTheText)
{
    const SString first(u"A"), second(u"B");
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"%s and %s", u"A and B"},     {u"%d, %.2f, %x", u"A, B, "},   {u"%n%n%n%s", u"AB"},
        {u"100%% of %s", u"100% of A"}, {u"trailing %", u"trailing %"}, {u"%5 apples %s", u"%5 apples A"},
        {u"%*.*s|%S", u"A|B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SStringFields::Fill(SString(c.text), first, second), SString(c.expected)) << SString(c.text);
}

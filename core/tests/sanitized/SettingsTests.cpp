/*
 * Checks a per-user and a machine-wide settings class against hand-written tables of value names
 * and defaults. Macros expand the classes' own key lists into records whose closures call the
 * named getters, setters and resets. A shared walk takes each record from its default to another
 * value, back by reset and away again, comparing the class's accessors with generic reads by value
 * name. It ends with the keys changed on purpose, so that the tests can then see what a purge
 * restores. Both classes are singletons that the tests give a key path before storing, and the
 * fixture destroys them after each test.
 */
#include "SAppPrefs.h"
#include "SUserPrefs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <map>

using tf::test::ReadFileBytes;
using tf::test::ScopedEnv;
using tf::test::ScopedHome;

namespace {

// Backslashes separate the levels of the key. The password test spells out the file path that the
// last two levels lead to, so a change here has to be matched there.
const SString kProductKey(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1");

// The registry vocabulary: value name -> kind and default, written out on its own so
// that a slip in the classes' key lists shows up here.
const std::map<std::u16string, std::string> kExpectedUserKeys = {{u"AfterEffects_folder_option", "Int 0"},
                                                                 {u"AfterEffects_sample_rate", "Int 3"},
                                                                 {u"AfterEffects_bit_depth", "Int 0"},
                                                                 {u"AfterEffects_file_type", "Int -1"},
                                                                 {u"AfterEffects_export_path", "String "},
                                                                 {u"PremElem_folder_option", "Int 0"},
                                                                 {u"PremElem_sample_rate", "Int 3"},
                                                                 {u"PremElem_bit_depth", "Int 0"},
                                                                 {u"PremElem_file_type", "Int -1"},
                                                                 {u"PremElem_export_path", "String "},
                                                                 {u"PremPro_folder_option", "Int 0"},
                                                                 {u"PremPro_sample_rate", "Int 3"},
                                                                 {u"PremPro_bit_depth", "Int 0"},
                                                                 {u"PremPro_file_type", "Int -1"},
                                                                 {u"PremPro_export_path", "String "},
                                                                 {u"SonyVegas_folder_option", "Int 0"},
                                                                 {u"SonyVegas_sample_rate", "Int 3"},
                                                                 {u"SonyVegas_bit_depth", "Int 0"},
                                                                 {u"SonyVegas_file_type", "Int -1"},
                                                                 {u"SonyVegas_export_path", "String "},
                                                                 {u"FCPX_folder_option", "Int 0"},
                                                                 {u"FCPX_sample_rate", "Int 3"},
                                                                 {u"FCPX_bit_depth", "Int 0"},
                                                                 {u"FCPX_file_type", "Int -1"},
                                                                 {u"FCPX_export_path", "String "},
                                                                 {u"FCPX_orvalon_keyword", "Bool 1"},
                                                                 {u"FCPX_create_library", "Bool 1"},
                                                                 {u"fcp_import_export_folder_type", "Int 0"},
                                                                 {u"fcp_import_export_folder_path", "String "},
                                                                 {u"fcp_import_create_placeholder", "Bool 1"},
                                                                 {u"fcp_import_editing_points", "Bool 1"},
                                                                 {u"fcp_import_scoring_markers", "Bool 1"},
                                                                 {u"fcp_import_untyped_markers", "Bool 0"},
                                                                 {u"fcp_export_bit_Level", "Int 0"},
                                                                 {u"fcp_export_format", "Int 3"},
                                                                 {u"fcp_export_file_type", "Int 1"},
                                                                 {u"AppLink_Selected_Option", "Int 0"},
                                                                 {u"export_template_string", "String "},
                                                                 {u"online_login_name", "String "},
                                                                 {u"online_remember_password", "Bool 1"},
                                                                 {u"online_download_automatically", "Bool 0"},
                                                                 {u"dont_show_store_connect", "Bool 0"},
                                                                 {u"ok_to_use_internet", "Bool 1"},
                                                                 {u"Show_consumer_cues", "Bool 1"},
                                                                 {u"auto_update", "Bool 1"},
                                                                 {u"last_update_time", "Double 0"},
                                                                 {u"next_update_time", "Double 0"},
                                                                 {u"update_frequency", "Int 1"},
                                                                 {u"update_version", "Int 1"},
                                                                 {u"application_version_last_used", "String "},
                                                                 {u"main_app_window_position", "Rect 0,0,0,0"},
                                                                 {u"time_line_window_position", "Rect 0,0,0,0"},
                                                                 {u"video_window_position", "Rect 0,0,0,0"},
                                                                 {u"block_window_position", "Rect 0,0,0,0"},
                                                                 {u"tempesto_window_position", "Rect 0,0,0,0"},
                                                                 {u"juce_window_positions", "String "},
                                                                 {u"juce_window_maximized", "Bool 0"},
                                                                 {u"file_bar_splitter_position", "Int -1"},
                                                                 {u"spotting_bar_splitter_position", "Int -1"},
                                                                 {u"logging_window_toolbar_info", "Int -1"},
                                                                 {u"allow_wide_layout", "Bool 1"},
                                                                 {u"VisualStyle", "Int 1"},
                                                                 {u"first_run_ui", "Int 0"},
                                                                 {u"show_ZV_at_startup", "Bool 1"},
                                                                 {u"show_timeline_with_new_document", "Bool 1"},
                                                                 {u"recently_used_files", "String "},
                                                                 {u"open_document", "String "},
                                                                 {u"ZV_default_length2", "Double 30"},
                                                                 {u"auto_scroll", "Bool 1"},
                                                                 {u"auto_snap", "Bool 1"},
                                                                 {u"auto_audition", "Bool 0"},
                                                                 {u"collapse_track_by_default", "Bool 0"},
                                                                 {u"track_height_type", "Int 1"},
                                                                 {u"show_wave", "Bool 1"},
                                                                 {u"show_volume", "Bool 0"},
                                                                 {u"frame_rate", "Int 30"},
                                                                 {u"sound_device", "Int 0"},
                                                                 {u"sound_buffer_size", "Int 1"},
                                                                 {u"sound_compat_mode", "Bool 0"},
                                                                 {u"preview_with_timeline", "Bool 0"},
                                                                 {u"jukebox", "Bool 0"},
                                                                 {u"tempesto_scope_owned_titles", "Bool 1"},
                                                                 {u"tempesto_scope_store", "Bool 1"},
                                                                 {u"tempesto_scope_ml_music", "Bool 1"},
                                                                 {u"tempesto_scope_sl_music", "Bool 1"},
                                                                 {u"tempesto_scope_sound_fx", "Bool 0"},
                                                                 {u"tempesto_scope_custom", "Bool 1"},
                                                                 {u"tempesto_scope_royalty_free", "Bool 1"},
                                                                 {u"tempesto_scope_rights_managed", "Bool 1"},
                                                                 {u"search_scope_1_type", "Int 5"},
                                                                 {u"search_scope_2_type", "Int 4"},
                                                                 {u"lib_copy_at_mount", "Bool 0"},
                                                                 {u"using_default_library_folder", "Bool 1"},
                                                                 {u"tell_user_once", "Int 0"},
                                                                 {u"user_data_migrated", "Bool 0"}};

// The texts have the form that Describe produces: the kind, a space, then the value, with nothing
// after the space for an empty string. The table is compared as a whole, so a key missing on
// either side fails the test.
const std::map<std::u16string, std::string> kExpectedAppKeys = {
    {u"is_first_run", "Bool 1"},
    {u"strict_export_naming", "Bool 1"},
    {u"embed_project_data_in_exported_files", "Bool 1"},
    {u"is_driver_blacklisted", "Bool 0"},
    {u"is_consumer_app", "Bool 0"},
    {u"affiliate", "String "},
    {u"date_first_run", "String "},
    {u"cipher_key_text", "String Tenorfield data files 3337ee0377216d984a9ebe5c"},
    {u"scrambler_key", "String C8B35BFD9A3FBA98727095FFE584F414119380C2AD1F0E07"}};

// The argument's type picks the overload. TF_ONE_KEY converts each default to its kind's type
// first, so that a flag written as a plain number still comes out as Bool and not as Int.
std::string Describe(int32_t v)
{
    return "Int " + std::to_string(v);
}
std::string Describe(bool v)
{
    return std::string("Bool ") + (v ? "1" : "0");
}
std::string Describe(double v)
{
    std::string s = std::to_string(v);
    // to_string gives six decimals, and the zeros at the end are cut: 31.500000 becomes 31.5 and
    // 30.000000 becomes "30.". The scan stops at the decimal point at the latest, so the zero that
    // belongs to 30 itself is kept.
    s.erase(s.find_last_not_of('0') + 1);
    // A whole number is left with a bare point, which goes too, so that 30 reads "Double 30" as in
    // the table.
    if (s.back() == '.')
        s.pop_back();
    return "Double " + s;
}
std::string Describe(const SString& v)
{
    return "String " + v.ToUTF8();
}
std::string Describe(const SRect& r)
{
    // The edges go in the order left, top, right, bottom, which the tables follow as well.
    return "Rect " + std::to_string(r.Left()) + "," + std::to_string(r.Top()) + "," + std::to_string(r.Right()) + "," +
           std::to_string(r.Bottom());
}

// What the store holds under a value name, described like a default.
std::string Stored(const SPrefs& p, const std::u16string& key, const std::string& kind)
{
    // The generic getter is used here instead of the class's named one. A setter that wrote under
    // a wrong name, or as another kind, would otherwise go unnoticed, because its own getter could
    // make the same slip.
    if (kind == "Int")
        return Describe(p.GetIntegerValue(SString(key)));
    // to_string shows the number that the getter returns, which is 0 or 1 for a bool, so the text
    // matches what Describe gives for a flag.
    if (kind == "Bool")
        return "Bool " + std::to_string(p.GetBooleanValue(SString(key)));
    if (kind == "Double")
        return Describe(p.GetDoubleValue(SString(key)));
    if (kind == "String")
        return Describe(p.GetStringValue(SString(key)));
    // Any kind not named above is read as a rectangle, so a new kind needs a branch of its own
    // before this line.
    return Describe(p.GetRectValue(SString(key)));
}

// The Other overloads yield a value that differs from the default, because a setter that did
// nothing would pass if the two were equal. Here 3 becomes 10 and -1 becomes 6. The largest
// default in the tables is 30, far from where the sum would overflow.
int32_t Other(int32_t v)
{
    return v + 7;
}
bool Other(bool v)
{
    return !v;
}
// 1.5 has an exact binary form, so 30 becomes exactly 31.5 and the comparison as text isn't upset
// by rounding.
double Other(double v)
{
    return v + 1.5;
}
// The default is ignored. The fixed text holds an equals sign, a space and a letter outside ASCII,
// since the values are kept in a text file of name=value lines and these must come back unchanged.
SString Other(const SString&)
{
    return SString(u"x=y é");
}
// The right edge must lie beyond the left and the bottom beyond the top. The window position
// getter returns an empty rectangle for anything else, and the walk would then fail on a correct
// class.
SRect Other(const SRect&)
{
    return SRect(1, 2, 30, 40);
}

// One key seen through the class's own accessors.
struct KeyAccess {
    // The value name in the store, which is also the key in the expected tables.
    std::u16string key;
    // The macro's kind word as text, which Stored uses to choose its getter.
    std::string kind;
    // The default from the class's own list, as opposed to the one in the expected table.
    std::string defaultText;
    // The closures refer to the settings object without owning it, so a record may only be used
    // until that object is destroyed.
    std::function<std::string()> get;
    std::function<bool()> setOther; // stores a value other than the default
    // What get must return once setOther has run.
    std::string otherText;
    std::function<void()> reset;
};

// Needs a store in which none of the keys has been written yet. A failed ASSERT only leaves this
// function, not the calling test, so the purge checks still run, perhaps with some keys never
// changed.
template <typename Prefs>
void WalkKeys(Prefs& prefs, const std::vector<KeyAccess>& keys, const std::map<std::u16string, std::string>& expected)
{
    std::map<std::u16string, std::string> actual;
    for (const auto& k : keys)
        actual[k.key] = k.defaultText;
    // Both maps are sorted by value name, so the order of the class's list doesn't matter. Names,
    // kinds and defaults are all compared here before anything is stored.
    EXPECT_EQ(actual, expected);

    for (const auto& k : keys) {
        // Adds the value name to any failure in this pass, as the same lines run for the whole
        // list.
        SCOPED_TRACE(SString(k.key).ToUTF8());
        EXPECT_EQ(k.get(), k.defaultText) << "fresh store";
        ASSERT_TRUE(k.setOther());
        EXPECT_EQ(k.get(), k.otherText);
        // The getter has just agreed with the setter; this confirms that the pair also uses the
        // agreed value name and kind.
        EXPECT_EQ(Stored(prefs, k.key, k.kind), k.otherText) << "stored under its value name";
        k.reset();
        EXPECT_EQ(k.get(), k.defaultText);
        // For a string only the getter is checked after a reset. The other kinds must have their
        // default written out in the store.
        if (k.kind != "String") {
            EXPECT_EQ(Stored(prefs, k.key, k.kind), k.defaultText) << "reset writes the default";
        }
        // Changed once more after the reset, because a purge could not be seen to do anything to a
        // value already at its default.
        ASSERT_TRUE(k.setOther());
    }
}

// The second argument is itself a macro, which applies TF_ONE_KEY to each of its entries. The
// lambda is called on the spot and yields the filled vector.
#define TF_KEY_ACCESS(prefs, list)                                                                                     \
    [&] {                                                                                                              \
        std::vector<KeyAccess> keys;                                                                                   \
        list(TF_ONE_KEY) return keys;                                                                                  \
    }()
// Must be expanded where the settings object is called p, because the closures use that name. For
// example Int, FrameRate, frame_rate and 30 give a record that reads with GetFrameRate, stores 37
// with SetFrameRate and goes back with ResetFrameRate.
#define TF_ONE_KEY(kind, stem, key, def)                                                                               \
    keys.push_back({key, #kind, Describe(tf_prefs::kind##Type(def)), [&] { return Describe(p.Get##stem()); },          \
                    [&] { return p.Set##stem(Other(tf_prefs::kind##Type(def))); },                                     \
                    Describe(Other(tf_prefs::kind##Type(def))), [&] { p.Reset##stem(); }});

class SettingsTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the singletons go while the temporary
    // home is still in place. Without this they would outlive the test and carry its key path and
    // values into the next.
    void TearDown() override
    {
        SUserPrefs::Destroy();
        SAppPrefs::Destroy();
    }
    // GoogleTest builds a new fixture for each test, so each has its own home, and the user
    // settings file lies below it.
    ScopedHome m_Home;
};

} // namespace

TEST_F(SettingsTest, EveryUserKeyHasItsDefaultGetterSetterAndReset)
{
    SUserPrefs& p = *SUserPrefs::Get();
    // Has to come before the walk: without a key path the getters answer with defaults and the
    // setters fail.
    p.SetPath(kProductKey);
    const std::vector<KeyAccess> keys = TF_KEY_ACCESS(p, TF_USERPREFS_KEYS);
    WalkKeys(p, keys, kExpectedUserKeys);

    // Every value differs from its default now; a purge writes every default back.
    p.Purge();
    // As in the walk, strings are checked through their getter alone, the other kinds in the store
    // as well.
    for (const auto& k : keys) {
        if (k.kind != "String") {
            EXPECT_EQ(Stored(p, k.key, k.kind), k.defaultText) << SString(k.key);
        }
        EXPECT_EQ(k.get(), k.defaultText) << SString(k.key);
    }
}

TEST_F(SettingsTest, EveryMachineKeyHasItsDefaultAndPurgeKeepsTheEdition)
{
    const tf::test::ScopedTempDir machine;
    // Names the directory in which the machine-wide values.txt is written. It is set before the
    // first Get, so that the object never works with the real machine's settings.
    ScopedEnv machineEnv("TENORFIELD_MACHINE_CONFIG", machine.path().string());
    SAppPrefs& p = *SAppPrefs::Get();
    p.SetPath(kProductKey);
    const std::vector<KeyAccess> keys = TF_KEY_ACCESS(p, TF_APPPREFS_KEYS);
    WalkKeys(p, keys, kExpectedAppKeys);
    // The flag is 0 by default and the walk left it at 1. The file shows it as a dword of eight
    // hex digits.
    EXPECT_NE(ReadFileBytes(machine.path() / "values.txt").find("is_driver_blacklisted=dword:00000001"),
              std::string::npos);

    p.Purge();
    // The walk turned this flag from its default 0 to 1, so reading true means that the purge left
    // it alone. The affiliate text and the first-run flag were changed in the same way and must be
    // back at empty and true.
    EXPECT_TRUE(p.GetConsumerApp()) << "the edition flag survives a purge";
    EXPECT_TRUE(p.GetAffiliate().IsEmpty());
    EXPECT_TRUE(p.GetFirstRun());
}

TEST_F(SettingsTest, StoredMarkersAndOddValuesReadAsTheRulesSay)
{
    SUserPrefs& p = *SUserPrefs::Get();
    // A getter without a key path falls back on its default, while a setter reports failure
    // instead of dropping the value silently.
    EXPECT_EQ(p.GetFrameRate(), 30) << "no key path yet";
    EXPECT_FALSE(p.SetFrameRate(25));
    p.SetPath(kProductKey);

    // The largest 32-bit integer can be stored but reads as if no value were there, so the getter
    // gives its default of 30.
    ASSERT_TRUE(p.SetFrameRate(0x7FFFFFFF));
    EXPECT_EQ(p.GetFrameRate(), 30);
    // The largest double plays the same part for values of that kind.
    ASSERT_TRUE(p.SetZVDefaultLength(DBL_MAX));
    EXPECT_EQ(p.GetZVDefaultLength(), 30.0);
    // Only a stored 1 is shown to read as true; 2 reads as false. As this flag is true by default,
    // the false must come from the stored number and not from a fallback.
    ASSERT_TRUE(p.SetIntegerValue(u"auto_snap", 2));
    EXPECT_FALSE(p.GetAutoSnap());
    ASSERT_TRUE(p.SetIntegerValue(u"auto_snap", 1));
    EXPECT_TRUE(p.GetAutoSnap());
    // Left and right are both 100, so the width is 0. The setter takes it, but the getter returns
    // an empty rectangle.
    ASSERT_TRUE(p.SetMainAppWindowPosition(SRect(100, 10, 100, 50)));
    EXPECT_TRUE(p.GetMainAppWindowPosition() == SRect());
    // The bottom at 40 lies above the top at 50, a height of -10, which is treated like no area at
    // all.
    ASSERT_TRUE(p.SetMainAppWindowPosition(SRect(100, 50, 300, 40)));
    EXPECT_TRUE(p.GetMainAppWindowPosition() == SRect());
    // An empty string is a value that can be stored, not an error.
    ASSERT_TRUE(p.SetExportTemplateString(SString()));
    EXPECT_TRUE(p.GetExportTemplateString().IsEmpty());
}

TEST_F(SettingsTest, TheStorePasswordNeverReachesTheSettingsFile)
{
    // No Secret Service in the test run: the password is not kept anywhere.
    ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "");
    SUserPrefs& p = *SUserPrefs::Get();
    p.SetPath(kProductKey);
    // Plants a password in the plain settings, so that the checks below can show it is cleared out
    // and not merely left unused.
    ASSERT_TRUE(p.SetStringValue(u"online_login_password", u"left-by-an-old-version"));
    // With nowhere to keep the password the setter must report failure, and must not fall back on
    // the settings file.
    EXPECT_FALSE(p.SetOnlineLoginPassword(u"s3cret-pw"));
    EXPECT_TRUE(p.GetOnlineLoginPassword().IsEmpty());
    // Read only after both the setter and the getter have run, so neither of them may have written
    // the new password or left the planted one.
    const std::string file = ReadFileBytes(m_Home.path() / ".config/Orvalon Software/Tenorfield6.1/values.txt");
    EXPECT_EQ(file.find("s3cret-pw"), std::string::npos);
    EXPECT_EQ(file.find("left-by-an-old-version"), std::string::npos);
    // The login name is an ordinary setting and can still be stored. The remember flag keeps its
    // default of true although the password could not be kept.
    EXPECT_TRUE(p.SetOnlineLoginName(u"someone"));
    EXPECT_TRUE(p.GetOnlineRememberPassword());
}

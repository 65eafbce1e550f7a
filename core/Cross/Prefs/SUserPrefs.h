// SUserPrefs: the settings of the current user, one value per key under the
// per-user settings key (export choices per video-editor host, store account,
// update times, layout, search scopes, playback and timeline options).
//
// A singleton: Get creates it on first use, Destroy deletes it; used from the
// user-interface thread only. Until SetPath has named the key every getter gives
// its default and every setter false. Every key has GetStem, SetStem and ResetStem
// (see SPrefsAccessors.h); the store password is kept apart from the other values
// (see GetOnlineLoginPassword).
#pragma once

#include "SPrefsAccessors.h"

#include <memory>

// The export keys shared by the video-editor hosts: "<host>_folder_option" ...
#define TF_USERPREFS_HOST_KEYS(X, host)                                                                                \
    X(Int, host##FolderOption, u"" #host "_folder_option", 0)                                                          \
    X(Int, host##SampleRate, u"" #host "_sample_rate", 3)                                                              \
    X(Int, host##BitDepth, u"" #host "_bit_depth", 0)                                                                  \
    X(Int, host##FileType, u"" #host "_file_type", -1)                                                                 \
    X(String, host##ExportFolder, u"" #host "_export_path", u"")

// Every key of the class but the store password: kind, accessor stem, value name, default.
#define TF_USERPREFS_KEYS(X)                                                                                           \
    TF_USERPREFS_HOST_KEYS(X, AfterEffects)                                                                            \
    TF_USERPREFS_HOST_KEYS(X, PremElem)                                                                                \
    TF_USERPREFS_HOST_KEYS(X, PremPro)                                                                                 \
    TF_USERPREFS_HOST_KEYS(X, SonyVegas)                                                                               \
    TF_USERPREFS_HOST_KEYS(X, FCPX)                                                                                    \
    X(Bool, FCPXOrvalonKeyword, u"FCPX_orvalon_keyword", true)                                                         \
    X(Bool, FCPXCreateLibrary, u"FCPX_create_library", true)                                                           \
    X(Int, FCPExportFolderType, u"fcp_import_export_folder_type", 0)                                                   \
    X(String, FCPExportFolderPath, u"fcp_import_export_folder_path", u"")                                              \
    X(Bool, FCPImportCreatePlaceholders, u"fcp_import_create_placeholder", true)                                       \
    X(Bool, FCPImportEditingPoints, u"fcp_import_editing_points", true)                                                \
    X(Bool, FCPImportScoringMarkers, u"fcp_import_scoring_markers", true)                                              \
    X(Bool, FCPImportUntypedMarkers, u"fcp_import_untyped_markers", false)                                             \
    X(Int, FCPExportBitLevel, u"fcp_export_bit_Level", 0)                                                              \
    X(Int, FCPExportFormat, u"fcp_export_format", 3)                                                                   \
    X(Int, FCPExportFileType, u"fcp_export_file_type", 1)                                                              \
    X(Int, AppLinkSelectedOption, u"AppLink_Selected_Option", 0)                                                       \
    X(String, ExportTemplateString, u"export_template_string", u"")                                                    \
    X(String, OnlineLoginName, u"online_login_name", u"")                                                              \
    X(Bool, OnlineRememberPassword, u"online_remember_password", true)                                                 \
    X(Bool, OnlineDownloadAutomatically, u"online_download_automatically", false)                                      \
    X(Bool, DontShowStoreConnect, u"dont_show_store_connect", false)                                                   \
    X(Bool, OKToUseInternet, u"ok_to_use_internet", true)                                                              \
    X(Bool, ShowConsumerCues, u"Show_consumer_cues", true)                                                             \
    X(Bool, AutoUpdate, u"auto_update", true)                                                                          \
    X(Double, LastUpdateTime, u"last_update_time", 0.0)                                                                \
    X(Double, NextUpdateTime, u"next_update_time", 0.0)                                                                \
    X(Int, UpdateFrequency, u"update_frequency", 1)                                                                    \
    X(Int, UpdateVersion, u"update_version", 1)                                                                        \
    X(String, ApplicationVersionLastUsed, u"application_version_last_used", u"")                                       \
    X(Rect, MainAppWindowPosition, u"main_app_window_position", SRect())                                               \
    X(Rect, TimelineWindowPosition, u"time_line_window_position", SRect())                                             \
    X(Rect, VideoWindowPosition, u"video_window_position", SRect())                                                    \
    X(Rect, BlockWindowPosition, u"block_window_position", SRect())                                                    \
    X(Rect, TempestoWindowPosition, u"tempesto_window_position", SRect())                                              \
    X(String, JuceWindowPositions, u"juce_window_positions", u"")                                                      \
    X(Bool, JuceWindowMaximized, u"juce_window_maximized", false)                                                      \
    X(Int, FileBarSplitterPos, u"file_bar_splitter_position", -1)                                                      \
    X(Int, SpottingBarSplitterPos, u"spotting_bar_splitter_position", -1)                                              \
    X(Int, LogWindowToolInfo, u"logging_window_toolbar_info", -1)                                                      \
    X(Bool, AllowWideLayout, u"allow_wide_layout", true)                                                               \
    X(Int, VisualStyle, u"VisualStyle", 1)                                                                             \
    X(Int, FirstRunUI, u"first_run_ui", 0)                                                                             \
    X(Bool, ShowZVAtStartup, u"show_ZV_at_startup", true)                                                              \
    X(Bool, ShowTimelineWithNewDoc, u"show_timeline_with_new_document", true)                                          \
    X(String, RecentlyUsedFiles, u"recently_used_files", u"")                                                          \
    X(String, OpenDocumentMessage, u"open_document", u"")                                                              \
    X(Double, ZVDefaultLength, u"ZV_default_length2", 30.0)                                                            \
    X(Bool, AutoScroll, u"auto_scroll", true)                                                                          \
    X(Bool, AutoSnap, u"auto_snap", true)                                                                              \
    X(Bool, AutoAudition, u"auto_audition", false)                                                                     \
    X(Bool, CollapseTrackByDefault, u"collapse_track_by_default", false)                                               \
    X(Int, TrackHeightType, u"track_height_type", 1)                                                                   \
    X(Bool, ShowWave, u"show_wave", true)                                                                              \
    X(Bool, ShowVolume, u"show_volume", false)                                                                         \
    X(Int, FrameRate, u"frame_rate", 30)                                                                               \
    X(Int, SoundDevice, u"sound_device", 0)                                                                            \
    X(Int, SoundBufferSize, u"sound_buffer_size", 1)                                                                   \
    X(Bool, SoundCompatMode, u"sound_compat_mode", false)                                                              \
    X(Bool, PreviewWithTimeline, u"preview_with_timeline", false)                                                      \
    X(Bool, Jukebox, u"jukebox", false)                                                                                \
    X(Bool, TempestoScopeOwnedTitles, u"tempesto_scope_owned_titles", true)                                            \
    X(Bool, TempestoScopeStore, u"tempesto_scope_store", true)                                                         \
    X(Bool, TempestoScopeMLMusic, u"tempesto_scope_ml_music", true)                                                    \
    X(Bool, TempestoScopeSLMusic, u"tempesto_scope_sl_music", true)                                                    \
    X(Bool, TempestoScopeSoundFx, u"tempesto_scope_sound_fx", false)                                                   \
    X(Bool, TempestoScopeCustom, u"tempesto_scope_custom", true)                                                       \
    X(Bool, TempestoScopeRoyaltyFree, u"tempesto_scope_royalty_free", true)                                            \
    X(Bool, TempestoScopeRightsManaged, u"tempesto_scope_rights_managed", true)                                        \
    X(Int, Search1Type, u"search_scope_1_type", 5)                                                                     \
    X(Int, Search2Type, u"search_scope_2_type", 4)                                                                     \
    X(Bool, LibCopyAtMount, u"lib_copy_at_mount", false)                                                               \
    X(Bool, UsingDefaultLibraryFolder, u"using_default_library_folder", true)                                          \
    X(Int, TellUserOnceFlags, u"tell_user_once", 0)                                                                    \
    X(Bool, UserDataMigrated, u"user_data_migrated", false)

class SUserPrefs : public SPrefs {
public:
    static SUserPrefs* Get();
    static void Destroy();

    SUserPrefs(const SUserPrefs&) = delete;
    SUserPrefs& operator=(const SUserPrefs&) = delete;

    void SetPath(const SString& path) { SetKeyPath(path); }
    const SString& GetPath() const { return GetKeyPath(); }

    void Flush() override {}
    // Writes the default of every key, the store password included (it is forgotten).
    void Purge() override;

    TF_USERPREFS_KEYS(TF_PREFS_DECLARE)

    // The store password is never kept in the settings file. It goes to the desktop's
    // Secret Service, filed under this settings key; without a
    // running Secret Service it is not kept at all: the setter returns false and the
    // getter gives an empty text. The value "online_login_password" of the settings
    // key stays empty (a setter clears a password that an older version left there).
    SString GetOnlineLoginPassword() const;
    bool SetOnlineLoginPassword(const SString& password);
    void ResetOnlineLoginPassword();

private:
    SUserPrefs();
    static std::unique_ptr<SUserPrefs> s_pInstance;
};

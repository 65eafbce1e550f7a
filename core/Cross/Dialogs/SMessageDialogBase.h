// SMessageDialogBase: what the system's message box knows apart from its
// window: the table from result codes to the keys of their texts, the
// don't-show-again memory in the per-user setting "tell_user_once", and the
// two ways of reporting an error (by code, or by a message key and a code).
//
// Callers hand over keys of the string package of this file and the values to
// fill in, never finished sentences; a failing operation reports its result
// code with its own four-letter tag ("pdSF", "exFT"), and the user sees the
// code's text, the code and the tag. kUserCanceledErr (the user cancelled) is
// never shown.
//
// User-interface thread only; the flag operations are read-modify-writes of
// one setting without a lock.
#pragma once

#include "SString.h"
#include "SStringPak.h"

#include <cstdint>
#include <memory>

// 0 asks a question (OK and Cancel); any other value reports (OK alone).
enum EErrType : int32_t { kErrTypeQuestion = 0, kErrTypeReport = 1 };

// Message numbers of the don't-show-again memory: message n owns bit n - 1 of
// "tell_user_once". 8 and 9 are forgotten at every start of the program.
enum EErrorBitFlag : int32_t {
    kTellEnableInternet = 3,
    kTellMixTrackReset = 4,
    kTellPreviewNeedsInternet = 8,
    kTellPreviewOpenFailure = 9,
    kTellVideoImportTips = 10,
    kTellAutoImportVideoAudio = 11,
    kTellVideoAudioLocation = 12
};

class SMessageDialogBase {
public:
    SMessageDialogBase(const SMessageDialogBase&) = delete;
    SMessageDialogBase& operator=(const SMessageDialogBase&) = delete;
    virtual ~SMessageDialogBase();

    // Reports an error with a caller-chosen message key: the key's text gets
    // the code's text (filled with the code) and the context. Always true.
    virtual bool ShowError(const char* key, long code, const SString& context);
    // Reports an error by its code: the code's text, then "(Error <code> <context>)".
    // Always true.
    virtual bool ShowError(long code, const SString& context);
    // The key's text with the suffix appended and a and b filled into its
    // first two fields. True when the user pressed OK.
    virtual bool ShowMessage(const char* key, EErrType type, const SString& a = SString::s_BlankString,
                             const SString& b = SString::s_BlankString,
                             const SString& suffix = SString::s_BlankString) = 0;
    // As a report, with a don't-show-again box; false without showing anything
    // when the user ticked it before.
    virtual bool ShowMessageOnce(const char* key, EErrorBitFlag flag, const SString& a = SString::s_BlankString,
                                 const SString& b = SString::s_BlankString) = 0;
    // The key "SM_DEBUG" with a text and two diagnostic values.
    virtual bool ShowMessageDebug(const SString& text, EErrType type, const SString& r1, const SString& r2);
    // Applied to every code before it is looked up.
    virtual long ConvertErrorCode(long code) = 0;
    // True while the interface runs a modal window: work that may open a
    // window of its own waits until it is closed.
    virtual bool IsModalWindowOpen() const { return false; }
    // The interface's scale, for windows that services open of their own.
    virtual double InterfaceScale() const { return 1.0; }
    // While blocked (calls nest), the interface's windows take no input: a
    // window of another toolkit is shown as if modal.
    virtual void BlockInterface(bool /*block*/) {}

    static bool IsDontShowSet(EErrorBitFlag flag);
    static void SetDontShow(EErrorBitFlag flag, bool dontShow);
    static void SetShow(EErrorBitFlag flag) { SetDontShow(flag, false); }
    // Forgets the choices of the once-per-run messages (8 and 9).
    static void ClearOncePerRunFlags();

    // The key of a code's text; "ERR_GENERIC" for codes outside the table and
    // the empty key for 300 to 302.
    static SString GetErrorKey(long code);

protected:
    SMessageDialogBase();

    // The text of a key of this file's package, unfilled.
    SString GetText(const char* key) const;
    SString GetText(const SString& key) const;
    // The text a message shows: the key's text with the suffix appended and a
    // and b filled into its first two fields.
    SString ComposeText(const char* key, const SString& a, const SString& b, const SString& suffix) const;
    // "tell_user_once" as ShowMessageOnce sees it: values below 0 or from
    // bit 13 on count as nothing suppressed.
    static int32_t ReadOnceFlags();
    // Whether the flag's bit is set in that value.
    static bool IsOnceFlagSet(EErrorBitFlag flag);
    // Sets the flag's bit in the value as ShowMessageOnce sees it and stores it.
    static void StoreDontShow(EErrorBitFlag flag);

    std::unique_ptr<SStringPak> m_pStrings;
};

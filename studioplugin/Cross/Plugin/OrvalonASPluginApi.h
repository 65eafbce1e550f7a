// OrvalonASPluginApi: what a Studio host sees of the OrvalonASPlugin module,
// the external music generator that it loads with dlopen.
//
// The module exports two C functions: OrvalonASPluginCreateInstance, which
// makes the one class (CLSID_ExtMGSample) and hands out one of its
// interfaces, and DllCanUnloadNow. Interfaces are abstract C++ classes with
// reference counts (QueryInterface, AddRef, Release) and HRESULT results;
// texts are UTF-16. A text the caller receives is a std::optional: empty
// (nullopt) is the null text. Host and module share the C++ standard library
// of the system.
//
// The host calls every method on one thread of its own; the module calls the
// sink's methods on a thread of its own (the result poller).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

using HRESULT = int32_t;

struct GUID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
    bool operator==(const GUID& other) const
    {
        if (data1 != other.data1 || data2 != other.data2 || data3 != other.data3)
            return false;
        for (int i = 0; i < 8; ++i) {
            if (data4[i] != other.data4[i])
                return false;
        }
        return true;
    }
};
using IID = GUID;
using CLSID = GUID;

// A nullable UTF-16 text received from the other side.
using StudioText = std::optional<std::u16string>;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_ABORT = HRESULT(0x80004004u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111u);

// The plug-in's own results.
constexpr HRESULT kStudioRefusedConnect = HRESULT(0x8004F001u);  // refused with 0, or no usable reply
constexpr HRESULT kStudioRefusedByPlugin = HRESULT(0x8004F002u); // refused with 1
constexpr HRESULT kStudioNotRunning = HRESULT(0x8004F003u);      // the program neither runs nor could be started
constexpr HRESULT kStudioProjectError = HRESULT(0x8004F004u);    // the program reported error 4
constexpr HRESULT kStudioBusy = HRESULT(0x8004F005u);            // the program reported error 3

inline constexpr CLSID CLSID_ExtMGSample = {
    0xFD65071A, 0xF7D3, 0x4C33, {0x8B, 0xAD, 0xAB, 0x1B, 0x95, 0xDD, 0xB7, 0xA8}};
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMusicGenerator2 = {
    0xB82002E8, 0xCF6E, 0x4BDC, {0xB1, 0x08, 0xDC, 0xA5, 0xE7, 0xE0, 0x48, 0xA3}};
inline constexpr IID IID_IExternalUI = {0x78BE319D, 0x5CD9, 0x4975, {0xA5, 0xAB, 0x0E, 0xD7, 0x1F, 0xB7, 0x49, 0x96}};

class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// The host's callback object. Lengths are samples at 48,000 per second.
class IExternalUISink : public IUnknown {
public:
    virtual HRESULT OnMusicReady(const std::u16string& resultText, const std::u16string& projectData,
                                 int32_t samples) = 0;
    virtual HRESULT OnCancelled() = 0;
    virtual HRESULT OnMusicSaved(const std::u16string& resultText, const std::u16string& projectData,
                                 int32_t samples) = 0;

protected:
    ~IExternalUISink() = default;
};

class IMusicGenerator2 : public IUnknown {
public:
    virtual HRESULT InitializeGenerator(int32_t isUI) = 0;
    virtual HRESULT SetOutputFolder(const std::u16string& folder) = 0;
    virtual HRESULT RenderMusic(const std::u16string& folder, int32_t ignored) = 0;
    virtual HRESULT get_Duration(int32_t* seconds) = 0;
    virtual HRESULT SetDurationSamples(int32_t samples) = 0;
    virtual HRESULT NoInterfaceStub(intptr_t ignored) = 0;
    virtual HRESULT FalseStubA() = 0;
    virtual HRESULT GetRenderProgress(float* percent) = 0;
    virtual HRESULT PauseBriefly() = 0;
    virtual HRESULT get_ProjectData(StudioText* data) = 0;
    virtual HRESULT put_ProjectData(const std::u16string& data) = 0;
    virtual HRESULT FetchProjectName(StudioText* name) = 0;
    virtual HRESULT FalseStubB() = 0;
    virtual HRESULT FalseStubC() = 0;

protected:
    ~IMusicGenerator2() = default;
};

class IExternalUI : public IUnknown {
public:
    virtual HRESULT get_ResultText(StudioText* text) = 0;
    virtual HRESULT put_ResultText(const std::u16string& text) = 0;
    virtual HRESULT get_StoredText(StudioText* text) = 0;
    virtual HRESULT put_StoredText(const std::u16string& text) = 0;
    virtual HRESULT get_StoredFlag(int16_t* flag) = 0;
    virtual HRESULT put_StoredFlag(int16_t flag) = 0;
    virtual HRESULT ShowUI(int32_t ignored) = 0;
    virtual HRESULT CloseUI() = 0;
    virtual HRESULT SetCallback(IExternalUISink* sink) = 0;

protected:
    ~IExternalUI() = default;
};

extern "C" {
// Makes a new object of class clsid and hands out its interface iid (with one
// reference) in *object.
using OrvalonASPluginCreateInstanceFn = HRESULT (*)(const CLSID* clsid, const IID* iid, void** object);
// S_OK when no object of the module is alive (the module may be unloaded), else S_FALSE.
using DllCanUnloadNowFn = HRESULT (*)();
}

inline constexpr char kOrvalonASPluginFactoryName[] = "OrvalonASPluginCreateInstance";
inline constexpr char kOrvalonASPluginCanUnloadName[] = "DllCanUnloadNow";

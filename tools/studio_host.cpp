// studio_host: stands in for the Studio video editor. It loads the Studio
// plug-in module with dlopen, makes its generator, runs the calls its
// arguments list, in order, and prints every result and every callback.
//
// Usage: studio_host [--module PATH] STEP...
// (the module defaults to libOrvalonASPlugin.so beside this program)
// Steps (texts in UTF-8; a project given as @FILE is read from that file):
//   init:UI                      InitializeGenerator (UI 0 or 1)
//   folder:PATH                  SetOutputFolder
//   project:TEXT                 put_ProjectData
//   samples:N                    SetDurationSamples
//   duration                     get_Duration
//   show                         ShowUI
//   wait-callback:MS             waits for the next callback
//   render:PATH                  RenderMusic
//   progress-until:MS            GetRenderProgress every 200 ms until 100 % or a failure
//   name                         FetchProjectName
//   close                        CloseUI
//   release                      releases the generator
//   sleep:MS                     waits
//
// Standard output, one line each (texts quoted, \" \\ and \xNN escaped):
//   call <step> hr=0x<8 hex digits> [value]
//   callback OnMusicReady|OnMusicSaved samples=<n> result="…" data="…"
//   callback OnCancelled
//   unload <0|1>                 whether the module says it may be unloaded, at the end
//   error <text>                 the module or its factory cannot be loaded (exit 1)
// Exit status 0 when every call returned S_OK, 2 otherwise.
#include "OrvalonASPluginApi.h"
#include "SString.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace {

std::string StudioHostQuote(const std::u16string& text)
{
    const std::string utf8 = SString(std::u16string_view(text)).ToUTF8();
    std::string out = "\"";
    for (const unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::u16string StudioHostText(const std::string& utf8)
{
    if (!utf8.empty() && utf8[0] == '@') {
        std::ifstream in(utf8.substr(1), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return SString::FromUTF8Lenient(bytes.str()).Str();
    }
    return SString::FromUTF8Lenient(utf8).Str();
}

// The host's callback object: prints each call and wakes the script.
class StudioHostSink final : public IExternalUISink {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = iid == IID_IUnknown ? this : nullptr;
        if (*object == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT OnMusicReady(const std::u16string& resultText, const std::u16string& projectData, int32_t samples) override
    {
        return Print("OnMusicReady samples=" + std::to_string(samples) + " result=" + StudioHostQuote(resultText) +
                     " data=" + StudioHostQuote(projectData));
    }
    HRESULT OnCancelled() override { return Print("OnCancelled"); }
    HRESULT OnMusicSaved(const std::u16string& resultText, const std::u16string& projectData, int32_t samples) override
    {
        return Print("OnMusicSaved samples=" + std::to_string(samples) + " result=" + StudioHostQuote(resultText) +
                     " data=" + StudioHostQuote(projectData));
    }

    // Waits up to timeoutMs for a callback not yet waited for.
    bool Wait(int timeoutMs)
    {
        std::unique_lock lock(m_Lock);
        const bool came =
            m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_Calls > m_Taken; });
        if (came)
            ++m_Taken;
        return came;
    }

private:
    HRESULT Print(const std::string& line)
    {
        {
            std::lock_guard lock(m_Lock);
            std::printf("callback %s\n", line.c_str());
            std::fflush(stdout);
            ++m_Calls;
        }
        m_Changed.notify_all();
        return S_OK;
    }

    std::mutex m_Lock;
    std::condition_variable m_Changed;
    int m_Calls = 0;
    int m_Taken = 0;
};

std::string StudioHostDefaultModule()
{
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = length > 0 ? std::string(self, size_t(length)) : std::string();
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "libOrvalonASPlugin.so";
}

void StudioHostReport(const std::string& step, HRESULT result, const std::string& value = std::string())
{
    std::printf("call %s hr=0x%08X%s%s\n", step.c_str(), uint32_t(result), value.empty() ? "" : " ", value.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::string modulePath = StudioHostDefaultModule();
    std::vector<std::string> steps;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--module" && i + 1 < argc)
            modulePath = argv[++i];
        else
            steps.push_back(argument);
    }

    void* module = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::printf("error %s\n", ::dlerror());
        return 1;
    }
    auto create = reinterpret_cast<OrvalonASPluginCreateInstanceFn>(::dlsym(module, kOrvalonASPluginFactoryName));
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(module, kOrvalonASPluginCanUnloadName));
    void* object = nullptr;
    if (create == nullptr || canUnload == nullptr ||
        create(&CLSID_ExtMGSample, &IID_IMusicGenerator2, &object) != S_OK) {
        std::printf("error the module makes no generator\n");
        return 1;
    }
    auto* generator = static_cast<IMusicGenerator2*>(object);
    void* uiObject = nullptr;
    generator->QueryInterface(IID_IExternalUI, &uiObject);
    auto* ui = static_cast<IExternalUI*>(uiObject);
    StudioHostSink sink;
    ui->SetCallback(&sink);

    bool allOK = true;
    for (const std::string& step : steps) {
        const size_t colon = step.find(':');
        const std::string verb = step.substr(0, colon);
        const std::string arg = colon == std::string::npos ? std::string() : step.substr(colon + 1);
        HRESULT result = S_OK;
        std::string value;
        if (generator == nullptr && verb != "sleep") {
            std::printf("call %s released\n", verb.c_str());
            allOK = false;
            continue;
        }
        if (verb == "init") {
            result = generator->InitializeGenerator(std::atoi(arg.c_str()));
        } else if (verb == "folder") {
            result = generator->SetOutputFolder(StudioHostText(arg));
        } else if (verb == "project") {
            result = generator->put_ProjectData(StudioHostText(arg));
        } else if (verb == "samples") {
            result = generator->SetDurationSamples(std::atoi(arg.c_str()));
        } else if (verb == "duration") {
            int32_t seconds = 0;
            result = generator->get_Duration(&seconds);
            value = std::to_string(seconds);
        } else if (verb == "show") {
            result = ui->ShowUI(0);
        } else if (verb == "wait-callback") {
            result = sink.Wait(std::atoi(arg.c_str())) ? S_OK : E_FAIL;
        } else if (verb == "render") {
            result = generator->RenderMusic(StudioHostText(arg), 0);
        } else if (verb == "progress-until") {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(arg.c_str()));
            float percent = 0;
            do {
                result = generator->GetRenderProgress(&percent);
                if (result != S_OK || percent >= 100)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            } while (std::chrono::steady_clock::now() < end);
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", double(percent));
            value = text;
        } else if (verb == "name") {
            StudioText name;
            result = generator->FetchProjectName(&name);
            value = name ? StudioHostQuote(*name) : "null";
        } else if (verb == "close") {
            result = ui->CloseUI();
        } else if (verb == "release") {
            ui->SetCallback(nullptr);
            ui->Release();
            generator->Release();
            ui = nullptr;
            generator = nullptr;
        } else if (verb == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg.c_str())));
        } else {
            std::printf("error unknown step %s\n", step.c_str());
            return 1;
        }
        StudioHostReport(verb, result, value);
        allOK = allOK && result == S_OK;
    }
    if (generator != nullptr) {
        ui->SetCallback(nullptr);
        ui->Release();
        generator->Release();
    }
    std::printf("unload %d\n", canUnload() == S_OK ? 1 : 0);
    ::dlclose(module);
    return allOK ? 0 : 2;
}

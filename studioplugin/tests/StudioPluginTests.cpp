// The Studio plug-in module as a host sees it: loaded with dlopen, driven
// through its interfaces, and answered by the program's own client end
// (SCommunication) playing the program with scripted replies. The program's
// single-instance socket is a listener of the test's own in a private runtime
// folder, so "running" is what the test says.
#include "OrvalonASPluginApi.h"
#include "SCommunication.h"
#include "TestSupport.h"
#include "WInstanceChannel.h"
#include "WLocalSocket.h"
#include "WRuntimeFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace tf::test {
namespace {

// A reply that drops the connection unanswered.
const std::u16string kStudioDrop = u"<drop>";
// A reply that keeps the request unanswered until the connection goes.
const std::u16string kStudioHold = u"<hold>";

// Plays the program: connects for each request, records it, writes the next
// scripted reply for its type (else "OK", "Wait" for a result poll).
class ScriptedStudioProgram {
public:
    ScriptedStudioProgram() : m_Thread([this] { Serve(); }) {}
    ~ScriptedStudioProgram()
    {
        // The flag goes up before the interrupt, so that when Serve comes back from a wait in the
        // client its loop condition already ends it. In the other order it could begin another
        // round with nothing left to wake it.
        m_Stop = true;
        m_Client.Interrupt();
        m_Thread.join();
    }

    // Replies queue per request type and are used in the order scripted, one per request. A reply
    // has to be queued before the call that sends its request, or the default answer is given
    // instead.
    void Script(uint32_t type, const std::u16string& reply)
    {
        std::lock_guard lock(m_Lock);
        m_Replies[type].push_back(reply);
    }
    std::vector<SExtMusicGenRequest> Requests()
    {
        // A copy is returned, so callers can walk it while Serve goes on appending.
        std::lock_guard lock(m_Lock);
        return m_Requests;
    }
    std::vector<uint32_t> Types()
    {
        // Requests() takes m_Lock itself. It must not be held here, since std::mutex cannot be
        // locked twice by one thread.
        std::vector<uint32_t> types;
        for (const SExtMusicGenRequest& request : Requests())
            types.push_back(request.actionType);
        return types;
    }
    // Waits until count requests came; false when they did not within 10 s.
    bool WaitForRequests(size_t count)
    {
        std::unique_lock lock(m_Lock);
        // The count runs from the start of the test, not from this call. A test that waits for new
        // requests adds the number it has already seen.
        return m_Changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_Requests.size() >= count; });
    }

private:
    // Runs on m_Thread and handles one request per connection: connect, read, record, answer,
    // close. It then goes round again, looking at m_Stop between connections.
    void Serve()
    {
        while (!m_Stop) {
            if (!m_Client.Connect(SCommunication::kPipeName)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // A connection that brings no request is closed unrecorded, so it changes neither the
            // counts nor the scripted queues.
            if (!m_Client.ImportData() || !m_Client.HasRequest()) {
                m_Client.ClosePipeHandle();
                continue;
            }
            const SExtMusicGenRequest request = m_Client.GetRequest();
            // The default for a result poll has to be "Wait": a bare "OK" would have the form of a
            // result, while "Wait" keeps the plug-in's poller asking until a scripted result comes
            // up.
            std::u16string reply = request.actionType == kActionGetResult ? u"Wait" : u"OK";
            {
                // The lock ends with this block, before the reply is written or held back. Tests
                // can therefore read the requests while an exchange is still open.
                std::lock_guard lock(m_Lock);
                // Recorded before the reply is written, so a test whose call has returned with
                // that reply finds the request in the list.
                m_Requests.push_back(request);
                auto& queue = m_Replies[request.actionType];
                if (!queue.empty()) {
                    reply = queue.front();
                    queue.pop_front();
                }
            }
            m_Changed.notify_all();
            if (reply == kStudioHold) {
                // Unanswered: the next ImportData sees the plug-in close the connection.
                m_Client.ImportData();
            } else if (reply != kStudioDrop && SExtMusicGenWire::ExpectsReply(request.actionType)) {
                // For a type that expects no reply nothing is written, yet a reply scripted for it
                // has been taken off its queue all the same.
                m_Client.WriteReply(SString(std::u16string_view(reply)));
            }
            // A dropped request arrives here with nothing written, so the plug-in sees its
            // connection close without an answer.
            m_Client.ClosePipeHandle();
        }
    }

    SCommunication m_Client;
    std::atomic<bool> m_Stop{false};
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::map<uint32_t, std::deque<std::u16string>> m_Replies;
    // Grows in order of arrival and is not cleared during a test, so back() is the latest request.
    std::vector<SExtMusicGenRequest> m_Requests;
    // Declared last because the thread starts in the constructor's initialiser and Serve uses the
    // members above at once. Moved up, it could run on members not yet constructed.
    std::thread m_Thread;
};

// The program's single-instance socket: accepts and closes what connects.
class FakeInstanceSocket {
public:
    // The socket path comes from the runtime folder, so XDG_RUNTIME_DIR must already point to the
    // test's own folder. What Accept returns is dropped at once: to be able to connect is all that
    // "running" means to the module.
    FakeInstanceSocket()
        : m_Listener(WLocalSocket::Listen(WInstanceChannel::SocketPath(WRuntimeFolder::Path()))), m_Thread([this] {
              while (!m_Stop)
                  m_Listener.Accept(50);
          })
    {
    }
    ~FakeInstanceSocket()
    {
        m_Stop = true;
        // The thread is joined before the socket file is removed, so nothing is accepting on it
        // any more. The listener itself goes afterwards, with the members.
        m_Thread.join();
        std::filesystem::remove(WInstanceChannel::SocketPath(WRuntimeFolder::Path()));
    }
    bool IsOpen() const { return m_Listener.IsOpen(); }

private:
    WLocalSocket m_Listener;
    std::atomic<bool> m_Stop{false};
    // Last for the same reason as in the scripted program: its loop reads m_Stop and m_Listener
    // from the moment it is constructed.
    std::thread m_Thread;
};

// The host's sink: records each callback.
class RecordingSink final : public IExternalUISink {
public:
    struct Call {
        std::string name;
        std::u16string resultText, projectData;
        int32_t samples = 0;
    };
    HRESULT QueryInterface(const IID&, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++m_References; }
    // Only counts and deletes nothing, because the sink is a member of the fixture. The count
    // starts at 1 for the test's own reference, so 2 means the plug-in holds the sink and 1 that
    // it has let go.
    uint32_t Release() override { return --m_References; }
    HRESULT OnMusicReady(const std::u16string& resultText, const std::u16string& projectData, int32_t samples) override
    {
        // Runs before the call is recorded and without m_Lock held. Once WaitForCall returns for
        // this call, whatever m_OnReady did is complete and visible to the test's thread.
        if (m_OnReady)
            m_OnReady();
        return Record({"OnMusicReady", resultText, projectData, samples});
    }
    // What the host does inside OnMusicReady (on the plug-in's poller thread).
    std::function<void()> m_OnReady;
    HRESULT OnCancelled() override { return Record({"OnCancelled", {}, {}, 0}); }
    HRESULT OnMusicSaved(const std::u16string& resultText, const std::u16string& projectData, int32_t samples) override
    {
        return Record({"OnMusicSaved", resultText, projectData, samples});
    }
    bool WaitForCall()
    {
        std::unique_lock lock(m_Lock);
        // Returns at once when a call was recorded earlier, as m_Calls is not emptied; false means
        // none came within 10 s.
        return m_Changed.wait_for(lock, std::chrono::seconds(10), [&] { return !m_Calls.empty(); });
    }
    std::vector<Call> Calls()
    {
        std::lock_guard lock(m_Lock);
        return m_Calls;
    }
    uint32_t References() const { return m_References; }

private:
    HRESULT Record(Call call)
    {
        std::lock_guard lock(m_Lock);
        m_Calls.push_back(std::move(call));
        m_Changed.notify_all();
        return S_OK;
    }
    std::atomic<uint32_t> m_References{1};
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<Call> m_Calls;
};

// Loads the module from a path and finds its two exports by name, as a host does without a class
// registry. Objects made through it must be released, and their threads ended, before it is
// destroyed, because dlclose may unmap the code they run.
class StudioPluginModule {
public:
    // RTLD_NOW resolves the module's symbols while loading, so an unresolved function fails here
    // and not in the middle of a test. RTLD_LOCAL keeps its symbols from serving libraries loaded
    // later.
    explicit StudioPluginModule(const std::string& path) : m_Handle(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (m_Handle != nullptr) {
            m_Create =
                reinterpret_cast<OrvalonASPluginCreateInstanceFn>(::dlsym(m_Handle, kOrvalonASPluginFactoryName));
            m_CanUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(m_Handle, kOrvalonASPluginCanUnloadName));
        }
    }
    ~StudioPluginModule()
    {
        if (m_Handle != nullptr)
            ::dlclose(m_Handle);
    }
    // A failed dlopen leaves both pointers null, so this one test covers a module that did not
    // load and one that lacks an export.
    bool IsLoaded() const { return m_Create != nullptr && m_CanUnload != nullptr; }
    // The caller owns the reference it gets and must release it; null stands for any failure. The
    // cast from void* is valid because the pointer was requested as IID_IMusicGenerator2.
    IMusicGenerator2* Create()
    {
        void* object = nullptr;
        return m_Create(&CLSID_ExtMGSample, &IID_IMusicGenerator2, &object) == S_OK
                   ? static_cast<IMusicGenerator2*>(object)
                   : nullptr;
    }
    OrvalonASPluginCreateInstanceFn Factory() const { return m_Create; }
    HRESULT CanUnloadNow() const { return m_CanUnload(); }

private:
    void* m_Handle;
    OrvalonASPluginCreateInstanceFn m_Create = nullptr;
    DllCanUnloadNowFn m_CanUnload = nullptr;
};

class StudioPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Module.IsLoaded()) << ::dlerror();
        ASSERT_TRUE(m_Running.IsOpen());
    }

    // A generator and its UI interface, initialised and connected.
    void MakeConnected()
    {
        m_Generator = m_Module.Create();
        ASSERT_NE(m_Generator, nullptr);
        void* ui = nullptr;
        ASSERT_EQ(m_Generator->QueryInterface(IID_IExternalUI, &ui), S_OK);
        m_UI = static_cast<IExternalUI*>(ui);
        ASSERT_EQ(m_Generator->InitializeGenerator(1), S_OK);
        ASSERT_EQ(m_UI->SetCallback(&m_Sink), S_OK);
    }
    void TearDown() override
    {
        // Tests that release the interfaces themselves set the pointers to null, and this skips
        // them. Releasing here, before the members are destroyed, lets the object say goodbye
        // while m_Program still answers and the module is still loaded.
        if (m_UI != nullptr)
            m_UI->Release();
        if (m_Generator != nullptr)
            m_Generator->Release();
    }
    size_t Count(uint32_t type)
    {
        size_t count = 0;
        for (uint32_t seen : m_Program.Types())
            count += seen == type ? 1 : 0;
        return count;
    }

    ScopedTempDir m_RuntimeDir;
    // Must stay above m_Running and m_Program: the socket path is worked out from this variable
    // when they are constructed. Members go in reverse order, so the variable outlasts them too.
    ScopedEnv m_Runtime{"XDG_RUNTIME_DIR", m_RuntimeDir.path().string()};
    FakeInstanceSocket m_Running;
    StudioPluginModule m_Module{TF_MODULE_PATH};
    ScriptedStudioProgram m_Program;
    RecordingSink m_Sink;
    IMusicGenerator2* m_Generator = nullptr;
    IExternalUI* m_UI = nullptr;
};

TEST_F(StudioPluginTest, RepliesBecomeTheHostsResults)
{
    struct Case {
        uint32_t type;
        std::u16string reply;
        HRESULT expected;
        float percent; // render status only
    };
    // The same digit can mean different things by request: "4" is E_FAIL for a render but
    // kStudioProjectError for its status. A bare number as status is also passed out as the
    // percentage, so "3" gives kStudioBusy with 3, while "ABORT|" gives 0. A connect reply that is
    // no number counts like "0".
    const Case cases[] = {
        {kActionConnect, u"0", kStudioRefusedConnect, 0},
        {kActionConnect, u"1", kStudioRefusedByPlugin, 0},
        {kActionConnect, u"5", E_FAIL, 0},
        {kActionConnect, u"refused", kStudioRefusedConnect, 0},
        {kActionRender, u"3", kStudioBusy, 0},
        {kActionRender, u"4", E_FAIL, 0},
        {kActionGetRenderStatus, u"OK|37.00", S_OK, 37},
        {kActionGetRenderStatus, u"ABORT|", E_ABORT, 0},
        {kActionGetRenderStatus, u"3", kStudioBusy, 3},
        {kActionGetRenderStatus, u"4", kStudioProjectError, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reply.begin(), c.reply.end()));
        // A new object for each row, so that no state left by one refusal reaches the next.
        IMusicGenerator2* generator = m_Module.Create();
        ASSERT_NE(generator, nullptr);
        // Queued before InitializeGenerator, which sends the connect request itself. Rows of other
        // types leave that request its default "OK".
        m_Program.Script(c.type, c.reply);
        if (c.type == kActionConnect) {
            EXPECT_EQ(generator->InitializeGenerator(0), c.expected);
        } else {
            ASSERT_EQ(generator->InitializeGenerator(0), S_OK);
            if (c.type == kActionRender) {
                generator->put_ProjectData(u"<project/>");
                EXPECT_EQ(generator->RenderMusic(u"/tmp/out.wav", 0), c.expected);
            } else {
                // Starts at a value no row expects, so a call that returns without writing the
                // percentage is noticed.
                float percent = -1;
                EXPECT_EQ(generator->GetRenderProgress(&percent), c.expected);
                EXPECT_FLOAT_EQ(percent, c.percent);
            }
        }
        generator->Release();
    }
    // No row opens the UI, so no poller was started and the released objects are all that could
    // have kept the module loaded.
    EXPECT_EQ(m_Module.CanUnloadNow(), S_OK);
}

TEST_F(StudioPluginTest, AResultSetsWholeSecondsWhileTheHostGetsItsSamples)
{
    MakeConnected();
    m_Generator->put_ProjectData(u"<project/>");
    m_Program.Script(kActionGetResult, u"Wait");
    // The fields are the status, the result text, the length in seconds, the project name and the
    // project data. The last one takes the rest of the reply, so the "|" inside its attribute must
    // survive.
    m_Program.Script(kActionGetResult, u"OK|Chosen cue|1.875|Trailer|<music a=\"1|2\"/>");
    ASSERT_EQ(m_UI->ShowUI(0), S_OK);
    ASSERT_TRUE(m_Sink.WaitForCall());

    const auto calls = m_Sink.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "OnMusicReady");
    // 1.875 s at 48000 samples a second is 90000: the sink gets the exact length.
    EXPECT_EQ(calls[0].samples, 90000);
    EXPECT_EQ(calls[0].resultText, u"Chosen cue");
    EXPECT_EQ(calls[0].projectData, u"<music a=\"1|2\"/>");
    int32_t seconds = 0;
    EXPECT_EQ(m_Generator->get_Duration(&seconds), S_OK);
    // The stored length loses its fraction, 1.875 becoming 1, and is not rounded to 2.
    EXPECT_EQ(seconds, 1);
    StudioText text;
    m_UI->get_ResultText(&text);
    EXPECT_EQ(text, u"Chosen cue");
    m_Generator->get_ProjectData(&text);
    EXPECT_EQ(text, u"<music a=\"1|2\"/>");

    // The open request carried the project; the poller asked until the result came.
    const auto requests = m_Program.Requests();
    bool opened = false;
    for (const SExtMusicGenRequest& request : requests)
        opened = opened || (request.actionType == kActionOpenProject && request.projectData == u"<project/>");
    EXPECT_TRUE(opened);
    // One "Wait" and one result. A third poll would mean the poller went on after it had its
    // result.
    EXPECT_EQ(Count(kActionGetResult), 2u);

    // With the pipe broken, the name of the last result is handed over once.
    for (int drop = 0; drop < 4; ++drop)
        m_Program.Script(kActionGetProjectName, kStudioDrop);
    StudioText name;
    EXPECT_EQ(m_Generator->FetchProjectName(&name), S_OK);
    EXPECT_EQ(name, u"Trailer");
    // Filled up again so that the second fetch fails on the pipe as well, however many drops the
    // first one used. Otherwise the default "OK" would come back as an answer.
    for (int drop = 0; drop < 4; ++drop)
        m_Program.Script(kActionGetProjectName, kStudioDrop);
    EXPECT_EQ(m_Generator->FetchProjectName(&name), S_OK);
    // Having no name to give is still S_OK; the caller tells it by the missing value.
    EXPECT_FALSE(name.has_value());
}

TEST_F(StudioPluginTest, ACancelInTheProgramCallsOnCancelledAndKeepsTheProject)
{
    MakeConnected();
    m_Generator->put_ProjectData(u"<project/>");
    // A cancel has the shape of a result: the text, length and name are empty and the marker sits
    // in the project data's place. It must be recognised before the fields are stored, or
    // "-Cancel" would replace the project.
    m_Program.Script(kActionGetResult, u"OK||||-Cancel");
    ASSERT_EQ(m_UI->ShowUI(0), S_OK);
    ASSERT_TRUE(m_Sink.WaitForCall());
    ASSERT_EQ(m_Sink.Calls().size(), 1u);
    EXPECT_EQ(m_Sink.Calls()[0].name, "OnCancelled");
    StudioText data;
    m_Generator->get_ProjectData(&data);
    EXPECT_EQ(data, u"<project/>");
}

TEST_F(StudioPluginTest, ARefusedShowUIFailsAndReconnectsUnlessBusy)
{
    MakeConnected();
    for (const std::u16string refusal : {u"7", u"3"}) {
        SCOPED_TRACE(std::string(refusal.begin(), refusal.end()));
        // Connecting in MakeConnected has already been counted, so the check below compares with
        // the count before each refusal: "7" adds one connect and "3" adds none.
        const size_t connects = Count(kActionConnect);
        m_Program.Script(kActionOpenProject, refusal);
        EXPECT_EQ(m_UI->ShowUI(0), E_FAIL);
        EXPECT_EQ(Count(kActionConnect), connects + (refusal == u"3" ? 0 : 1));
    }
    // Longer than kPollWaitMs (300), to give a poller started by mistake the time to show itself
    // with a poll.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(Count(kActionGetResult), 0u);
    EXPECT_TRUE(m_Sink.Calls().empty());
}

TEST_F(StudioPluginTest, ASecondInitializeStartsAFreshUse)
{
    MakeConnected();
    // 96000 samples are 2 s, different from the default of 30, so the check below can tell a reset
    // from a value left over.
    m_Generator->SetDurationSamples(96000);
    m_Generator->SetOutputFolder(u"/first");
    m_Generator->SetOutputFolder(u"/second");
    ASSERT_EQ(m_Generator->InitializeGenerator(1), S_OK);
    int32_t seconds = 0;
    m_Generator->get_Duration(&seconds);
    EXPECT_EQ(seconds, 30);
    m_Generator->SetOutputFolder(u"/third");
    m_Generator->SetOutputFolder(u"/fourth");
    // Refusing the open keeps the poller from starting, so the list of requests is settled when it
    // is read.
    m_Program.Script(kActionOpenProject, u"3");
    m_UI->ShowUI(0);
    // ShowUI hands the program the first folder since the last initialisation.
    const auto requests = m_Program.Requests();
    std::vector<std::u16string> folders;
    for (const SExtMusicGenRequest& request : requests) {
        if (request.actionType == kActionSetDirPath)
            folders.push_back(request.dirPath);
    }
    // Each SetOutputFolder is sent as it is called; the fifth entry is the one from ShowUI. It is
    // "/third": not "/first", which belonged to the earlier use, and not "/fourth", the latest.
    EXPECT_EQ(folders, (std::vector<std::u16string>{u"/first", u"/second", u"/third", u"/fourth", u"/third"}));
}

TEST_F(StudioPluginTest, DurationsDecideWhatIsSent)
{
    MakeConnected();
    // The same length twice is sent once.
    m_Generator->SetDurationSamples(48000);
    m_Generator->SetDurationSamples(48000);
    int32_t seconds = 0;
    m_Generator->get_Duration(&seconds);
    EXPECT_EQ(seconds, 1);
    // A length of 0 renders nothing and sends nothing.
    m_Generator->SetDurationSamples(0);
    m_Generator->put_ProjectData(u"<project/>");
    EXPECT_EQ(m_Generator->RenderMusic(u"/tmp/a.wav", 0), E_FAIL);
    // A negative length renders with flag 2, project data or not.
    m_Generator->SetDurationSamples(-72000);
    m_Generator->put_ProjectData(u"");
    EXPECT_EQ(m_Generator->RenderMusic(u"/tmp/b.wav", 0), S_OK);

    const auto requests = m_Program.Requests();
    std::vector<double> durations;
    for (const SExtMusicGenRequest& request : requests) {
        if (request.actionType == kActionSetDuration)
            durations.push_back(request.duration);
    }
    // Samples divided by 48000: 48000 gives 1.0, sent once for two calls, and -72000 gives -1.5
    // with its sign kept. The length 0 is itself sent, as 0.0; it is the render after it that is
    // not.
    EXPECT_EQ(durations, (std::vector<double>{1.0, 0.0, -1.5}));
    // Only b.wav reached the program; the render at length 0 failed inside the plug-in.
    ASSERT_EQ(Count(kActionRender), 1u);
    const SExtMusicGenRequest& render = requests.back();
    EXPECT_EQ(render.actionType, kActionRender);
    EXPECT_EQ(render.flag, 2u);
    EXPECT_EQ(render.duration, -1.5);
    EXPECT_EQ(render.dirPath, u"/tmp/b.wav");
}

TEST_F(StudioPluginTest, AfterAFinishedRenderProgressIsNotAskedAgain)
{
    MakeConnected();
    m_Program.Script(kActionGetRenderStatus, u"OK|100.00");
    float percent = 0;
    EXPECT_EQ(m_Generator->GetRenderProgress(&percent), S_OK);
    // Answered from the 100 kept by the first call. Nothing is scripted for a second request,
    // which would get a bare "OK" and raise the count below.
    EXPECT_EQ(m_Generator->GetRenderProgress(&percent), S_OK);
    EXPECT_FLOAT_EQ(percent, 100);
    EXPECT_EQ(Count(kActionGetRenderStatus), 1u);
    EXPECT_EQ(m_Generator->GetRenderProgress(nullptr), E_POINTER);
}

TEST_F(StudioPluginTest, ClosingOrReleasingEndsAPollerThatWaitsForTheProgram)
{
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "CloseUI" : "Release");
        MakeConnected();
        m_Generator->put_ProjectData(u"<project/>");
        // The poll is never answered: the poller waits inside its exchange.
        m_Program.Script(kActionGetResult, kStudioHold);
        // Requests pile up over both passes, so the second pass has to count from what the first
        // one left.
        const size_t polls = Count(kActionGetResult);
        const size_t before = m_Program.Requests().size();
        ASSERT_EQ(m_UI->ShowUI(0), S_OK);
        // The folder, the project, then the first poll.
        ASSERT_TRUE(m_Program.WaitForRequests(before + 3));
        // With the poll recorded as the latest request, the program is at the point of holding it
        // and the poller has no answer to return with.
        ASSERT_EQ(m_Program.Types().back(), kActionGetResult);
        // The two ways to end the poller: CloseUI stops it and keeps the object, while releasing
        // the last reference destroys the object with its poller still waiting. The pointers are
        // set to null so that TearDown does not release them again.
        auto ended = std::async(std::launch::async, [&] {
            if (close)
                return m_UI->CloseUI();
            m_UI->Release();
            m_UI = nullptr;
            m_Generator->Release();
            m_Generator = nullptr;
            return S_OK;
        });
        // A guard against a hang only: the exchange is woken, not timed out.
        ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(ended.get(), S_OK);
        // The closing request comes last because the held poll has to end before the pipe can
        // carry another exchange; a later poll would take its place here.
        EXPECT_EQ(m_Program.Types().back(), close ? kActionCloseUI : kActionRelease);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(Count(kActionGetResult), polls + 1);
        EXPECT_TRUE(m_Sink.Calls().empty());
        // Called by hand to release what the CloseUI pass still holds, before MakeConnected
        // overwrites the pointers. They are then cleared, because the framework calls TearDown
        // once more at the end.
        TearDown();
        m_UI = nullptr;
        m_Generator = nullptr;
    }
    EXPECT_EQ(m_Sink.References(), 1u);
    EXPECT_EQ(m_Module.CanUnloadNow(), S_OK);
}

TEST_F(StudioPluginTest, TheHostMayLetTheObjectGoInsideItsCallback)
{
    MakeConnected();
    m_Generator->put_ProjectData(u"<project/>");
    m_Program.Script(kActionGetResult, u"OK|Cue|45|Name|<music/>");
    // The last reference goes on the poller's own thread, which cannot join itself, and the poller
    // still has to return through code whose object is gone. The pointers are cleared before the
    // call is recorded, so the test's thread sees them as null after WaitForCall.
    m_Sink.m_OnReady = [this] {
        m_UI->Release();
        m_Generator->Release();
        m_UI = nullptr;
        m_Generator = nullptr;
    };
    ASSERT_EQ(m_UI->ShowUI(0), S_OK);
    ASSERT_TRUE(m_Sink.WaitForCall());
    EXPECT_EQ(m_Sink.Calls()[0].samples, 45 * 48000);
    // The object went on the poller's thread: it said goodbye to the program,
    // let the sink go, and the poller ended.
    for (int waited = 0; waited < 5000 && (m_Module.CanUnloadNow() != S_OK || m_Sink.References() != 1); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The module counts poller threads as well as objects, so S_OK here also shows that the poller
    // has left the module's code. The loop above allows about 5 s for that, since the callback
    // returns before the thread ends.
    EXPECT_EQ(m_Module.CanUnloadNow(), S_OK);
    EXPECT_EQ(m_Sink.References(), 1u);
    EXPECT_EQ(m_Program.Types().back(), kActionRelease);
}

TEST_F(StudioPluginTest, InterfacesAndPropertiesFollowTheirContract)
{
    MakeConnected();
    void* object = nullptr;
    const IID unknownIid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(m_Generator->QueryInterface(unknownIid, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(m_UI->QueryInterface(IID_IUnknown, &object), S_OK);
    // COM identity: asking for IUnknown through any interface of an object must give the same
    // pointer, here that of the generator interface. The Release below gives back the reference
    // this query added.
    EXPECT_EQ(object, static_cast<void*>(m_Generator));
    m_Generator->Release();
    EXPECT_EQ(m_Module.CanUnloadNow(), S_FALSE);
    // An interface id passed as the class id is refused before any object is made.
    EXPECT_EQ(m_Module.Factory()(&IID_IExternalUI, &IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);

    StudioText text;
    EXPECT_EQ(m_UI->get_StoredText(&text), S_OK);
    // A text never set is an absent value with S_OK, which is not the same as an empty string.
    EXPECT_FALSE(text.has_value());
    m_UI->put_StoredText(u"kept");
    m_UI->get_StoredText(&text);
    EXPECT_EQ(text, u"kept");
    int16_t flag = 0;
    // The flag is kept as the number given, not reduced to true or false; -2 would show either a
    // lost sign or a forced 1 or -1.
    m_UI->put_StoredFlag(-2);
    EXPECT_EQ(m_UI->get_StoredFlag(&flag), S_OK);
    EXPECT_EQ(flag, -2);
    EXPECT_EQ(m_UI->get_StoredFlag(nullptr), E_POINTER);
    EXPECT_EQ(m_Generator->NoInterfaceStub(0), E_NOINTERFACE);
    EXPECT_EQ(m_Generator->FalseStubA(), S_FALSE);
    EXPECT_EQ(m_Generator->get_Duration(nullptr), E_POINTER);
    // The sink is held while set and let go when replaced.
    EXPECT_EQ(m_Sink.References(), 2u);
    m_UI->SetCallback(nullptr);
    EXPECT_EQ(m_Sink.References(), 1u);
}

// Does without the fixture, whose instance socket would make the program look as if it were
// running.
TEST(StudioPluginLaunchTest, AModuleAwayFromTheProgramCannotStartIt)
{
    ScopedTempDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    // The module looks for the program in its own folder, so a copy alone in an empty folder has
    // nothing to start.
    ScopedTempDir away;
    const std::filesystem::path copy = away / "libOrvalonASPlugin.so";
    std::filesystem::copy_file(TF_MODULE_PATH, copy);
    // Declared after the folder, so the copy is unloaded before the folder is removed.
    StudioPluginModule module(copy.string());
    ASSERT_TRUE(module.IsLoaded()) << ::dlerror();
    IMusicGenerator2* generator = module.Create();
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->InitializeGenerator(1), kStudioNotRunning);
    void* ui = nullptr;
    ASSERT_EQ(generator->QueryInterface(IID_IExternalUI, &ui), S_OK);
    EXPECT_EQ(static_cast<IExternalUI*>(ui)->ShowUI(0), E_FAIL);
    static_cast<IExternalUI*>(ui)->Release();
    generator->Release();
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

} // namespace
} // namespace tf::test

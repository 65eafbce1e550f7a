// studio_pipe_peer: stands in for the Studio plug-in in the tests of the
// Studio pipe. It serves "ExtMusicGenPipe" (CExtMusicGenPipe, the plug-in's
// own server end), sends the requests its arguments list, in order, and
// prints each reply.
//
// Usage: studio_pipe_peer [--program-alive] [--wait-ms N] [--reply-timeout-ms N] [--ui] STEP...
// Steps (texts in UTF-8; a project given as @FILE is read from that file):
//   connect                                  request 1
//   open:SECONDS:PROJECT                     request 3
//   result                                   request 4
//   result-until:MS                          request 4 every 200 ms until the reply is not "Wait"
//   render:ID:SECONDS:TARGET:PROJECT         request 2
//   status:ID                                request 12
//   status-until:ID:MS                       request 12 every 200 ms until 100 or not a success
//   dir:PATH                                 request 13
//   name                                     request 20
//   close                                    request 11
//   release:ID                               request 21
//   duration:SECONDS                         request 22 (no reply)
// SECONDS may be "inf", "-inf" or "nan" as well.
//   sleep:MS                                 waits
//   ui:0|1                                   the UI byte of the requests that follow
// --program-alive: the first request waits for the program as long as its
// single-instance socket answers; --ui sets the UI byte of every request.
//
// Standard output, one line each (texts quoted, \" \\ and \xNN escaped):
//   ready <socket path>
//   reply <type> "<text>"                    a reply came
//   result kind=<result|wait|failure|malformed> save=<0|1> cancel=<0|1> samples=<n> name="…" data="…"
//   status ok=<0|1> percent=<p> code=<n>
//   sent <type>                              a request without reply was written
//   failed <type>                            the exchange failed
//   error <text>                             the pipe cannot be made (exit 1)
// Exit status 0 when every exchange succeeded, 2 otherwise.
#include "CExtMusicGenPipe.h"
#include "SString.h"
#include "WRuntimeFolder.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string StudioPeerQuote(const std::u16string& text)
{
    const std::string utf8 = SString(text).ToUTF8();
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

void StudioPeerPrint(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The step's fields after its name, split at the first count-1 colons.
std::vector<std::string> StudioPeerFields(const std::string& step, size_t count)
{
    std::vector<std::string> fields;
    size_t at = step.find(':');
    while (at != std::string::npos && fields.size() + 1 < count) {
        const size_t next = step.find(':', at + 1);
        fields.push_back(step.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
    }
    if (at != std::string::npos)
        fields.push_back(step.substr(at + 1));
    return fields;
}

std::u16string StudioPeerText(const std::string& text)
{
    if (!text.empty() && text[0] == '@') {
        std::ifstream in(text.substr(1), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return SString::FromUTF8(content.str()).Str();
    }
    return SString::FromUTF8(text).Str();
}

// A number of a step as written, "inf", "-inf" and "nan" too (a host may send
// any double); 0 when the text holds none.
double StudioPeerNumber(const std::string& text)
{
    double value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return 0;
    return value;
}

struct StudioPeer {
    CExtMusicGenPipe pipe;
    bool ui = false;
    bool allOk = true;

    bool Send(SExtMusicGenRequest request, std::u16string& reply)
    {
        request.isUI = ui ? 1 : 0;
        const bool expect = SExtMusicGenWire::ExpectsReply(request.actionType);
        reply.clear();
        const bool ok = pipe.Exchange(request, reply, expect);
        const std::string type = std::to_string(request.actionType);
        if (!ok) {
            allOk = false;
            StudioPeerPrint("failed " + type);
        } else if (!expect) {
            StudioPeerPrint("sent " + type);
        } else {
            StudioPeerPrint("reply " + type + " " + StudioPeerQuote(reply));
        }
        return ok;
    }

    void PrintResult(const std::u16string& reply)
    {
        static const char* const kinds[] = {"result", "wait", "failure", "malformed"};
        const SExtMusicGenResult result = SExtMusicGenWire::ParseResult(reply);
        StudioPeerPrint(std::string("result kind=") + kinds[result.kind] + " save=" + (result.isSave ? "1" : "0") +
                        " cancel=" + (result.cancelled ? "1" : "0") + " samples=" + std::to_string(result.samples) +
                        " name=" + StudioPeerQuote(result.projectName) +
                        " data=" + StudioPeerQuote(result.projectData));
    }

    SExtMusicGenRenderStatus PrintStatus(const std::u16string& reply)
    {
        const SExtMusicGenRenderStatus status = SExtMusicGenWire::ParseRenderStatus(reply);
        char line[96];
        std::snprintf(line, sizeof line, "status ok=%d percent=%g code=%d", status.success ? 1 : 0, status.percent,
                      status.errorCode);
        StudioPeerPrint(line);
        return status;
    }

    bool Run(const std::string& step)
    {
        const std::string name = step.substr(0, step.find(':'));
        SExtMusicGenRequest request;
        std::u16string reply;
        const auto until = [](const std::string& ms) {
            return std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stol(ms));
        };
        if (name == "connect") {
            request.actionType = kActionConnect;
        } else if (name == "open") {
            const auto f = StudioPeerFields(step, 2);
            if (f.size() != 2)
                return false;
            request.actionType = kActionOpenProject;
            request.duration = StudioPeerNumber(f[0]);
            request.flag = request.duration < 0 ? 2 : 1;
            request.projectData = StudioPeerText(f[1]);
        } else if (name == "result" || name == "result-until") {
            request.actionType = kActionGetResult;
            const auto f = StudioPeerFields(step, 1);
            const auto end = until(f.empty() ? "0" : f[0]);
            for (;;) {
                if (!Send(request, reply))
                    return true;
                if (SExtMusicGenWire::ParseResult(reply).kind != SExtMusicGenResult::kWait ||
                    std::chrono::steady_clock::now() >= end)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            PrintResult(reply);
            return true;
        } else if (name == "render") {
            const auto f = StudioPeerFields(step, 4);
            if (f.size() != 4)
                return false;
            request.actionType = kActionRender;
            request.threadId = uint32_t(std::stoul(f[0]));
            request.duration = StudioPeerNumber(f[1]);
            request.dirPath = StudioPeerText(f[2]);
            request.projectData = StudioPeerText(f[3]);
            request.flag = request.duration < 0 ? 2 : (request.duration > 0 && !request.projectData.empty() ? 1 : 0);
        } else if (name == "status" || name == "status-until") {
            const auto f = StudioPeerFields(step, 2);
            if (f.empty())
                return false;
            request.actionType = kActionGetRenderStatus;
            request.threadId = uint32_t(std::stoul(f[0]));
            const auto end = until(f.size() > 1 ? f[1] : "0");
            for (;;) {
                if (!Send(request, reply))
                    return true;
                const SExtMusicGenRenderStatus status = PrintStatus(reply);
                if (!status.success || status.percent >= 100 || std::chrono::steady_clock::now() >= end)
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        } else if (name == "dir") {
            const auto f = StudioPeerFields(step, 1);
            request.actionType = kActionSetDirPath;
            request.dirPath = StudioPeerText(f.empty() ? std::string() : f[0]);
        } else if (name == "name") {
            request.actionType = kActionGetProjectName;
        } else if (name == "close") {
            request.actionType = kActionCloseUI;
        } else if (name == "release") {
            const auto f = StudioPeerFields(step, 1);
            if (f.empty())
                return false;
            request.actionType = kActionRelease;
            request.threadId = uint32_t(std::stoul(f[0]));
        } else if (name == "duration") {
            const auto f = StudioPeerFields(step, 1);
            if (f.empty())
                return false;
            request.actionType = kActionSetDuration;
            request.duration = StudioPeerNumber(f[0]);
        } else if (name == "ui") {
            const auto f = StudioPeerFields(step, 1);
            if (f.empty() || (f[0] != "0" && f[0] != "1"))
                return false;
            ui = f[0] == "1";
            return true;
        } else if (name == "sleep") {
            const auto f = StudioPeerFields(step, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(f.empty() ? 0 : std::stol(f[0])));
            return true;
        } else {
            return false;
        }
        Send(request, reply);
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    StudioPeer peer;
    int waitMs = CExtMusicGenPipe::kWaitSliceMs;
    int replyMs = CExtMusicGenPipe::kReplyTimeoutMs;
    bool programAlive = false;
    std::vector<std::string> steps;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--program-alive")
            programAlive = true;
        else if (arg == "--ui")
            peer.ui = true;
        else if (arg == "--wait-ms" && i + 1 < argc)
            waitMs = std::stoi(argv[++i]);
        else if (arg == "--reply-timeout-ms" && i + 1 < argc)
            replyMs = std::stoi(argv[++i]);
        else
            steps.push_back(arg);
    }
    peer.pipe.SetTimeouts(waitMs, replyMs);
    if (programAlive)
        peer.pipe.SetProgramAliveCheck([] { return CExtMusicGenPipe::IsProgramListening(WRuntimeFolder::Path()); });
    if (!peer.pipe.Create() || !peer.pipe.Listen()) {
        StudioPeerPrint("error cannot serve the pipe");
        return 1;
    }
    StudioPeerPrint("ready " + peer.pipe.GetPipePath());
    for (const std::string& step : steps) {
        if (!peer.Run(step)) {
            StudioPeerPrint("error bad step " + step);
            return 1;
        }
    }
    return peer.allOk ? 0 : 2;
}

// Where each thread of the test program is: gdb, started beside the program,
// prints the stacks of all its threads. For the moment a test gives up on a
// wait or is taken for hung, so that its failure says where it waited.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tf::test {

// Writes a heading with why, then the stacks of every thread of this process,
// to stderr. Without gdb only the heading is written. Blocks until gdb is done
// (at most two minutes).
inline void PrintThreadStacks(const std::string& why)
{
    std::fprintf(stderr, "== %s; the threads of this test program:\n", why.c_str());
    std::fflush(stderr);
    std::fflush(stdout);
    // gdb is no descendant of the program: where the kernel lets only a process's
    // ancestors trace it, the program has to allow it.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string pid = std::to_string(::getpid());
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, 2, 1);
    const char* argv[] = {"timeout",
                          "120",
                          "gdb",
                          "-batch",
                          "-nx",
                          "-p",
                          pid.c_str(),
                          "-ex",
                          "set pagination off",
                          "-ex",
                          "thread apply all bt",
                          nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, "timeout", &actions, nullptr, const_cast<char* const*>(argv), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "(gdb could not be started)\n");
        return;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::fflush(stderr);
}

} // namespace tf::test

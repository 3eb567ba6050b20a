// mirel-host: developer commands over the host's parts, run without the app's windows.
//
//   mirel-host monitor [--record-self]
//   mirel-host shell [--hide-main-window]
//   mirel-host capture --session-id <id> [--sample-rate <n>] [--data-dir <dir>] [--seconds <n>]
//
// Each command's own file describes what it prints and its exit status (0 done, 2 usage, 1 error).

#include "commands.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kUsage =
    "usage: mirel-host <command>\n"
    "  monitor [--record-self]   print the meeting monitor's calls as JSON lines until SIGINT/SIGTERM\n"
    "  shell [--hide-main-window]  run the host's windows and panels; JSON calls from stdin, answers\n"
    "                            and the host's calls to the logic as JSON lines on stdout\n"
    "  capture --session-id <id> [--sample-rate <n>] [--data-dir <dir>] [--seconds <n>]   record through the capture service\n";

struct Command {
    const char *name;
    int (*run)(int, char **);
};

constexpr Command kCommands[] = {
    {"monitor", runMonitor},
    {"shell", runShell},
    {"capture", runCapture},
};

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2) {
        for (const Command &command : kCommands) {
            if (std::strcmp(argv[1], command.name) != 0)
                continue;
            const int status = command.run(argc, argv);
            if (status != kUsageError)
                return status;
            break;
        }
    }
    std::fputs(kUsage, stderr);
    return 2;
}

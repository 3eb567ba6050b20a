// mirel-host: developer commands over the host's parts, run without the app's windows.
//
//   mirel-host monitor [--record-self]
//
// Each command's own file describes what it prints and its exit status (0 done, 2 usage, 1 error).

#include "commands.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kUsage =
    "usage: mirel-host <command>\n"
    "  monitor [--record-self]   print the meeting monitor's calls as JSON lines until SIGINT/SIGTERM\n"
    "  capture --session-id <id> [--sample-rate <n>] [--data-dir <dir>] [--seconds <n>]   record through the capture service\n";

struct Command {
    const char *name;
    int (*run)(int, char **);
};

constexpr Command kCommands[] = {
    {"monitor", runMonitor},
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

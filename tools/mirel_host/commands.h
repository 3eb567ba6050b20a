// The subcommands of mirel-host. Each makes its own application object (the shell needs a GUI
// application, the others do not) from the full argument list (argv[1] is the command's name) and
// returns the process's exit status; kUsageError makes main print the usage text.
#pragma once

constexpr int kUsageError = -2;

int runMonitor(int argc, char **argv);
int runShell(int argc, char **argv);
int runCapture(int argc, char **argv);

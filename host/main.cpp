/*
 * Hands the process to runHost and returns its result as the exit code.
 */
#include "host/app_delegate.h"

int main(int argc, char **argv)
{
    return mirel::host::runHost(argc, argv);
}

/*
 * Reads this process's CPU time and resident memory from the kernel and fits a line through
 * measured points. A failed read gives 0, which a caller cannot tell from a real zero.
 */
#include "process_usage.h"

#include <QList>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace mirel::tools {

double cpuSeconds()
{
    rusage usage = {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

qint64 residentBytes()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    long long size = 0, resident = 0;
    const int read = std::fscanf(statm, "%lld %lld", &size, &resident);
    std::fclose(statm);
    // statm counts pages: 25600 resident pages of 4096 bytes are 104857600 bytes, or 100 MiB.
    return read == 2 ? resident * ::sysconf(_SC_PAGESIZE) : 0;
}

qint64 peakResidentBytes()
{
    rusage usage = {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return qint64(usage.ru_maxrss) * 1024;   // KiB on Linux
}

double slope(const QList<double> &x, const QList<double> &y)
{
    const qsizetype n = qMin(x.size(), y.size());
    if (n < 2)
        return 0;
    double mx = 0, my = 0;
    for (qsizetype i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= double(n);
    my /= double(n);
    double sxy = 0, sxx = 0;
    for (qsizetype i = 0; i < n; ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    // For (1, 10), (2, 12), (3, 14) the means are 2 and 12, sxy is 4 and sxx is 2, so the slope is
    // 2.
    return sxx > 0 ? sxy / sxx : 0;
}

} // namespace mirel::tools

#pragma once
// What this process uses, for mirel-record bench: CPU seconds (user and system, every thread),
// resident memory now and at its peak.

#include <QtGlobal>

namespace mirel::tools {

double cpuSeconds();
qint64 residentBytes();       // 0 when unknown
qint64 peakResidentBytes();   // 0 when unknown

inline double mebibytes(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

// The slope of y over x by least squares; 0 with fewer than two points or no spread in x.
double slope(const QList<double> &x, const QList<double> &y);

} // namespace mirel::tools

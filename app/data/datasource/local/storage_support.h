#pragma once
// Shared pieces of the recording stores (upload queue, session metadata, voice-note data,
// session durations): the not-initialised error and console reporting.

#include <QDebug>
#include <QString>

#include <exception>
#include <stdexcept>

namespace mirel {

// Thrown by a store's box accessor when the store is used before initialize().
class StorageNotInitialized : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

inline QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Prints "<prefix><error>" on the console as an error report.
inline void reportStorageError(const QString& prefix, const std::exception& e) {
    qWarning().noquote() << prefix + errorText(e);
}

}  // namespace mirel

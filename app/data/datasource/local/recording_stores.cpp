/*
 * Gives each engine one set of recording stores and gets them open at start-up whatever state the
 * disk is in. openForStart() tries the directory, moves a damaged store aside and tries once more,
 * and otherwise falls back to memory. The same StoreOpening collects the outcome, the error and
 * the user's message along the way.
 */
#include "data/datasource/local/recording_stores.h"

#include "data/datasource/local/storage_support.h"

#include "engine/engine.h"

#include <QDebug>
#include <QDir>

#include <exception>
#include <memory>

namespace mirel {

RecordingStores& RecordingStores::of(engine::Engine& engine) {
    return *engine.objects().getOrCreate<RecordingStores>([] { return std::make_unique<RecordingStores>(); });
}

// The four boxes are released before the box store they were built on.
void RecordingStores::close() {
    uploadQueue_.close();
    sessionMetadata_.close();
    voiceNoteData_.close();
    sessionDurations_.close();
    store_.close();
}

}  // namespace mirel

namespace mirel {

namespace {

const QString kKeptOnDisk = QStringLiteral("Recordings already on disk are kept.");

void sayDiskFull(StoreOpening& out, const QString& directory) {
    out.diskFull = true;
    out.title = QStringLiteral("Your disk is full");
    out.message = QStringLiteral("Mirel can't save anything about your recordings until there is free space on the disk "
                                 "that holds %1. Free some space, then restart Mirel. %2")
                      .arg(QDir::toNativeSeparators(directory), kKeptOnDisk);
}

// Puts out.error into the user's message, so the error must be filled in before this is called.
void sayUnusable(StoreOpening& out, const QString& directory) {
    out.title = QStringLiteral("Mirel can't save its recording data");
    out.message = QStringLiteral("It could not open its data in %1 (%2). Until this is fixed, what Mirel notes about "
                                 "recordings lasts only until it quits. %3")
                      .arg(QDir::toNativeSeparators(directory), out.error, kKeptOnDisk);
}

}  // namespace

StoreOpening RecordingStores::openForStart(const QString& directory, const QDateTime& now) {
    StoreOpening out;
    // Callers set out.error first, since the message and the console line both use it. If even the
    // store in memory fails to open, that is only reported and the outcome stays inMemory.
    const auto fallBackToMemory = [&](box::OpenFailure failure) {
        out.outcome = StoreOpening::Outcome::inMemory;
        if (failure == box::OpenFailure::diskFull)
            sayDiskFull(out, directory);
        else
            sayUnusable(out, directory);
        qWarning().noquote() << QStringLiteral("❌ The recording stores could not be opened (%1); this run keeps them "
                                               "in memory")
                                    .arg(out.error);
        try {
            store_.openInMemory();
            uploadQueue_.initializeOnOpenStore();
        } catch (const std::exception& e) {
            reportStorageError(QStringLiteral("❌ Error opening the recording stores in memory: "), e);
        }
    };
    try {
        store_.initialize(directory);
        uploadQueue_.initializeOnOpenStore();
        return out;
    } catch (const box::BoxOpenError& e) {
        out.error = e.text();
        // Only damage goes on past this try block; diskFull, for example, falls back to memory and
        // returns here, leaving the files where they are.
        if (e.failure() != box::OpenFailure::damaged) {
            fallBackToMemory(e.failure());
            return out;
        }
    } catch (const std::exception& e) {
        out.error = errorText(e);
        fallBackToMemory(box::OpenFailure::other);
        return out;
    }

    // Damaged: set aside, never deleted, and start afresh.
    const QString keptAs = box::BoxStore::moveAside(directory, now.toLocalTime());
    // An empty path means the damaged store is still in place, so no fresh one is made over it.
    // The added words reach the user too, inside the brackets of the message.
    if (keptAs.isEmpty()) {
        out.error += QStringLiteral("; it could not be moved aside");
        fallBackToMemory(box::OpenFailure::other);
        return out;
    }
    qWarning().noquote() << QStringLiteral("❌ The recording stores were damaged (%1); kept as %2, a fresh store is made")
                                .arg(out.error, keptAs);
    // The second and last attempt: a failure here, even another report of damage, ends in memory,
    // so the move is never repeated.
    try {
        store_.initialize(directory);
        uploadQueue_.initializeOnOpenStore();
    } catch (const box::BoxOpenError& e) {
        out.error = e.text();
        fallBackToMemory(e.failure());
        return out;
    } catch (const std::exception& e) {
        out.error = errorText(e);
        fallBackToMemory(box::OpenFailure::other);
        return out;
    }
    // Set only once both the fresh store and its queue are open; out.error still holds the text of
    // the original damage.
    out.outcome = StoreOpening::Outcome::replacedDamaged;
    out.keptAs = keptAs;
    out.title = QStringLiteral("Mirel started its recording data afresh");
    out.message = QStringLiteral("Its saved recording data could not be read, so Mirel set it aside and started anew. "
                                 "The old file is kept as %1. %2")
                      .arg(QDir::toNativeSeparators(keptAs), kKeptOnDisk);
    return out;
}

}  // namespace mirel

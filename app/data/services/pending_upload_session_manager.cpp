/*
 * Decides what happens to recording data left on the device when the account changes. The account
 * that recorded is remembered in a box; clearAllPendingData() compares it with the one signing in
 * and either keeps everything or wipes. A wipe first waits for the archiver to finalise leftover
 * partials, then runs a fixed list of steps over the files and boxes of the shared context, and
 * forgets the owner last. The owner must have been stored before the sign-in, because without one
 * the data is wiped.
 */
#include "data/services/pending_upload_session_manager.h"

#include "data/datasource/local/box/box_store.h"
#include "data/datasource/local/recording_stores.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/recording/connectivity_monitor.h"
#include "data/services/recording/pending_cancels.h"
#include "data/services/recording/recording_context.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <exception>
#include <stdexcept>

namespace mirel {

namespace {

using namespace std::chrono_literals;

const QString kPrefix = QStringLiteral("[PendingUpload] ");

void note(const QString &text) { qInfo().noquote() << kPrefix + text; }
void warn(const QString &text) { qWarning().noquote() << kPrefix + text; }

// Turns a context without stores into an exception. The owner methods catch and print it; in a
// wipe step it ends the wipe as failed.
RecordingStores &storesOf(RecordingContext &context)
{
    if (!context.stores)
        throw std::logic_error("no recording stores");
    return *context.stores;
}

box::ValueBox ownerBox(RecordingContext &context)
{
    return box::ValueBox(storesOf(context).boxStore().box(QString::fromLatin1(PendingUploadSessionManager::kOwnerBoxName)));
}

const char *reasonText(PendingUploadSessionManager::WipeReason reason)
{
    return reason == PendingUploadSessionManager::WipeReason::logout ? "logout" : "sign-in";
}

} // namespace

PendingUploadSessionManager::PendingUploadSessionManager(RecordingContext &context, LocalRecordingArchiver &archiver,
                                                         QObject *parent)
    : QObject(parent), m_context(context), m_archiver(&archiver)
{
}

PendingUploadSessionManager::~PendingUploadSessionManager() = default;

PendingUploadSessionManager &PendingUploadSessionManager::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<PendingUploadSessionManager>([&engine] {
        return std::make_unique<PendingUploadSessionManager>(RecordingContext::of(engine),
                                                             LocalRecordingArchiver::of(engine));
    });
}

QCoro::Task<> PendingUploadSessionManager::pause()
{
    if (m_paused) {
        note(QStringLiteral("Uploads are already paused"));
        co_return;
    }
    // Set before the wait, so a second call during the 100 ms takes the branch above and returns
    // without waiting itself.
    m_paused = true;
    // No upload runs in the background here, so there is none to release.
    if (m_context.clock) {
        auto alive = lifeGuard(this);
        co_await delay(*m_context.clock, 100ms);
        // The manager may be destroyed during the delay; code added after this point may use
        // members only because of this check.
        if (!alive)
            co_return;
    }
}

void PendingUploadSessionManager::rememberOwner(const AccountIdentity &owner)
{
    rememberOwner(m_context, owner);
}

void PendingUploadSessionManager::rememberOwner(RecordingContext &context, const AccountIdentity &owner)
{
    try {
        // One fixed key is used, so a later owner takes the place of the earlier one.
        ownerBox(context).put(QString::fromLatin1(kOwnerKey), owner.toCbor());
    } catch (const std::exception &e) {
        warn(QStringLiteral("❌ Could not remember whose recording is pending: ") + QString::fromUtf8(e.what()));
    }
}

std::optional<AccountIdentity> PendingUploadSessionManager::owner() const
{
    try {
        const auto value = ownerBox(m_context).get(QString::fromLatin1(kOwnerKey));
        if (!value)
            return std::nullopt;
        const AccountIdentity identity = AccountIdentity::fromCbor(*value);
        // An identity that is not known is treated as no owner, so it can never match the account
        // that signs in.
        if (!identity.isKnown())
            return std::nullopt;
        return identity;
    } catch (const std::exception &e) {
        warn(QStringLiteral("❌ Could not read whose recording is pending: ") + QString::fromUtf8(e.what()));
        // With no readable owner, a wipe after sign-in goes ahead instead of keeping the data.
        return std::nullopt;
    }
}

void PendingUploadSessionManager::forgetOwner()
{
    try {
        ownerBox(m_context).raw().remove(QString::fromLatin1(kOwnerKey));
    } catch (const std::exception &e) {
        warn(QStringLiteral("❌ Could not forget whose recording was pending: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> PendingUploadSessionManager::finalizeLeftoverPartials()
{
    // While the session records still hold the titles the WAV names come from. A partial that
    // cannot be finalised stays where it is (outside the folders the wipe deletes).
    auto alive = lifeGuard(this);
    // The list is taken once, before the loop, because finalising deletes partials from the folder
    // it was read from.
    const QStringList sessions = m_archiver->leftoverPartials();
    for (const QString &sid : sessions) {
        // One session at a time. No path in the answer is not treated as an error: the loop goes
        // on with the next session, and the wipe goes on after it.
        const auto wav = co_await m_archiver->finalize(sid);
        if (!alive)
            co_return;
        if (wav)
            note(QStringLiteral("Leftover recording %1 kept as %2").arg(sid, *wav));
    }
}

QCoro::Task<PendingUploadSessionManager::WipeResult>
PendingUploadSessionManager::clearAllPendingData(WipeReason reason, std::optional<AccountIdentity> signedIn)
{
    auto alive = lifeGuard(this);
    // The owner matters only here: a logout, or a sign-in without `signedIn`, goes straight on to
    // the wipe.
    if (reason == WipeReason::afterSignIn && signedIn) {
        const auto pendingOwner = owner();
        // If A recorded and A signs in, nothing is touched, the paused flag included. If B signs
        // in, or no owner is stored, the wipe runs.
        if (pendingOwner && sameAccount(*pendingOwner, *signedIn)) {
            note(QStringLiteral("Pending recording data kept: it belongs to the account that signed in"));
            co_return WipeResult::kept;
        }
    }
    note(QStringLiteral("🧹 Clearing pending recording data (%1)").arg(QLatin1String(reasonText(reason))));

    co_await finalizeLeftoverPartials();
    // Here `failed` means the manager was destroyed during the wait; none of the deleting steps
    // below has run yet.
    if (!alive)
        co_return WipeResult::failed;

    const QString audioRaw = m_context.documentsPath(QStringLiteral("audio_raw"));
    struct Step {
        const char *name;
        std::function<void()> run;
    };
    // The steps are plain functions with no co_await between them, so `this` and the reference to
    // audioRaw stay valid without another life check. The paused flag is reset last, so a wipe
    // that fails earlier leaves paused uploads paused.
    const Step steps[] = {
        // No upload runs in the background here, so there is none to release.
        {"release the current upload", [] {}},
        {"stop connectivity monitoring",
         [this] {
             if (m_context.connectivity)
                 m_context.connectivity->stopMonitoring();
         }},
        {"delete the chunk files",
         [&audioRaw] {
             // exists() follows links and is false for a link whose target is gone, so links are
             // tested separately; otherwise a dangling one would be left behind.
             const QFileInfo info(audioRaw);
             if (!info.exists() && !info.isSymLink())
                 return;
             // Only a real folder is emptied recursively. A link or a plain file is removed by
             // itself, which leaves a link's target alone.
             const bool removed = info.isDir() && !info.isSymLink() ? QDir(audioRaw).removeRecursively()
                                                                    : QFile::remove(audioRaw);
             // removeRecursively() may have deleted some entries before answering false; the throw
             // stops the wipe while the session records still exist.
             if (!removed)
                 throw std::runtime_error(QStringLiteral("could not delete %1").arg(audioRaw).toStdString());
         }},
        // Through the boxes themselves, so that a failure stops the wipe here.
        {"clear the session records", [this] { storesOf(m_context).sessionMetadata().box().raw().clear(); }},
        {"clear the upload queue", [this] { storesOf(m_context).uploadQueue().box().raw().clear(); }},
        {"clear the kept cancels",
         [this] { storesOf(m_context).boxStore().box(QString::fromLatin1(pending_cancels::kBoxName)).clear(); }},
        {"reset the upload manager", [this] { m_paused = false; }},
    };
    // Nothing is rolled back. If clearing the upload queue fails, the chunk files and session
    // records are already gone, while the kept cancels, the paused flag and the owner remain.
    for (const Step &step : steps) {
        try {
            step.run();
        } catch (const std::exception &e) {
            warn(QStringLiteral("❌ Error clearing pending recording data (%1): %2")
                     .arg(QLatin1String(step.name), QString::fromUtf8(e.what())));
            co_return WipeResult::failed;
        }
    }
    // Reached only when each step succeeded, so a failed wipe still knows whose data is left. A
    // failure to forget is printed and the answer is still `wiped`.
    forgetOwner();
    note(QStringLiteral("✅ Pending recording data cleared"));
    co_return WipeResult::wiped;
}

} // namespace mirel

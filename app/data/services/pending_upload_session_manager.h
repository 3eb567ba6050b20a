#pragma once
// Pending recording data: the pause switch of uploads and the wipe of everything a recording
// keeps until the service has it (chunk files, session records, the upload queue), and whose
// recording it is.
//
//   auto &pending = PendingUploadSessionManager::of(engine);
//   pending.rememberOwner(currentAccount(model));                  // when a recording starts
//   co_await pending.clearAllPendingData(WipeReason::afterSignIn, signedIn);
//
// The wipe keeps the data when the account that signed in is the one that recorded it. Before
// anything is deleted, every leftover partial of the local archive becomes a WAV (the session
// records still hold the titles), so a wipe never loses a recording the user can play. Then, in
// this order: release the current upload (there is none), stop connectivity monitoring, delete
// <Documents>/audio_raw, empty the session records, empty the upload queue, forget the kept cancels
// (pending_cancels.h), reset the manager;
// the first failing step ends the wipe (reported on the console only) and the owner is kept;
// a finished wipe forgets the owner.

#include "data/services/recording/recording_owner.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace mirel {

namespace engine {
class Engine;
}
class LocalRecordingArchiver;
struct RecordingContext;

class PendingUploadSessionManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kOwnerBoxName = "pending_recording_owner";
    static constexpr const char *kOwnerKey = "owner";

    enum class WipeReason { afterSignIn, logout };
    enum class WipeResult { kept, wiped, failed };

    // `context` and `archiver` must outlive the manager.
    PendingUploadSessionManager(RecordingContext &context, LocalRecordingArchiver &archiver,
                                QObject *parent = nullptr);
    ~PendingUploadSessionManager() override;

    // The engine's instance, over the engine's recording context and archive; made on first use.
    static PendingUploadSessionManager &of(engine::Engine &engine);

    // Sets the paused flag and waits 100 ms on the context's clock; when already paused only
    // notes it. Only a wipe clears the flag.
    QCoro::Task<> pause();
    bool isPaused() const { return m_paused; }

    // Stores whose recording is pending (box "pending_recording_owner"); errors are printed.
    void rememberOwner(const AccountIdentity &owner);
    // The same over a context alone (the recorder calls it when it creates a session).
    static void rememberOwner(RecordingContext &context, const AccountIdentity &owner);
    // The remembered owner; none when nothing (or nothing readable) is stored.
    std::optional<AccountIdentity> owner() const;

    // The wipe described above. `signedIn` is the account of a sign-in (afterSignIn only). Never
    // throws: failures are printed and answered as `failed`.
    QCoro::Task<WipeResult> clearAllPendingData(WipeReason reason,
                                                std::optional<AccountIdentity> signedIn = std::nullopt);

private:
    QCoro::Task<> finalizeLeftoverPartials();
    void forgetOwner();

    RecordingContext &m_context;
    LocalRecordingArchiver *m_archiver = nullptr;
    bool m_paused = false;
};

} // namespace mirel

/*
 * Stores, removes and lists session ids as the keys of one named box, which every operation opens
 * through the context's stores. Missing stores raise an exception in the shared helper, so the
 * same catch blocks turn that case and a failing box into a printed warning. Ids are checked when
 * they are put in and again when they are listed.
 */
#include "data/services/recording/pending_cancels.h"

#include "data/datasource/local/box/box_store.h"
#include "data/datasource/local/recording_stores.h"
#include "data/services/recording/recording_context.h"
#include "engine/clock.h"

#include <QCborValue>
#include <QDebug>

#include <exception>
#include <stdexcept>

namespace mirel::pending_cancels {

namespace {

void warn(const QString &text) { qWarning().noquote() << QStringLiteral("[PendingCancels] ") + text; }

box::Box cancelsBox(RecordingContext &context)
{
    if (!context.stores)
        throw std::logic_error("no recording stores");
    return context.stores->boxStore().box(QString::fromLatin1(kBoxName));
}

} // namespace

void keep(RecordingContext &context, const QString &sessionId)
{
    if (!isPlainSessionId(sessionId)) {
        warn(QStringLiteral("❌ A cancel for a session id that is not a plain name is not kept"));
        return;
    }
    try {
        // Without a clock the cancel is still kept, with time 0. Listing reads only the keys, so
        // the value does not decide whether a cancel is found again.
        const qint64 now = context.clock ? context.clock->now().toMSecsSinceEpoch() : 0;
        box::ValueBox(cancelsBox(context)).put(sessionId, QCborValue(now));
        qInfo().noquote() << QStringLiteral("[PendingCancels] Cancel of %1 kept for the next start").arg(sessionId);
    } catch (const std::exception &e) {
        warn(QStringLiteral("❌ Could not keep the cancel of %1: %2").arg(sessionId, QString::fromUtf8(e.what())));
    }
}

void forget(RecordingContext &context, const QString &sessionId)
{
    try {
        cancelsBox(context).remove(sessionId);
    } catch (const std::exception &e) {
        warn(QStringLiteral("❌ Could not forget the cancel of %1: %2").arg(sessionId, QString::fromUtf8(e.what())));
    }
}

QStringList all(RecordingContext &context)
{
    QStringList ids;
    try {
        for (const QString &key : cancelsBox(context).keys()) {
            if (isPlainSessionId(key))
                ids << key;
        }
    } catch (const std::exception &e) {
        warn(QStringLiteral("❌ Could not read the kept cancels: ") + QString::fromUtf8(e.what()));
        // A failed read gives the same answer as an empty box; ids gathered before the failure are
        // dropped too.
        return {};
    }
    ids.sort();
    return ids;
}

} // namespace mirel::pending_cancels

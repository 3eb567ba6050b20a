// The participants and owner sheets, opened as bottom sheets through the kit's overlays.
#include "presentation/ui_kit/shared_cards.h"

#include "data/services/meetings_manager.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "ground/uncaught_errors.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QQmlEngine>

namespace mirel {

namespace {

// Built outside the coroutines: GCC cannot compile QStringLiteral inside a coroutine body.
OverlayContent namesSheet(const char *qml, const QStringList &names)
{
    // `qml` is a bare file name, appended to the resource folder; the list reaches the sheet as
    // its `names` property.
    return OverlayContent{QUrl(QStringLiteral("qrc:/Mirel/qml/ui_kit/") + QLatin1String(qml)),
                          {{QStringLiteral("names"), names}}};
}

} // namespace

QCoro::Task<> showParticipantsBottomSheet(engine::Engine &engine)
{
    // The attendees are read once, before the sheet opens, so the open sheet keeps this list even
    // if the meeting changes.
    const QStringList names = meetingInfoRows(MeetingsManager::of(engine)).attendees;
    co_await showBottomSheetOverlay(engine, namesSheet("AttendeesList.qml", names));
}

// `names` is taken by value so that it lives in the coroutine's frame; `engine` is a reference and
// must outlive the open sheet.
QCoro::Task<std::optional<QString>> showOwnerSectionSheet(engine::Engine &engine, QStringList names)
{
    const std::optional<QVariant> answer =
        co_await showBottomSheetOverlay(engine, namesSheet("OwnerSectionList.qml", names));
    // A sheet closed without an answer and an answer that is not a string both count as no choice.
    // An empty string still counts as one.
    if (!answer || answer->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer->toString();
}

QCoro::Task<> showOwnerSectionSheet(engine::Engine &engine, QStringList names, std::function<void(QString)> onSelected)
{
    const std::optional<QString> chosen = co_await showOwnerSectionSheet(engine, std::move(names));
    // The callback may be empty, and it runs only after the sheet has answered with a name.
    if (chosen && onSelected)
        onSelected(*chosen);
}

void KitCards::showParticipants(QObject *context) const
{
    engine::Engine *owner = context ? engine::Engine::of(qmlEngine(context)) : nullptr;
    if (!owner)
        return;
    // Starts the coroutine without waiting for the sheet to close; an error thrown inside goes to
    // the engine's sink, as no caller is left to catch it.
    spawn(showParticipantsBottomSheet(*owner), uncaughtErrorSink(*owner));
}

} // namespace mirel

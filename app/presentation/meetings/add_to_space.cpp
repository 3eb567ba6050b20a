/*
 * Lets one space be ticked for a meeting and records the meeting there once the service agrees.
 * loadSpacesWhenEmpty comes first, because overlayBottomSheetAddToSpace builds its model directly
 * on the manager's list. A tap moves the tick on the shared records and emits changed, which
 * rebuilds the rows; add() passes the ticked record to the ports, and the sheet's coroutine
 * answers with it. addMeetingToChosenSpace takes such a record, sends the request and updates the
 * meeting, the space and the manager on success.
 */
#include "presentation/meetings/add_to_space.h"

#include "data/datasource/remote/account_api.h"
#include "data/services/meetings_manager.h"
#include "engine/engine.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace mirel {

AddToSpaceContent::AddToSpaceContent(const QList<SpacePtr> &spaces, AddToSpacePorts ports, QObject *parent)
    : QObject(parent), m_spaces(spaces), m_ports(std::move(ports))
{
    // Ticks go before the first rows are built, so no row starts out checked. Later rows follow
    // the changed signal, so code that alters a tick has to emit it.
    resetAllCheckedStates(m_spaces);
    m_rows.setRows(this->spaces());
    connect(this, &AddToSpaceContent::changed, this, [this] { m_rows.setRows(this->spaces()); });
}

SpacePtr AddToSpaceContent::getSelectedSpace(const QList<SpacePtr> &spaces)
{
    // Null entries are passed over; if several records are ticked, the first in list order wins.
    for (const SpacePtr &space : spaces)
        if (space && space->isSelected)
            return space;
    return nullptr;
}

bool AddToSpaceContent::isAnyChecked(const QList<SpacePtr> &spaces)
{
    return getSelectedSpace(spaces) != nullptr;
}

void AddToSpaceContent::resetAllCheckedStates(const QList<SpacePtr> &spaces)
{
    for (const SpacePtr &space : spaces)
        if (space)
            space->isSelected = false;
}

// A null entry still gets a row, named "-" and without an id, so a row's number in the view stays
// the index in m_spaces that tapSpace takes.
QVariantList AddToSpaceContent::spaces() const
{
    QVariantList rows;
    rows.reserve(m_spaces.size());
    for (const SpacePtr &space : m_spaces) {
        QVariantMap row;
        if (space && space->id)
            row.insert(QStringLiteral("id"), *space->id);
        row.insert(QStringLiteral("name"), space && space->name ? *space->name : QStringLiteral("-"));
        row.insert(QStringLiteral("category"), space ? space->category.value_or(QString()).trimmed() : QString());
        row.insert(QStringLiteral("description"),
                   space ? space->description.value_or(QString()).trimmed() : QString());
        row.insert(QStringLiteral("checked"), space && space->isSelected);
        rows.append(row);
    }
    return rows;
}

void AddToSpaceContent::tapSpace(int index)
{
    if (index < 0 || index >= m_spaces.size() || !m_spaces.at(index))
        return;
    // Clearing first keeps a single tick: with space 0 ticked, a tap on 2 leaves just 2 on, and a
    // second tap on 2 does not untick it.
    resetAllCheckedStates(m_spaces);
    m_spaces.at(index)->isSelected = true;
    m_showError = false;
    emit changed();
}

void AddToSpaceContent::add()
{
    const SpacePtr chosen = getSelectedSpace(m_spaces);
    if (!chosen) {
        m_showError = true;
        emit changed();
        return;
    }
    // The callback's own work (the request) goes on after the sheet closes.
    if (m_ports.onSpaceSelected)
        m_ports.onSpaceSelected(chosen);
    // Closing comes last: the sheet's callback must have stored the choice before the coroutine
    // wakes up and returns it.
    if (m_ports.close)
        m_ports.close();
}

void AddToSpaceContent::cancel()
{
    if (m_ports.close)
        m_ports.close();
}

namespace {

// Text under "detail" is used when it is a string that is not blank: " No access " gives "No
// access", while a list or a number there gives the general text.
QString failureText(const RestCallback &answer)
{
    if (!answer.dataIsText && answer.data.is_object()) {
        const auto detail = answer.data.find("detail");
        if (detail != answer.data.end() && detail->is_string()) {
            const QString text = QString::fromStdString(detail->get<std::string>()).trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    return QStringLiteral("Something went wrong");
}

} // namespace

void loadSpacesWhenEmpty(ApiContext api, MeetingsManager &manager, std::function<void()> then)
{
    if (!manager.loadedSpaces.isEmpty()) {
        if (then)
            then();
        return;
    }
    // The manager is captured by reference, so it has to live until the answer arrives.
    getSpaces(api, [&manager, then = std::move(then)](const RecordOrFailure<SpacesResponse> &answer) {
        if (const auto *spaces = std::get_if<SpacesResponse>(&answer))
            manager.loadedSpaces = spaces->spaces;
        if (then)
            then();
    });
}

void addMeetingToChosenSpace(ApiContext api, MeetingsManager &manager, CalendarMeetingPtr meeting, SpacePtr space,
                             Callback<AddedToSpace> done)
{
    if (!done)
        return;
    if (!space || !space->id) {
        done(AddedToSpace{false, QStringLiteral("Something went wrong")});
        return;
    }
    const QString meetingId = meeting ? meeting->id.value_or(QString()) : QString();
    addMeetingToSpace(
        api,
        [&manager, meeting, space, done](const RestCallback &answer) {
            if (!answer.success) {
                done(AddedToSpace{false, failureText(answer)});
                return;
            }
            if (meeting && space->id)
                meeting->addSpace(SpacesRef{space->id, space->name});
            // Raised before the manager is told, since it is handed this record: an absent count
            // becomes 1, a count of 4 becomes 5.
            space->meetingsCount = space->meetingsCount.value_or(0) + 1;
            manager.increaseMeetingCount(*space);
            done(AddedToSpace{true, QStringLiteral("Meeting added to space")});
        },
        meetingId, *space);
}

QCoro::Task<SpacePtr> overlayBottomSheetAddToSpace(engine::Engine &engine,
                                                   std::function<void(SpacePtr)> onSpaceSelected)
{
    // Released on the next turn of the event loop: the sheet's view may still read it while it goes.
    std::unique_ptr<AddToSpaceContent, void (*)(AddToSpaceContent *)> model(
        new AddToSpaceContent(MeetingsManager::of(engine).loadedSpaces),
        [](AddToSpaceContent *m) { m->deleteLater(); });
    const OverlayContent content{QUrl(QStringLiteral("qrc:/Mirel/qml/pages/meetings/AddToSpaceContent.qml")),
                                 {{QStringLiteral("model"), QVariant::fromValue<QObject *>(model.get())}}};
    const QPointer<OverlayEntry> entry = openBottomSheet(engine, content, SheetStyle{16});
    // Shared, because the port that writes it belongs to the model, which is deleted after this
    // coroutine has finished.
    auto chosen = std::make_shared<SpacePtr>();
    // Set after opening, because the closing port needs the sheet's entry.
    model->setPorts(AddToSpacePorts{[chosen, callback = std::move(onSpaceSelected)](SpacePtr space) {
                                        *chosen = space;
                                        if (callback)
                                            callback(std::move(space));
                                    },
                                    [entry] {
                                        if (entry)
                                            entry->close(true);
                                    }});
    OverlayEntry *waitFor = entry.data();
    co_await waitFor->answer();
    co_return *chosen;
}

} // namespace mirel

/*
 * Keeps the agenda edits of the open meeting in step between two forms, the shared list in
 * MeetingsManager and the service. AgendaListModel opens a form for an item, and the form checks
 * its fields, closes its sheet and passes the result back through its hooks. The list model then
 * sends the whole agenda, never a single item, and settles the shared list when the answer comes.
 * Answers and picks arrive later, so their callbacks hold a QPointer and do nothing once their
 * object is gone. After a change of the shared list, changed() must be emitted, as that is what
 * rebuilds the row model.
 */
#include "presentation/meetings/live/agenda_editing.h"

#include "data/datasource/remote/meeting_api.h"
#include "data/network/url_common.h"
#include "data/services/meetings_manager.h"

#include <QPointer>

namespace mirel {

namespace {

// Reads the id afresh on each call, with nothing when no meeting is open; the senders below turn
// that into an empty meeting_id.
std::optional<QString> currentId(const MeetingsManager &meetings)
{
    if (!meetings.currentMeeting)
        return std::nullopt;
    return meetings.currentMeeting->id;
}

// Hooks and ports may be left unset, and calling an empty std::function throws, hence the test.
void call(const std::function<void()> &f)
{
    if (f)
        f();
}

// An agenda request as createAgenda and generateAgendaUsingAi send it, except that `done` runs
// for every answer: with the agenda, or with nothing when the request failed or the answer does
// not read as an agenda. The forms' loading states must end either way; a reader error still
// reaches the uncaught-error handler afterwards.
void sendForAgenda(const ApiContext &api, URLCommon endpoint, const QString &meetingId, Json body,
                   std::function<void(std::optional<MeetingAgenda>)> done)
{
    sendThen(api, endpoint, RestCallRequest{{{QStringLiteral("meeting_id"), meetingId}}, {}, std::move(body)},
             [done = std::move(done)](const RestCallback &answer) {
                 if (!answer.success) {
                     done(std::nullopt);
                     return;
                 }
                 std::optional<MeetingAgenda> agenda;
                 // Only the reading is inside the try. A reader error first ends the caller's wait
                 // with nothing, then travels on.
                 try {
                     agenda = MeetingAgenda::fromJson(answer.data);
                 } catch (...) {
                     done(std::nullopt);
                     throw;
                 }
                 // Outside the try on purpose: if done itself throws, it is not run a second time
                 // with nothing.
                 done(std::move(agenda));
             });
}

} // namespace

// Chooses the endpoint only; the body must already fit it, a whole MeetingAgenda for the update or
// a GenerateAgendaRequest for the generation.
void sendAgendaRequest(const ApiContext &api, bool generate, const QString &meetingId, Json body,
                       std::function<void(std::optional<MeetingAgenda>)> done)
{
    sendForAgenda(api, generate ? URLCommon::URL_GENERATE_MEETING_AGENDA : URLCommon::URL_UPDATE_MEETING, meetingId,
                  std::move(body), std::move(done));
}

std::optional<qint64> parseAgendaMinutes(const QString &text)
{
    const QString t = text.trimmed();
    // Nine digits at most, so the largest value is 999999999 and the conversion below cannot
    // overflow.
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    // Plain 0 to 9 only: " 45 " gives 45 and "007" gives 7, while "-5", "1.5" and "10m" give
    // nothing.
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t.toLongLong();
}

QString agendaOwnerInitial(const QString &owner)
{
    return owner.isEmpty() ? QString() : owner.left(1).toUpper();
}

bool ownsCurrentMeeting(const MeetingsManager &meetings)
{
    // isMeetingOwner() may throw; that counts as not owning, so the editing taps stay closed
    // instead of failing.
    try {
        return meetings.isMeetingOwner();
    } catch (...) {
        return false;
    }
}

// ---- manual form ----

AddAgendaForm::AddAgendaForm(std::optional<Agenda> agenda, QStringList attendees, Hooks hooks, QObject *parent)
    : QObject(parent), m_agenda(std::move(agenda)), m_attendees(std::move(attendees)), m_hooks(std::move(hooks))
{
    // A new item leaves the fields empty. An edited item without a time also starts with empty
    // minutes, which validate() refuses until a number is typed.
    if (m_agenda) {
        m_title = m_agenda->title;
        m_why = m_agenda->whyItMatters.value_or(QString());
        m_minutes = m_agenda->time ? QString::number(*m_agenda->time) : QString();
        m_owner = m_agenda->leadOwner;
    }
}

QString AddAgendaForm::heading() const
{
    return editing() ? QStringLiteral("Edit agenda item") : QStringLiteral("New agenda item");
}

// Judged by the item as it was handed in, not by the typed text, so the field does not appear or
// vanish while the user types. A new item has no title field.
bool AddAgendaForm::showTitleField() const
{
    return m_agenda && m_agenda->title != m_agenda->whyItMatters.value_or(QString());
}

void AddAgendaForm::setTitle(const QString &text)
{
    // Unchanged text emits nothing, so a bound field that writes its own value back does not start
    // another round. Error messages stay until the next validate().
    if (text == m_title)
        return;
    m_title = text;
    emit changed();
}

void AddAgendaForm::setWhyItMatters(const QString &text)
{
    if (text == m_why)
        return;
    m_why = text;
    emit changed();
}

void AddAgendaForm::setMinutes(const QString &text)
{
    if (text == m_minutes)
        return;
    m_minutes = text;
    emit changed();
}

void AddAgendaForm::setOwner(const QString &name)
{
    m_owner = name;
    emit changed();
}

bool AddAgendaForm::validate()
{
    // Both fields are checked before returning, so two bad fields show both messages at once.
    m_titleError = showTitleField() && m_title.isEmpty() ? kEnterText : QString();
    m_minutesError = parseAgendaMinutes(m_minutes) ? QString() : kEnterDuration;
    emit changed();
    return m_titleError.isEmpty() && m_minutesError.isEmpty();
}

void AddAgendaForm::done()
{
    // m_closed stops a second press from handing the same item on twice while the sheet is going
    // away.
    if (m_closed || !validate())
        return;
    Agenda item;
    // Without a title field the why text serves as both. A new item with the why text "Agree on a
    // launch date" gets that title too, and opening it later hides the title field again, since
    // the two are equal.
    item.title = showTitleField() ? m_title : m_why;
    item.time = parseAgendaMinutes(m_minutes);
    item.whyItMatters = m_why;
    item.leadOwner = m_owner.value_or(QString());
    item.outcomeGoal = QString();
    item.description = QString();
    // Read before close(), since the form may be gone when the hook is chosen below.
    const bool wasEditing = editing();
    Hooks hooks = m_hooks;   // closing may release this form
    close();
    if (wasEditing) {
        if (hooks.updated)
            hooks.updated(item);
    } else if (hooks.added) {
        hooks.added(item);
    }
}

void AddAgendaForm::remove()
{
    if (m_closed || !m_agenda || !validate())
        return;
    // Hands on the item as it was opened, not the typed changes. The copies of item and hooks are
    // made before close() may release the form.
    const Agenda item = *m_agenda;
    Hooks hooks = m_hooks;
    close();
    if (hooks.deleted)
        hooks.deleted(item);
}

void AddAgendaForm::chooseOwner()
{
    if (m_closed || !m_hooks.chooseOwner)
        return;
    // The owner sheet can outlast this form; a pick that comes after the form was deleted or
    // closed is dropped.
    QPointer<AddAgendaForm> self(this);
    m_hooks.chooseOwner(m_attendees, [self](const QString &name) {
        if (self && !self->m_closed)
            self->setOwner(name);
    });
}

void AddAgendaForm::close()
{
    // Set before the hook runs, so anything the closing sets off already finds the form closed.
    m_closed = true;
    call(m_hooks.close);
}

// ---- AI form ----

AddAgendaAiForm::AddAgendaAiForm(ApiContext api, QString meetingId, Hooks hooks, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_meetingId(std::move(meetingId)), m_hooks(std::move(hooks))
{
}

void AddAgendaAiForm::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_hasText = !text.isEmpty();
    // Typing removes the message, but emptying the field leaves it as it is.
    if (m_hasText)
        m_textError.clear();
    emit changed();
}

void AddAgendaAiForm::clear()
{
    setText(QString());
}

void AddAgendaAiForm::send()
{
    if (m_generating)
        return;
    if (m_text.isEmpty()) {
        m_textError = QStringLiteral("Please enter some text");
        emit changed();
        return;
    }
    // Set before the request and cleared by its answer, so further presses in between are ignored.
    m_generating = true;
    emit changed();
    QPointer<AddAgendaAiForm> self(this);
    sendForAgenda(m_api, URLCommon::URL_GENERATE_MEETING_AGENDA, m_meetingId, GenerateAgendaRequest{m_text}.toJson(),
                  [self](const std::optional<MeetingAgenda> &answer) {
                      if (!self)
                          return;
                      self->m_generating = false;
                      emit self->changed();
                      // A failed request becomes an empty list, and the generated hook still runs
                      // with it.
                      const QList<Agenda> generated = answer ? answer->agenda : QList<Agenda>{};
                      // Copied before the sheet closes, because closing may release the form that
                      // owns the hooks.
                      Hooks hooks = self->m_hooks;
                      call(hooks.close);
                      if (hooks.generated)
                          hooks.generated(generated);
                  });
}

// ---- list ----

AgendaListModel::AgendaListModel(ApiContext api, MeetingsManager &meetings, AgendaPorts ports,
                                 std::function<void(AgendaType)> onAddAgenda, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_meetings(meetings), m_ports(std::move(ports)),
      m_onAddAgenda(std::move(onAddAgenda))
{
    m_rowModel.setRows(rows());
    // Connected in the constructor, so the row model is already up to date when listeners
    // connected later hear changed().
    connect(this, &AgendaListModel::changed, this, [this] { m_rowModel.setRows(rows()); });
}

// A reference to the manager's own list, not a copy: writing through it changes what other users
// of the manager see.
QList<Agenda> &AgendaListModel::list() { return m_meetings.currentMeetingAgenda; }

std::optional<QString> AgendaListModel::meetingId() const { return currentId(m_meetings); }

bool AgendaListModel::isOwner() const { return ownsCurrentMeeting(m_meetings); }

QVariantList AgendaListModel::rows() const
{
    QVariantList out;
    for (const Agenda &a : m_meetings.currentMeetingAgenda) {
        const QString why = a.whyItMatters.value_or(QString());
        const QString owner = a.leadOwner.value_or(QString());
        // A time of 15 reads "15m", and a missing time gives an empty text.
        out << QVariantMap{{QStringLiteral("title"), a.title},
                           {QStringLiteral("time"), a.time ? QString::number(*a.time) + u'm' : QString()},
                           {QStringLiteral("why"), why == a.title ? QString() : why},
                           {QStringLiteral("owner"), owner},
                           {QStringLiteral("initial"), agendaOwnerInitial(owner)}};
    }
    return out;
}

void AgendaListModel::tapHeader()
{
    if (isOwner() && m_onAddAgenda)
        m_onAddAgenda(AgendaType::manual);
}

void AgendaListModel::tapRegenerate()
{
    if (isOwner() && m_onAddAgenda)
        m_onAddAgenda(AgendaType::ai);
}

void AgendaListModel::tapItem(int index)
{
    if (!isOwner() || index < 0 || index >= list().size() || !m_ports.openManualSheet)
        return;
    QStringList attendees;
    if (m_meetings.currentMeeting)
        attendees = m_meetings.currentMeeting->attendees.value_or(QStringList());
    // The sheet may outlive this model, so the hooks look it up through a QPointer. They carry the
    // index from the tap, and both handlers check its range again.
    QPointer<AgendaListModel> self(this);
    AddAgendaForm::Hooks hooks;
    hooks.updated = [self, index](Agenda item) {
        if (self)
            self->updateAgendaList(index, std::move(item));
    };
    hooks.deleted = [self, index](const Agenda &) {
        if (self)
            self->deleteAgenda(index);
    };
    hooks.chooseOwner = m_ports.chooseOwner;
    m_ports.openManualSheet(new AddAgendaForm(list().at(index), attendees, std::move(hooks)));
}

void AgendaListModel::updateAgendaList(int index, Agenda item)
{
    if (index < 0 || index >= list().size())
        return;
    call(m_ports.showLoading);
    // Kept before the overwrite below, to be put back if the service refuses.
    const Agenda previous = list().at(index);
    list()[index] = item;
    emit changed();
    QPointer<AgendaListModel> self(this);
    MeetingsManager *meetings = &m_meetings;
    const std::optional<QString> id = meetingId();
    sendForAgenda(m_api, URLCommon::URL_UPDATE_MEETING, id.value_or(QString()), MeetingAgenda{list()}.toJson(),
                 [self, meetings, index, previous, item, id](const std::optional<MeetingAgenda> &answer) {
                     if (!self)
                         return;
                     call(self->m_ports.hideLoading);
                     QList<Agenda> &shown = meetings->currentMeetingAgenda;
                     // The old item returns only if the row still holds what this edit wrote. If a
                     // row goes from A to B to C and the request for B fails after C was set, C
                     // stays.
                     if (answer) {
                         if (self->m_ports.storeAgenda)
                             self->m_ports.storeAgenda(id, shown);
                     } else if (index < shown.size() && shown.at(index) == item) {
                         // Refused: the item the service still has goes back on screen.
                         shown[index] = previous;
                     }
                     emit self->changed();
                 });
}

void AgendaListModel::deleteAgenda(int index)
{
    if (index < 0 || index >= list().size())
        return;
    call(m_ports.showLoading);
    // The item is taken from a copy: with A, B, C and index 1 the request carries A, C while the
    // screen still shows all three.
    QList<Agenda> remaining = list();
    const Agenda removed = remaining.takeAt(index);
    QPointer<AgendaListModel> self(this);
    MeetingsManager *meetings = &m_meetings;
    const std::optional<QString> id = meetingId();
    sendForAgenda(m_api, URLCommon::URL_UPDATE_MEETING, id.value_or(QString()), MeetingAgenda{remaining}.toJson(),
                 [self, meetings, index, removed, id](const std::optional<MeetingAgenda> &answer) {
                     if (!self)
                         return;
                     call(self->m_ports.hideLoading);
                     // Nothing was removed yet, so a refusal needs no undoing.
                     if (!answer)
                         return;
                     QList<Agenda> &shown = meetings->currentMeetingAgenda;
                     // The list may have changed during the request, so the row is removed only if
                     // it still holds the deleted item.
                     if (index < shown.size() && shown.at(index) == removed)
                         shown.removeAt(index);
                     if (self->m_ports.storeAgenda)
                         self->m_ports.storeAgenda(id, shown);
                     emit self->changed();
                 });
}

} // namespace mirel

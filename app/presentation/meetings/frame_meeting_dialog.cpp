/*
 * Turns chip choices and free notes into a meeting's framing, saves it remotely and writes it back
 * to the meeting record. showFrameThisMeetingDialog creates the model, opens a bottom sheet over
 * it and waits for the sheet to finish; the hooks it gives the model close that sheet, show
 * messages and update the record. Two flags steer the model: m_saving admits one save at a time,
 * and m_shown, which markClosed clears for good, ends later saves, hook calls and scroll requests.
 * A save waits on the network, so the model may be closed or destroyed before it resumes, and the
 * code checks for both.
 */
#include "presentation/meetings/frame_meeting_dialog.h"

#include "data/datasource/remote/meeting_api.h"
#include "data/network/api_result.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QPointer>
#include <QVariantMap>

namespace mirel {

namespace {

// An entry of a stored framing list as a chip label: texts as they are, numbers and flags as
// written in JSON; null and other shapes give nothing.
QString entryText(const Json &entry)
{
    if (entry.is_string())
        return QString::fromStdString(entry.get<std::string>());
    if (entry.is_number() || entry.is_boolean())
        return QString::fromStdString(entry.dump());
    // The empty text makes storedLabels drop the entry.
    return {};
}

// A stored list as labels in order (empty texts and repeats dropped), or nothing when the value
// is not a list.
std::optional<QStringList> storedLabels(const Json &value)
{
    // Keeps "not a list" apart from an empty list: prefill assigns a selection only when it gets a
    // list.
    if (!value.is_array())
        return std::nullopt;
    QStringList labels;
    for (const Json &entry : value) {
        const QString label = entryText(entry);
        // ["Other", "", "Other", 3] becomes "Other", "3". Repeats must go because toggleChip
        // removes one occurrence per press, so a doubled label would still count as selected after
        // being switched off.
        if (!label.isEmpty() && !labels.contains(label))
            labels << label;
    }
    return labels;
}

// The value under `key`, or under `fallback` when `key` is missing or null.
const Json *firstPresent(const Json &framing, const char *key, const char *fallback)
{
    // Only a missing or null value moves on to the fallback; an empty list or a value of the wrong
    // type under `key` is returned as it is. The pointer leads into `framing` and is valid only
    // while that object lives unchanged.
    for (const char *k : {key, fallback}) {
        const auto it = framing.find(k);
        if (it != framing.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

Json textArray(const QStringList &texts)
{
    // Starting from an explicit array makes an empty selection [] instead of null.
    Json out = Json::array();
    for (const QString &t : texts)
        out.push_back(t.toStdString());
    return out;
}

// A failed answer's data as the snack bar shows it.
// The reason a refusal gives (its "message", "detail" or "error", or a text body); never the raw
// JSON, which is no sentence for a user.
std::optional<QString> answerText(const RestCallback &answer)
{
    return extractResponseMessage(&answer.data);
}

} // namespace

const QList<FrameChipSection> &frameChipSections()
{
    // Section positions are fixed: prefill, framingBody and handleSave use indexes 0 and 1
    // directly. The labels double as the stored values, so after a rewording an older stored label
    // no longer matches its chip.
    static const QList<FrameChipSection> sections{
        {QStringLiteral("What\u2019s the primary purpose of this meeting?"),
         {QStringLiteral("Make a decision"), QStringLiteral("Review progress"), QStringLiteral("Resolve a blocker"),
          QStringLiteral("Align stakeholders"), QStringLiteral("Explore ideas"), QStringLiteral("External sync"),
          QStringLiteral("Other")}},
        {QStringLiteral("What would make this meeting successful?"),
         {QStringLiteral("A clear decision"), QStringLiteral("Ownership & next steps"), QStringLiteral("Risks surfaced"),
          QStringLiteral("Alignment achieved"), QStringLiteral("Feedback gathered"), QStringLiteral("Other")}},
    };
    return sections;
}

// m_selected starts with one empty list per section, which makes the direct indexes 0 and 1 valid
// even without a meeting. The clock is held by reference and must outlive the model.
FrameThisMeetingDialogModel::FrameThisMeetingDialogModel(ApiContext api, Clock &clock, QString meetingId,
                                                         CalendarMeetingPtr meeting, FrameMeetingDialogHooks hooks,
                                                         QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_clock(clock)
    , m_meetingId(std::move(meetingId))
    , m_hooks(std::move(hooks))
    , m_selected(frameChipSections().size())
{
    if (meeting)
        prefill(*meeting);
}

FrameThisMeetingDialogModel::~FrameThisMeetingDialogModel() = default;

// Sets the members without emitting change signals, which is enough because it runs inside the
// constructor, before anything can connect. A framing that is missing or not an object leaves all
// answers empty.
void FrameThisMeetingDialogModel::prefill(const CalendarMeetingDo &meeting)
{
    if (!meeting.framing || !meeting.framing->is_object())
        return;
    const Json &framing = *meeting.framing;
    if (const auto it = framing.find("primary_purpose"); it != framing.end())
        if (auto labels = storedLabels(*it))
            m_selected[0] = *labels;
    // framingBody writes the second key, so a framing saved here is read through the fallback; a
    // record that holds both keys shows "success_criteria".
    if (const Json *success = firstPresent(framing, "success_criteria", "meeting_successfull"))
        if (auto labels = storedLabels(*success))
            m_selected[1] = *labels;
    // With "notes" null and "other" set to " Bring slides ", the notes become "Bring slides".
    // Blank text counts as no notes.
    if (const Json *notes = firstPresent(framing, "notes", "other"); notes && notes->is_string()) {
        const QString text = QString::fromStdString(notes->get<std::string>()).trimmed();
        if (!text.isEmpty())
            m_notes = text;
    }
}

QVariantList FrameThisMeetingDialogModel::sectionsForView() const
{
    QVariantList out;
    const auto &sections = frameChipSections();
    for (qsizetype i = 0; i < sections.size(); ++i) {
        QVariantList options;
        // Goes through the fixed chips, not the selections, so a stored label without a chip is
        // not shown, yet it stays in m_selected and in the next save.
        for (const QString &label : sections[i].options)
            options << QVariantMap{{QStringLiteral("label"), label},
                                   {QStringLiteral("selected"), m_selected[i].contains(label)}};
        out << QVariantMap{{QStringLiteral("title"), sections[i].title}, {QStringLiteral("options"), options}};
    }
    return out;
}

void FrameThisMeetingDialogModel::setNotes(const QString &notes)
{
    if (notes == m_notes)
        return;
    m_notes = notes;
    emit notesChanged();
}

// Reads the selections and notes as they are at the moment of the call. The keys are ones prefill
// understands, so reopening the dialog on the updated record shows the same answers.
Json FrameThisMeetingDialogModel::framingBody() const
{
    Json framing = Json::object();
    framing["primary_purpose"] = textArray(m_selected[0]);
    framing["meeting_successfull"] = textArray(m_selected[1]);
    // The dialog has no input for this key, so the list is always empty.
    framing["special_attention"] = Json::array();
    const QString other = m_notes.trimmed();
    // Blank notes leave the key out altogether instead of storing an empty text.
    if (!other.isEmpty())
        framing["other"] = other.toStdString();
    return framing;
}

void FrameThisMeetingDialogModel::toggleChip(int section, const QString &label)
{
    if (section < 0 || section >= m_selected.size())
        return;
    QStringList &chosen = m_selected[section];
    // removeOne reports whether the label was there, so one call both tests and removes. From "A",
    // "B", pressing "A" gives "B", and pressing it again gives "B", "A": a reselected label moves
    // to the end.
    if (!chosen.removeOne(label))
        chosen << label;
    emit selectionsChanged();
}

void FrameThisMeetingDialogModel::save()
{
    // Exceptions are caught inside; the sink only sees a broken invariant.
    spawn(handleSave(), m_api.uncaught ? m_api.uncaught : ErrorSink([](std::exception_ptr) {}));
}

QCoro::Task<> FrameThisMeetingDialogModel::handleSave()
{
    // One save at a time, and none once the dialog has closed.
    if (m_saving || !m_shown)
        co_return;
    // Set before the first wait, so a second press during the request stops at the check above.
    setSaving(true);
    auto alive = lifeGuard(this);
    const QString trimmed = m_notes.trimmed();
    std::optional<QString> other;
    if (!trimmed.isEmpty())
        other = trimmed;
    // Copies taken before the wait, so chips toggled while the request runs do not alter its
    // arguments.
    const QStringList purpose = m_selected[0];
    const QStringList success = m_selected[1];
    std::optional<RestCallback> answer;
    QString error;
    try {
        // Afterwards either `answer` is set or the call threw and `error` holds the text; the
        // branches below rely on that split.
        answer = co_await frameMeeting(m_api, m_meetingId, other, purpose, QStringList(), success);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // `alive` is tested first, because reading m_shown on a destroyed model would be invalid.
    if (!alive || !m_shown)
        co_return;
    if (answer && answer->success) {
        if (m_hooks.onSaved)
            m_hooks.onSaved();
        // The hook is outside code that may destroy the model, so the guard is checked again
        // before members are read.
        if (!alive)
            co_return;
        // The saving flag stays set: the dialog is gone.
        if (m_shown && m_hooks.close)
            m_hooks.close();
        co_return;
    }
    // An answer without success reads "Failed to frame meeting: Not allowed" when it gives that
    // reason, and ends after "meeting" when it gives none. An exception takes the other branch.
    if (answer) {
        const std::optional<QString> reason = answerText(*answer);
        showSnackBar(QStringLiteral("Failed to frame meeting") + (reason ? QStringLiteral(": ") + *reason : QString()));
    }
    else
        showSnackBar(QStringLiteral("Error framing meeting: ") + error);
    // Clearing the flag lets the user try again from the open dialog.
    if (alive)
        setSaving(false);
}

void FrameThisMeetingDialogModel::skip()
{
    if (m_shown && m_hooks.close)
        m_hooks.close();
}

void FrameThisMeetingDialogModel::notesTapped()
{
    for (const auto delay : kScrollDelays)
        m_scrollTimers.push_back(m_clock.schedule(delay, false, [this] {
            if (m_shown)
                emit scrollToBottomRequested();
        }));
}

void FrameThisMeetingDialogModel::markClosed()
{
    // Repeated calls do nothing, so shownChanged is emitted at most once.
    if (!m_shown)
        return;
    m_shown = false;
    for (auto &timer : m_scrollTimers)
        timer->cancel();
    emit shownChanged();
}

void FrameThisMeetingDialogModel::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void FrameThisMeetingDialogModel::showSnackBar(const QString &message)
{
    if (m_hooks.snackBar)
        m_hooks.snackBar(message, kSnackBarFor);
}

// ---- the sheet ----

QCoro::Task<bool> showFrameThisMeetingDialog(engine::Engine &engine, CalendarMeetingPtr meeting)
{
    const ApiContext api = apiContextOf(engine);
    co_return co_await showFrameThisMeetingDialog(engine, api, std::move(meeting));
}

QCoro::Task<bool> showFrameThisMeetingDialog(engine::Engine &engine, ApiContext api, CalendarMeetingPtr meeting)
{
    // The id is copied out before `meeting` is moved on. A null record, a missing id and a blank
    // one such as "  " all end here with false.
    const QString meetingId = meeting && meeting->id ? *meeting->id : QString();
    if (meetingId.trimmed().isEmpty())
        co_return false;
    co_return co_await showFrameThisMeetingDialog(engine, std::move(api), meetingId, std::move(meeting));
}

QCoro::Task<bool> showFrameThisMeetingDialog(engine::Engine &engine, ApiContext api, QString meetingId,
                                             CalendarMeetingPtr meeting)
{
    auto saved = std::make_shared<bool>(false);
    // Filled only once the sheet is open; the hooks are built earlier and share this slot, so they
    // find the entry when they run.
    auto entry = std::make_shared<QPointer<OverlayEntry>>();
    engine::Engine *enginePtr = &engine;
    FrameMeetingDialogHooks hooks;
    // skip() also ends here with true, so the sheet's answer says nothing about saving; the result
    // comes from `saved`.
    hooks.close = [entry] {
        if (*entry)
            (*entry)->close(QVariant(true));
    };
    hooks.snackBar = [enginePtr](const QString &message, std::chrono::milliseconds shownFor) {
        SnackBarMessenger::of(*enginePtr).showFloating(message, false, shownFor);
    };
    auto model = std::make_shared<QPointer<FrameThisMeetingDialogModel>>();
    // Without a record the save still counts, but there is nothing to update. Capturing `meeting`
    // keeps the record alive for as long as the hook exists.
    hooks.onSaved = [saved, meeting, model] {
        *saved = true;
        if (!meeting)
            return;
        meeting->frameProvided = true;
        if (*model)
            meeting->framing = (*model)->framingBody();
    };
    // The model lives with the engine's overlay layer, so an engine closed meanwhile takes it along.
    auto *dialog = new FrameThisMeetingDialogModel(api, engine::clockOf(engine), meetingId, meeting, std::move(hooks),
                                                   &OverlayHost::of(engine));
    *model = dialog;
    OverlayContent content;
    content.component = QUrl(QStringLiteral("qrc:/Mirel/qml/pages/meetings/FrameThisMeetingDialog.qml"));
    content.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject *>(dialog));
    *entry = openBottomSheet(engine, content, SheetStyle{});
    // Connected to the sheet's own finish, so the model also learns of closings it did not ask
    // for.
    QObject::connect(entry->data(), &OverlayEntry::finishedWith, dialog, &FrameThisMeetingDialogModel::markClosed);
    QPointer<OverlayEntry> opened = *entry;
    co_await opened->answer();
    // The pointer is already null when the overlay host, the model's parent, has destroyed it.
    if (*model)
        (*model)->deleteLater();
    co_return *saved;
}

} // namespace mirel

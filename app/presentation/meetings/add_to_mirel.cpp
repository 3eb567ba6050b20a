/*
 * Holds the model behind a bottom sheet that adds a meeting by link, to join now or at a chosen
 * time. The setters change fields and emit changed(); submit validates the link and sends it
 * through the create port or the REST call, and the answer comes back to onCreated. That either
 * sets an error text or fires a bus event, closes the sheet and shows a toast. m_isLoading spans
 * the request and blocks date picks, time picks and a second submit. overlayBottomSheetAddToMirel
 * owns the model, connects its ports and waits for the sheet's answer.
 */
#include "presentation/meetings/add_to_mirel.h"

#include "data/datasource/remote/meeting_api.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "ground/uncaught_errors.h"
#include "ground/utils/date_utils.h"
#include "ground/utils/validators.h"
#include "presentation/navigation/global_members.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QPointer>

namespace mirel {

// The bus and the clock are kept as references and must outlive the model.
AddToMirelContent::AddToMirelContent(ApiContext api, EventBus &bus, const Clock &clock, AddToMirelPorts ports,
                                     QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_bus(bus), m_clock(clock), m_ports(std::move(ports))
{
    m_selectedDate = now().date();
}

AddToMirelContent::~AddToMirelContent() = default;

// Local time, because the picked day and time are local too and are compared with this value.
QDateTime AddToMirelContent::now() const { return m_clock.now().toLocalTime(); }

std::optional<QString> AddToMirelContent::platformIconOf(const QString &link)
{
    if (isValidGoogleLink(link))
        return QStringLiteral("ic_gmeet_small");
    if (isValidZoomLink(link))
        return QStringLiteral("ic_zoom_small");
    if (isValidTeamsLink(link))
        return QStringLiteral("icon_microsoft_teams");
    return std::nullopt;
}

// The checks run from general to specific and the first one that fails supplies the message. The
// caller trims the link beforehand, so blanks alone count as empty.
std::optional<QString> AddToMirelContent::validateLink(const QString &trimmedLink)
{
    if (trimmedLink.isEmpty())
        return QStringLiteral("Meeting link is required");
    if (!isValidUrl(trimmedLink))
        return QStringLiteral("Meeting link seems invalid, please check and enter again.");
    if (!isValidGoogleLink(trimmedLink) && !isValidZoomLink(trimmedLink) && !isValidTeamsLink(trimmedLink))
        return QStringLiteral("We currently support Google-meet, Zoom and Teams only, check if link is valid");
    return std::nullopt;
}

QString AddToMirelContent::withScheme(const QString &trimmedLink)
{
    return trimmedLink.startsWith(QLatin1String("http")) ? trimmedLink : QStringLiteral("https://") + trimmedLink;
}

void AddToMirelContent::setLink(const QString &text)
{
    // Ends the round trip if a view writes back the text it has just received through
    // linkChanged().
    if (text == m_link)
        return;
    m_link = text;
    m_platformIcon = platformIconOf(text);
    // An earlier error disappears as soon as a supported link is recognised. While the text is
    // still unrecognised, the error stays until the next submit.
    if (m_platformIcon)
        m_errorText.reset();
    emit linkChanged();
    emit changed();
}

QString AddToMirelContent::dateLabel() const
{
    const QString day = dateLocale().toString(m_selectedDate, QStringLiteral("d MMM"));
    return m_selectedDate == now().date() ? QStringLiteral("Today, ") + day : day;
}

QString AddToMirelContent::timeLabel() const
{
    return m_selectedTime ? formatScheduleTime(*m_selectedTime, now()) : QStringLiteral("Now");
}

std::optional<QDateTime> AddToMirelContent::scheduledDateTime() const
{
    // A date alone schedules nothing: until a time is picked the result is nullopt, whatever day
    // is selected.
    if (!m_selectedTime)
        return std::nullopt;
    return QDateTime(m_selectedDate, *m_selectedTime, Qt::LocalTime);
}

bool AddToMirelContent::isScheduled() const
{
    const std::optional<QDateTime> at = scheduledDateTime();
    // Strictly later than now: at 14:30:20, picking 14:30 today gives 14:30:00 and does not count
    // as scheduled, while 14:31 does. The result is worked out on each call, so it can change as
    // time passes.
    return at && *at > now();
}

QString AddToMirelContent::buttonText() const
{
    return isScheduled() ? QStringLiteral("Schedule join") : QStringLiteral("Join meeting");
}

QDate AddToMirelContent::firstDate() const { return now().date(); }

QDate AddToMirelContent::lastDate() const { return now().addDays(kPickableDays).date(); }

// The picker opens on the chosen time, or on the current one while none is chosen.
int AddToMirelContent::pickerHour() const { return m_selectedTime ? m_selectedTime->hour() : now().time().hour(); }

int AddToMirelContent::pickerMinute() const
{
    return m_selectedTime ? m_selectedTime->minute() : now().time().minute();
}

void AddToMirelContent::pickDate(QDate day)
{
    // The request was given its schedule when it was sent, so a change now would show a date that
    // was not submitted.
    if (m_isLoading || !day.isValid())
        return;
    m_selectedDate = day;
    emit changed();
}

void AddToMirelContent::pickTime(int hour, int minute)
{
    // QTime is invalid for values out of range, such as hour 24 or minute 60; these are ignored
    // and the earlier choice stays.
    const QTime time(hour, minute);
    if (m_isLoading || !time.isValid())
        return;
    m_selectedTime = time;
    emit changed();
}

void AddToMirelContent::submit()
{
    if (m_isLoading)
        return;
    const QString trimmed = m_link.trimmed();
    if (const std::optional<QString> refusal = validateLink(trimmed)) {
        m_errorText = refusal;
        emit changed();
        return;
    }
    m_errorText.reset();
    m_isLoading = true;
    emit changed();
    // The answer may arrive after the model was deleted; the guarded pointer then turns the
    // callback into a no-op.
    QPointer<AddToMirelContent> self(this);
    Callback<bool> done = [self](bool success) {
        if (self)
            self->onCreated(success);
    };
    if (m_ports.create)
        m_ports.create(withScheme(trimmed), std::move(done), scheduledDateTime());
    else
        requestAdHocCreateMeeting(m_api, withScheme(trimmed), std::move(done), scheduledDateTime());
}

void AddToMirelContent::onCreated(bool success)
{
    // Covers the time between unmount() and the deferred deletion, when the object still exists
    // and the guarded pointer in submit is not yet null.
    if (!m_mounted)
        return;
    m_isLoading = false;
    if (!success)
        m_errorText = QStringLiteral("Error creating meetings, please check the link and try again");
    // Emitted for both outcomes, since the loading flag has changed either way. After a failure
    // the sheet stays open with the error and submit works again.
    emit changed();
    if (!success)
        return;
    m_bus.fire(MeetingStateChangeEvent(NotificationType::MEETING_STARTED));
    // If closing ends the sheet's coroutine at once, the model is released through deleteLater, so
    // m_ports can still be read for the toast below.
    if (m_ports.close)
        m_ports.close();
    if (m_ports.toast)
        m_ports.toast(QStringLiteral("Meeting added successfully!"));
}

namespace {

OverlayContent addContent(AddToMirelContent *model)
{
    return OverlayContent{QUrl(QStringLiteral("qrc:/Mirel/qml/pages/meetings/AddToMirelContent.qml")),
                          {{QStringLiteral("model"), QVariant::fromValue<QObject *>(model)}}};
}

} // namespace

QCoro::Task<> overlayBottomSheetAddToMirel(engine::Engine &engine)
{
    // Released on the next turn of the event loop: the sheet's view may still read it while it goes.
    std::unique_ptr<AddToMirelContent, void (*)(AddToMirelContent *)> model(
        new AddToMirelContent(apiContextOf(engine), GlobalMembers::of(engine).eventBus(), engine::clockOf(engine)),
        [](AddToMirelContent *m) {
            // Unmounting first makes onCreated ignore an answer that arrives before the deletion
            // runs.
            m->unmount();
            m->deleteLater();
        });
    // The content carries a plain pointer to the model, so the model is created before the sheet
    // and has to stay alive while the view uses it.
    const OverlayContent content = addContent(model.get());
    const QPointer<OverlayEntry> entry = openBottomSheet(engine, content, SheetStyle{16});
    engine::Engine *owner = &engine;
    // The ports are set after the sheet is opened because the close port needs its entry. That
    // entry is held by a guarded pointer, so closing does nothing once it is gone.
    model->setPorts(AddToMirelPorts{[entry] {
                                        if (entry)
                                            entry->close(true);
                                    },
                                    [owner](QString message) { CustomToast::of(*owner).show(message); }});
    OverlayEntry *waitFor = entry.data();
    // The model belongs to this coroutine's frame; waiting here keeps it alive until the sheet has
    // its answer, and returning releases it.
    co_await waitFor->answer();
}

} // namespace mirel

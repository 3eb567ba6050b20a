#pragma once
// Editing the current meeting's agenda, without the views.
//
// AgendaListModel (AgendaList.qml): the meetings manager's current agenda with the header row
// ("Agenda", and the add icon for the owner), the owner's "Regenerate with AI" row and one row per
// item. Only the owner reaches the forms: the header row, the regenerate row and a tap on an item
// do nothing for anyone else. An edit replaces the item at once and sends the whole list; when
// the service refuses it, the previous item is put back. A delete sends the list without the item
// and removes it only once the service stored that.
//
// AddAgendaForm (AddAgendaForm.qml): one item, new or edited. "Done" checks the fields (a shown
// title must not be empty: "Please enter some text"; the minutes must be a whole number:
// "Please enter duration"), builds the item, closes the sheet and hands the item on. A new item,
// and an edited one whose title equals its why-it-matters text, takes the why-it-matters text
// as its title. The owner is picked from the current meeting's attendees in the owner sheet.
//
// AddAgendaAiForm (AddAgendaAiForm.qml): a description of the meeting sent to generate-agenda;
// the sheet closes with the generated items, or with none when the request failed.
//
// Each change that the service stored is mirrored into the cached calendar events
// (AgendaPorts::storeAgenda, AppModel::updateMeetingsAgendaList in the app).

#include "data/datasource/remote/api_support.h"
#include "ground/records/agenda.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace mirel {

class MeetingsManager;
class AddAgendaForm;
class AddAgendaAiForm;

enum class AgendaType { manual, ai };

// What the agenda screens ask of their surroundings. Every member may be empty.
struct AgendaPorts {
    std::function<void()> showLoading;
    std::function<void()> hideLoading;
    // The cached calendar events take the meeting's new agenda.
    std::function<void(std::optional<QString> meetingId, QList<Agenda> agenda)> storeAgenda;
    // Show a form in a sheet. The form belongs to the caller until the port returns; a port that
    // shows it takes it over (deleteLater once the sheet is gone), one that does not deletes it.
    std::function<void(AddAgendaForm *form)> openManualSheet;
    std::function<void(AddAgendaAiForm *form)> openAiSheet;
    // The owner sheet over these names; `chosen` is called with the picked one.
    std::function<void(QStringList names, std::function<void(QString)> chosen)> chooseOwner;
};

// The agenda update (or, with `generate`, the generation) for a meeting; `done` runs for every
// answer, with nothing when the request failed or the answer is not an agenda.
void sendAgendaRequest(const ApiContext &api, bool generate, const QString &meetingId, Json body,
                       std::function<void(std::optional<MeetingAgenda>)> done);

// The minutes field read as a whole number of minutes: digits only, blanks around allowed.
std::optional<qint64> parseAgendaMinutes(const QString &text);
// The owner's circle letter: the first character upper-cased.
QString agendaOwnerInitial(const QString &owner);
// Whether the current user owns the current meeting; false when that cannot be told.
bool ownsCurrentMeeting(const MeetingsManager &meetings);

class AddAgendaForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(bool showTitleField READ showTitleField CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString whyItMatters READ whyItMatters WRITE setWhyItMatters NOTIFY changed)
    Q_PROPERTY(QString minutes READ minutes WRITE setMinutes NOTIFY changed)
    Q_PROPERTY(QString owner READ owner NOTIFY changed)
    Q_PROPERTY(QString titleError READ titleError NOTIFY changed)
    Q_PROPERTY(QString minutesError READ minutesError NOTIFY changed)
public:
    static inline const QString kEnterText = QStringLiteral("Please enter some text");
    static inline const QString kEnterDuration = QStringLiteral("Please enter duration");

    struct Hooks {
        std::function<void(Agenda)> added;
        std::function<void(Agenda)> updated;
        std::function<void(Agenda)> deleted;
        std::function<void()> close;   // the sheet goes
        std::function<void(QStringList, std::function<void(QString)>)> chooseOwner;
    };

    AddAgendaForm(std::optional<Agenda> agenda, QStringList attendees, Hooks hooks, QObject *parent = nullptr);

    bool editing() const { return m_agenda.has_value(); }
    QString heading() const;
    bool showTitleField() const;
    QString title() const { return m_title; }
    void setTitle(const QString &text);
    QString whyItMatters() const { return m_why; }
    void setWhyItMatters(const QString &text);
    QString minutes() const { return m_minutes; }
    void setMinutes(const QString &text);
    QString owner() const { return m_owner.value_or(QString()); }
    void setOwner(const QString &name);
    QString titleError() const { return m_titleError; }
    QString minutesError() const { return m_minutesError; }
    const QStringList &attendees() const { return m_attendees; }
    void setCloseHook(std::function<void()> close) { m_hooks.close = std::move(close); }

    // Runs every check and shows their messages; true when all pass.
    bool validate();
    Q_INVOKABLE void done();
    Q_INVOKABLE void remove();
    Q_INVOKABLE void chooseOwner();
    // The sheet went, whichever way: later owner picks are dropped.
    Q_INVOKABLE void markClosed() { m_closed = true; }

signals:
    void changed();

private:
    void close();

    std::optional<Agenda> m_agenda;
    QStringList m_attendees;
    Hooks m_hooks;
    QString m_title;
    QString m_why;
    QString m_minutes;
    std::optional<QString> m_owner;
    QString m_titleError;
    QString m_minutesError;
    bool m_closed = false;
};

class AddAgendaAiForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool hasText READ hasText NOTIFY changed)
    Q_PROPERTY(bool generating READ generating NOTIFY changed)
    Q_PROPERTY(QString textError READ textError NOTIFY changed)
public:
    struct Hooks {
        std::function<void(QList<Agenda>)> generated;
        std::function<void()> close;
    };

    AddAgendaAiForm(ApiContext api, QString meetingId, Hooks hooks, QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool hasText() const { return m_hasText; }
    bool generating() const { return m_generating; }
    QString textError() const { return m_textError; }
    void setCloseHook(std::function<void()> close) { m_hooks.close = std::move(close); }

    Q_INVOKABLE void clear();
    // Ignored without text or while a request runs.
    Q_INVOKABLE void send();

signals:
    void changed();

private:
    ApiContext m_api;
    QString m_meetingId;
    Hooks m_hooks;
    QString m_text;
    bool m_hasText = false;
    bool m_generating = false;
    QString m_textError;
};

class AgendaListModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY changed)
    // {title, time, why, owner, initial}; `why` is empty when it repeats the title.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The same rows as a list model the list keeps its place in (an item is known by its title).
    Q_PROPERTY(QObject *rowModel READ rowModel CONSTANT)
public:
    AgendaListModel(ApiContext api, MeetingsManager &meetings, AgendaPorts ports,
                    std::function<void(AgendaType)> onAddAgenda, QObject *parent = nullptr);

    bool isOwner() const;
    QVariantList rows() const;
    QObject *rowModel() { return &m_rowModel; }

    Q_INVOKABLE void tapHeader();
    Q_INVOKABLE void tapRegenerate();
    Q_INVOKABLE void tapItem(int index);

    void updateAgendaList(int index, Agenda item);
    void deleteAgenda(int index);
    // The agenda changed elsewhere (fetched, items added).
    void refresh() { emit changed(); }

signals:
    void changed();

private:
    QList<Agenda> &list();
    std::optional<QString> meetingId() const;

    ApiContext m_api;
    MeetingsManager &m_meetings;
    AgendaPorts m_ports;
    std::function<void(AgendaType)> m_onAddAgenda;
    RowListModel m_rowModel{RowListModel::byField(QStringLiteral("title"))};
};

} // namespace mirel

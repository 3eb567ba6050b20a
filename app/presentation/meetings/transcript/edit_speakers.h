#pragma once
// The speaker editor of one meeting: EditSpeakersCubit (load, edits, save) and the page model of
// qml/pages/meetings/EditSpeakersPage.qml (screen "EditSpeakersScreen", argument "meetingId").
//
// Save mapping: for each position, the old name → the trimmed edit, skipped when the trimmed edit
// is empty or the edit (untrimmed) equals the old name; nothing to map sends nothing.

#include "data/datasource/remote/api_support.h"
#include "presentation/abstract/state_holder.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace mirel {

namespace engine { class Engine; }
class AppRouter;
class AppAnalytics;

struct EditSpeakersState {
    Q_GADGET
    Q_PROPERTY(Status status MEMBER status)
    Q_PROPERTY(QStringList originalSpeakers MEMBER originalSpeakers)
    Q_PROPERTY(QStringList editedSpeakers MEMBER editedSpeakers)
    Q_PROPERTY(QString errorMessage READ errorText)
    Q_PROPERTY(int speakerCount READ speakerCount)
public:
    enum class Status { initial, loading, loaded, saving, saved, error };
    Q_ENUM(Status)

    Status status = Status::initial;
    QStringList originalSpeakers;
    QStringList editedSpeakers;
    std::optional<QString> errorMessage;

    QString errorText() const { return errorMessage.value_or(QString()); }
    int speakerCount() const { return int(editedSpeakers.size()); }
    bool operator==(const EditSpeakersState &) const = default;
};

// The mapping the save sends (old name → new name), in the speakers' order.
Json speakerMapping(const QStringList &original, const QStringList &edited);

class EditSpeakersCubit : public StateHolder<EditSpeakersState> {
public:
    struct Api {
        std::function<QCoro::Task<std::optional<QStringList>>(QString meetingId)> getSpeakers;
        std::function<QCoro::Task<bool>(QString meetingId, Json mapping)> updateSpeakers;
    };
    static Api apiOf(ApiContext context);

    EditSpeakersCubit(QString meetingId, Api api, ErrorSink sink = {}, QObject *parent = nullptr);

    void loadSpeakers() { launch(loadRun()); }
    void updateSpeaker(int index, const QString &text);
    void saveSpeakers() { launch(saveRun()); }

private:
    QCoro::Task<> loadRun();
    QCoro::Task<> saveRun();

    QString m_meetingId;
    Api m_api;
};

// The page: the cubit, its texts and what the listener does on saved and error.
class EditSpeakersPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString view READ view NOTIFY changed)   // "loading", "list", "none", "failed"
    Q_PROPERTY(QStringList speakers READ speakers NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool showSave READ showSave NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
public:
    struct Deps {
        EditSpeakersCubit::Api api;
        std::function<void(const QString &)> toast;
        std::function<void()> pop;
        AppAnalytics *analytics = nullptr;
        ErrorSink sink;
    };
    EditSpeakersPageModel(QString meetingId, Deps deps, QObject *parent = nullptr);
    static EditSpeakersPageModel *create(engine::Engine &engine, AppRouter &router, const QString &meetingId,
                                         QObject *parent = nullptr);

    EditSpeakersCubit &cubit() { return m_cubit; }
    QString view() const;
    QStringList speakers() const { return m_cubit.state().editedSpeakers; }
    QString heading() const { return QStringLiteral("%1 SPEAKERS").arg(m_cubit.state().speakerCount()); }
    QString errorText() const;
    bool showSave() const;
    bool saving() const { return m_cubit.state().status == EditSpeakersState::Status::saving; }

    Q_INVOKABLE void edit(int index, const QString &text) { m_cubit.updateSpeaker(index, text); }
    Q_INVOKABLE void save();
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    void onState();

    Deps m_deps;
    EditSpeakersCubit m_cubit;
};

} // namespace mirel

#pragma once
// The stored transcript of a finished meeting, 20 lines a page, without its view
// (qml/pages/meetings/TranscriptPage.qml, screen "TranscriptScreen", argument "meetingId").
//
// - Page 1 at creation; the next page when the list is scrolled within 100 of its end (never
//   during the first load, while a page is loading or when no more is available). A failed first
//   page shows "Exception: Failed to load transcript: <status>"; a failed later page is silent.
// - Names are editable when the insights say `isRecording`, else when the current meeting is a
//   recording type. Renaming: trimmed; blank or unchanged sends nothing; PUT speaker_mapping
//   {old: new}; "Speakers updated" and a reload from page 1, or "Failed to update speakers"
//   keeping the typed text.
// - back() fires RefreshMeetingsEvent, then pops.

#include "data/datasource/remote/api_support.h"
#include "ground/records/transcript_models.h"
#include "presentation/meetings/transcript/transcript_rules.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace mirel {

namespace engine { class Engine; }
class AppRouter;
class AppAnalytics;

class TranscriptScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString view READ view NOTIFY changed)            // "loading", "failed", "empty", "list"
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The transcript's groups {key, speaker, texts, time} as a list model the list keeps its
    // place in (a next page extends the last group and adds new ones).
    Q_PROPERTY(QObject *groupModel READ groupModel CONSTANT)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool namesEditable READ namesEditable NOTIFY changed)
    Q_PROPERTY(QString editingSpeaker READ editingSpeaker NOTIFY changed)
    Q_PROPERTY(bool renaming READ renaming NOTIFY changed)
    Q_PROPERTY(QString renameText READ renameText NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
public:
    struct Deps {
        ApiContext api;
        std::function<std::optional<QString>()> currentMeetingType;
        std::function<void(const QString &)> toast;
        std::function<void()> back;                              // fires the refresh event and pops
        std::function<void(const QString &)> openSpeakerEditor;  // with the meeting id
        AppAnalytics *analytics = nullptr;
    };

    TranscriptScreenModel(QString meetingId, Deps deps, QObject *parent = nullptr);
    ~TranscriptScreenModel() override;
    static TranscriptScreenModel *create(engine::Engine &engine, AppRouter &router, const QString &meetingId,
                                         QObject *parent = nullptr);

    QString view() const;
    QString errorText() const { return m_errorText.value_or(QString()); }
    // The rows the group model is given.
    QVariantList groups() const;
    QObject *groupModel() { return &m_groupModel; }
    bool loadingMore() const { return m_loadingMore; }
    bool namesEditable() const { return m_namesEditable; }
    QString editingSpeaker() const { return m_editing.value_or(QString()); }
    bool renaming() const { return m_editing.has_value(); }
    QString renameText() const { return m_renameText; }
    bool saving() const { return m_saving; }

    int currentPage() const { return m_page; }
    bool moreAvailable() const { return m_more; }
    const QList<Utterance> &lines() const { return m_lines; }

    // The list's scroll position and its largest position.
    Q_INVOKABLE void scrolled(double position, double maxExtent);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void startRename(const QString &speaker);
    Q_INVOKABLE void cancelRename();
    Q_INVOKABLE void setRenameText(const QString &text);
    Q_INVOKABLE void confirmRename();
    // The rename field's width for the available heading width.
    Q_INVOKABLE double renameFieldWidth(double available) const;
    Q_INVOKABLE void openSpeakerEditor();
    Q_INVOKABLE void back();

signals:
    void changed();
    // A refresh() has loaded page 1 and asked again whether names are editable.
    void refreshFinished();

private:
    QCoro::Task<> fetchPage(int page);
    QCoro::Task<> refreshRun();
    QCoro::Task<> loadMoreRun();
    QCoro::Task<> renameRun(QString oldName, QString newName);
    void determineEditable();
    void launch(QCoro::Task<> task);

    QString m_meetingId;
    Deps m_deps;
    QList<Utterance> m_lines;
    bool m_initialLoading = true;
    bool m_failed = false;
    std::optional<QString> m_errorText;
    int m_page = 1;
    bool m_loadingMore = false;
    bool m_more = true;
    std::optional<QString> m_editing;
    QString m_renameText;
    bool m_saving = false;
    bool m_namesEditable = false;
    int m_generation = 0;   // a reload from page 1 makes older answers stale
    RowListModel m_groupModel;
};

} // namespace mirel

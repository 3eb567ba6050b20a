#pragma once
// The document upload zone at the top of a space's Files tab and of a meeting's files page: the
// user chooses one PDF (dropped from the desktop or picked with "Browse Files") and uploads it.
// One component serves both pages; a `DocumentUploadZone::Copy` says which page's bloc it talks
// to and which analytics names it logs ("space_file_..." with "space_id", "meeting_file_..."
// with "meeting_id").
//
//   auto *zone = DocumentUploadZone::forSpace(bloc, spaceId, deps, parent);
//   zone->setInputs(uploading, chosenFile, showEmptyState);  // from the bloc's state
//
// The zone holds only the drag-over flag. The chosen file and the uploading flag live in the
// page's bloc and come back as inputs, so the face follows the bloc: "drop" (nothing chosen),
// "chosen" (a file waits for "Upload"), "uploading" (with "Cancel").
//
// Drops. On Linux a drag carries MIME types and file URLs (`text/uri-list`). Every file URL is
// one dropped item; data offered directly under a PDF type (no URL) is one more, named by
// `application/x-kde-suggestedfilename` when the drag has it. Any item that is a file (a URL, a
// PDF type, `application/octet-stream`) highlights the zone; whether it is a PDF is decided on
// the drop: a PDF type, a type containing "pdf", or a name ending ".pdf" in any case. Items are
// read one after the other, each bounded to 5 seconds; an unreadable or slow item counts as not
// a PDF. Files are read on a worker thread.

#include "data/network/http_client.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "ground/records/spaces.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class QMimeData;

namespace mirel::engine {
class Engine;
}

namespace mirel {

class AppAnalytics;
class FilePickerService;
class MeetingFilesBloc;
class SpaceDetailBloc;

// One item of a drag.
struct DropItem {
    QStringList formats;   // the MIME types the item offers
    QUrl url;              // a file URL item; empty for data offered directly
    QByteArray data;       // the PDF data of an item without URL
    QString suggestedName; // the name the drag suggests for an item without URL
};

// What reading a dropped item gave: its name, its bytes and the formats it reported.
struct DroppedFile {
    QString name;
    QByteArray bytes;
    QStringList formats;
};

namespace DropRules {

inline constexpr const char *kPdfType = "application/pdf";
inline constexpr const char *kUriList = "text/uri-list";
inline constexpr const char *kUnknownFileType = "application/octet-stream";
inline constexpr const char *kSuggestedName = "application/x-kde-suggestedfilename";
inline constexpr std::chrono::seconds kReadBound{5};

// The items of a drag, in order: its file URLs, then the directly offered PDF data when the drag
// has no URL.
QList<DropItem> itemsOf(const QMimeData &mime);
// The item is a PDF, a file URL or a file of unknown type.
bool canAccept(const DropItem &item);
bool canAcceptAny(const QMimeData &mime);
// Copy, move or link, the first the drag allows; no action when it allows none or nothing is
// accepted.
Qt::DropAction preferredAction(bool accepted, Qt::DropActions supported);
// The read item is a PDF: by its formats or by its name.
bool isPdf(const DroppedFile &file);
// The name a read item gets: its own, else the suggested one, trimmed; "document.pdf" when empty.
QString fileNameFor(const QString &own, const QString &suggested);

// The drag of a QML DropArea event (DragEvent: `formats`, `urls`, `getDataAsArrayBuffer`) as
// mime data; with `withData`, the formats the zone reads carry their data (a hover needs none).
std::unique_ptr<QMimeData> mimeDataOfDragEvent(QObject *event, bool withData = true);

} // namespace DropRules

// The reader of dropped items. Throws DropReaderError when it cannot give the item's file at all
// and any other exception when reading it fails.
class DropReaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DropItemReader {
public:
    virtual ~DropItemReader() = default;
    virtual QCoro::Task<DroppedFile> read(DropItem item) = 0;
};

// Local files read whole on a worker thread; directly offered data as it is.
class FileDropItemReader final : public DropItemReader {
public:
    QCoro::Task<DroppedFile> read(DropItem item) override;
};

// Reads one item within the 5-second bound. Nothing when the reader fails, errs or is late; each
// case writes its debug line ("Drop read failed: ", "Drop reader error: ", "Drop read timed out.").
QCoro::Task<std::optional<DroppedFile>> readDroppedFile(std::shared_ptr<DropItemReader> reader, DropItem item,
                                                        Clock &clock);
// The first PDF among the items, read one after the other; nothing when there is none.
QCoro::Task<std::optional<UploadFile>> extractPdfFromDrop(std::shared_ptr<DropItemReader> reader,
                                                          QList<DropItem> items, Clock &clock);

class DocumentUploadZone : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString face READ face NOTIFY inputsChanged)
    Q_PROPERTY(bool dragOver READ dragOver NOTIFY dragOverChanged)
    Q_PROPERTY(bool showEmptyState READ showEmptyState NOTIFY inputsChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY inputsChanged)
    Q_PROPERTY(int buttonMinimumHeight READ buttonMinimumHeight CONSTANT)
public:
    enum class Copy { meeting, space };

    // What the zone tells its page's bloc.
    struct Bloc {
        std::function<void(UploadFile)> select;
        std::function<void()> clear;
        std::function<void(QString ownerId, UploadFile file)> upload;
        std::function<void()> cancel;
    };
    struct Deps {
        FilePickerService &picker;
        AppAnalytics &analytics;
        Clock &clock;
        std::function<void(const QString &)> showErrorSnack; // the red snack bar
        ErrorSink uncaught;
        std::shared_ptr<DropItemReader> reader = std::make_shared<FileDropItemReader>();
    };

    static constexpr const char *kOnlyPdf = "Only PDF files are supported";

    DocumentUploadZone(Copy copy, QString ownerId, Bloc bloc, Deps deps, QObject *parent = nullptr);
    static DocumentUploadZone *forSpace(SpaceDetailBloc &bloc, QString spaceId, Deps deps, QObject *parent = nullptr);
    static DocumentUploadZone *forMeeting(MeetingFilesBloc &bloc, QString meetingId, Deps deps,
                                          QObject *parent = nullptr);

    void setInputs(bool uploading, std::optional<UploadFile> file, bool showEmptyState);

    QString face() const;
    bool dragOver() const { return m_dragOver; }
    bool showEmptyState() const { return m_showEmptyState; }
    QString fileName() const { return m_file ? m_file->name : QString(); }
    int buttonMinimumHeight() const { return m_copy == Copy::space ? 48 : 0; }
    const std::optional<UploadFile> &chosenFile() const { return m_file; }

    // The DropArea's enter and move: sets the flag and answers the drag event.
    Q_INVOKABLE void dragMoved(QObject *dragEvent);
    Q_INVOKABLE void dragLeft();
    Q_INVOKABLE void dropped(QObject *dropEvent);
    Q_INVOKABLE void browse();
    Q_INVOKABLE void clearFile();
    Q_INVOKABLE void upload();
    Q_INVOKABLE void cancelUpload();

    // The same for tests and other callers: a hover answers whether it is accepted.
    bool hover(const QMimeData &mime);
    QCoro::Task<> drop(std::shared_ptr<const QMimeData> mime);
    QCoro::Task<> pickFile();

signals:
    void inputsChanged();
    void dragOverChanged();

private:
    void setDragOver(bool on);
    void log(const char *event, std::optional<QString> source = std::nullopt);

    Copy m_copy;
    QString m_ownerId;
    Bloc m_bloc;
    Deps m_deps;
    bool m_dragOver = false;
    bool m_uploading = false;
    bool m_showEmptyState = false;
    std::optional<UploadFile> m_file;
};

// ---- shared by the pages that list documents ----

// The rows of a documents list, in the order received: {"index", "id", "name"} (the file name, empty
// when absent).
QVariantList documentRows(const std::optional<SpaceDocumentsResponse> &documents);

// Asks before a document is deleted: true for "Delete", false for "Cancel", nothing when the
// sheet was dismissed.
using ConfirmDocumentDelete = std::function<QCoro::Task<std::optional<bool>>(QString title, QString subtitle)>;
// The engine's confirmation sheet: "ic_delete" 40 wide and 36 high in black, "Delete", "Cancel".
ConfirmDocumentDelete deleteConfirmationOf(engine::Engine &engine);

// What a documents page asks before deleting `document`: the sheet with `title` and `body`; on
// "Delete" it logs `event` with "platform" and `ownerKey` = `ownerId`, and answers the document's
// id (nothing for any other answer or a document without an id). The caller checks that it still
// lives before acting on the answer.
struct DocumentDeletion {
    ConfirmDocumentDelete confirm;
    AppAnalytics &analytics;
    const char *event;
    const char *ownerKey;
    QString ownerId;
};
QCoro::Task<std::optional<QString>> confirmDocumentDeletion(DocumentDeletion deletion, SpaceDocument document,
                                                            QString title, QString body);
// The zone's dependencies from the engine (its picker, analytics, clock, red snack bar).
DocumentUploadZone::Deps uploadZoneDepsOf(engine::Engine &engine);

} // namespace mirel

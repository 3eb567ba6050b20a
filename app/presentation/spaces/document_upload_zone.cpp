/*
 * Turns a drag, a drop or a picked path into an UploadFile and hands it to the page's bloc through
 * callbacks. A drop event is copied into a QMimeData and split into items, which are read in turn
 * until one counts as a PDF. Each of these reads races a timer, and whichever ends first settles a
 * shared ReadRace and resumes the waiting coroutine. The zone's own coroutines take a life guard
 * before they wait and test it afterwards, before touching members again. The last functions serve
 * pages that list and delete documents: they build rows, ask for confirmation and gather the
 * zone's dependencies.
 */
#include "presentation/spaces/document_upload_zone.h"

#include "ground/analytics/app_analytics.h"
#include "ground/files/file_picker_service.h"
#include "ground/uncaught_errors.h"
#include "engine/engine.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlays/overlays.h"
#include "presentation/spaces/meeting_files_bloc.h"
#include "presentation/spaces/space_detail_bloc.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QMimeData>
#include <QPromise>
#include <QThreadPool>

#include <coroutine>

#include <qcoro/qcorofuture.h>

namespace mirel {

Q_LOGGING_CATEGORY(lcDrop, "mirel.files.drop")

namespace DropRules {

namespace {

// Matches a part of the type name in any case, so "application/x-pdf" counts as well as the exact
// kPdfType.
bool mentionsPdf(const QStringList &formats)
{
    for (const QString &f : formats) {
        if (f.toLower().contains(QLatin1String("pdf")))
            return true;
    }
    return false;
}

// Formats whose data the zone reads from a drag; the others are only listed.
bool isReadFormat(const QString &format)
{
    return format.toLower().contains(QLatin1String("pdf")) || format == QLatin1String(kUnknownFileType)
        || format == QLatin1String(kSuggestedName);
}

} // namespace

QList<DropItem> itemsOf(const QMimeData &mime)
{
    QList<DropItem> out;
    const QStringList formats = mime.formats();
    const QList<QUrl> urls = mime.urls();
    for (const QUrl &url : urls) {
        DropItem item;
        item.url = url;
        item.formats << QString::fromLatin1(kUriList);
        // With a single URL the drag's other types describe that one file.
        if (urls.size() == 1) {
            // The copied types let isPdf accept a lone file by type even when its name has no
            // ".pdf". With two URLs each item keeps only text/uri-list, so there the name decides.
            for (const QString &f : formats) {
                if (f != QLatin1String(kUriList) && !item.formats.contains(f))
                    item.formats << f;
            }
        }
        out << item;
    }
    if (urls.isEmpty()) {
        // The first readable format supplies the data and the break ends the search, so a drag
        // without URLs gives at most one item. The item still lists all formats of the drag, since
        // canAccept and isPdf judge by them. The suggested-name format is skipped because it only
        // names the item.
        for (const QString &f : formats) {
            if (!isReadFormat(f) || f == QLatin1String(kSuggestedName))
                continue;
            DropItem item;
            item.formats = formats;
            item.data = mime.data(f);
            item.suggestedName = QString::fromUtf8(mime.data(QString::fromLatin1(kSuggestedName)));
            out << item;
            break;
        }
    }
    return out;
}

// Looks at the URL and the type names, not at the data, so it gives the same answer on a hover,
// where the data is left empty. The URL's scheme plays no part here; FileDropItemReader refuses a
// URL that is not a local file.
bool canAccept(const DropItem &item)
{
    if (!item.url.isEmpty())
        return true;
    return item.formats.contains(QLatin1String(kPdfType)) || item.formats.contains(QLatin1String(kUnknownFileType))
        || mentionsPdf(item.formats);
}

bool canAcceptAny(const QMimeData &mime)
{
    // Goes through itemsOf, as the drop itself does, so hover and drop judge the same items. An
    // empty drag gives no items and therefore false.
    const QList<DropItem> items = itemsOf(mime);
    return std::any_of(items.begin(), items.end(), [](const DropItem &i) { return canAccept(i); });
}

Qt::DropAction preferredAction(bool accepted, Qt::DropActions supported)
{
    if (!accepted)
        return Qt::IgnoreAction;
    // The list order is the order of preference: a drag that supports move and link, but not copy,
    // gets Qt::MoveAction.
    for (Qt::DropAction a : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction}) {
        if (supported.testFlag(a))
            return a;
    }
    return Qt::IgnoreAction;
}

// Decides by types and name: an application/octet-stream item named "Report.PDF" passes, while one
// named "notes.txt" does not.
bool isPdf(const DroppedFile &file)
{
    return file.formats.contains(QLatin1String(kPdfType)) || mentionsPdf(file.formats)
        || file.name.toLower().endsWith(QLatin1String(".pdf"));
}

// Trimming comes before the empty test, so an own name of blanks falls through: own "  " with
// suggested " a.pdf " gives "a.pdf".
QString fileNameFor(const QString &own, const QString &suggested)
{
    QString name = own.trimmed();
    if (name.isEmpty())
        name = suggested.trimmed();
    return name.isEmpty() ? QStringLiteral("document.pdf") : name;
}

// Reads the event through property and method names, so any QObject that offers them will do. The
// result is never null: a null event gives an empty QMimeData, which callers may dereference.
std::unique_ptr<QMimeData> mimeDataOfDragEvent(QObject *event, bool withData)
{
    auto mime = std::make_unique<QMimeData>();
    if (!event)
        return mime;
    const QStringList formats = event->property("formats").toStringList();
    for (const QString &f : formats) {
        // The URL list is left out here because setUrls below writes that format from the event's
        // `urls`.
        if (f == QLatin1String(kUriList))
            continue;
        QByteArray bytes;
        // A format that is not read is still stored, with empty bytes, so that mime->formats()
        // names it for the accept rules. The direct connection makes the call finish, and `bytes`
        // be filled, before setData uses it.
        if (withData && isReadFormat(f))
            QMetaObject::invokeMethod(event, "getDataAsArrayBuffer", Qt::DirectConnection, Q_RETURN_ARG(QByteArray, bytes),
                                      Q_ARG(QString, f));
        mime->setData(f, bytes);
    }
    const QList<QUrl> urls = event->property("urls").value<QList<QUrl>>();
    if (!urls.isEmpty())
        mime->setUrls(urls);
    return mime;
}

} // namespace DropRules

// ---- reading ----

namespace {

// The drop actions a drag event allows (its `supportedActions`, a flags value).
Qt::DropActions supportedActionsOf(const QObject *event)
{
    const QVariant value = event->property("supportedActions");
    bool ok = false;
    const int asInt = value.toInt(&ok);
    // The variant may hold a flags type that has no conversion to int; toInt then reports failure,
    // and a value exactly as wide as an int is read straight from the variant's storage.
    if (ok)
        return Qt::DropActions(asInt);
    if (value.metaType().sizeOf() == int(sizeof(int)))
        return Qt::DropActions(*static_cast<const int *>(value.constData()));
    // With no readable value no action is allowed, so preferredAction answers Qt::IgnoreAction.
    return Qt::DropActions();
}

} // namespace

namespace {

// Open and read failures are kept apart because FileDropItemReader turns the first into a
// DropReaderError and the second into another exception. Both strings empty means the read
// succeeded.
struct FileRead {
    QByteArray bytes;
    QString openError;
    QString readError;
};

FileRead readWhole(const QString &path)
{
    FileRead out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.openError = file.errorString();
        return out;
    }
    out.bytes = file.readAll();
    // readAll can return part of a file, or nothing, when it fails, and an empty file also gives
    // no bytes. Only the file's error state tells these cases apart.
    if (file.error() != QFileDevice::NoError)
        out.readError = file.errorString();
    return out;
}

// Runs readWhole on the global thread pool and waits for its future, so the calling thread stays
// free. The path is taken by value because the coroutine and the worker both outlast the caller's
// expression.
QCoro::Task<FileRead> readOnWorker(QString path)
{
    // QPromise can only be moved, while the pool takes a copyable function, hence the shared
    // pointer. The worker's copy also keeps the promise alive if the waiting coroutine goes first.
    auto promise = std::make_shared<QPromise<FileRead>>();
    QFuture<FileRead> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        promise->addResult(readWhole(path));
        promise->finish();
    });
    co_return co_await future;
}

// The outcome of one bounded read, shared by the read, the time-out and the waiting caller.
struct ReadRace {
    std::coroutine_handle<> waiter;
    bool settled = false;
    bool timedOut = false;
    // At most one of file, readerError and failure is filled by runRead. readDroppedFile treats
    // all three being empty as a time-out.
    std::optional<DroppedFile> file;
    QString readerError;
    QString failure;

    // The first call wins and later ones return at once, so a read that ends after the time-out
    // resumes nobody. The handle is taken out before it is resumed, which rules out a second
    // resume, and the waiter's code runs inside this call.
    void settle()
    {
        if (settled)
            return;
        settled = true;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

// Suspends the caller until ReadRace::settle. A read can end before the caller starts to wait, as
// with directly offered data; await_ready then skips the suspension, which nothing would end
// otherwise.
struct RaceAwaiter {
    std::shared_ptr<ReadRace> race;
    bool await_ready() const noexcept { return race->settled; }
    void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
    void await_resume() const noexcept {}
};

// Stores every exception in the race instead of letting it escape, so settle is reached on each
// path and the caller is not left waiting for the timer. Reader and race are held by value because
// a slow read goes on after readDroppedFile has returned.
QCoro::Task<> runRead(std::shared_ptr<DropItemReader> reader, DropItem item, std::shared_ptr<ReadRace> race)
{
    try {
        DroppedFile file = co_await reader->read(std::move(item));
        race->file = std::move(file);
    } catch (const DropReaderError &e) {
        race->readerError = QString::fromUtf8(e.what());
    } catch (...) {
        race->failure = describeError(std::current_exception());
    }
    race->settle();
}

QString describeItem(const DropItem &item)
{
    return item.url.isEmpty() ? QStringLiteral("  reading data of %1").arg(item.formats.join(QLatin1Char(',')))
                              : QStringLiteral("  reading %1").arg(item.url.toDisplayString());
}

} // namespace

QCoro::Task<DroppedFile> FileDropItemReader::read(DropItem item)
{
    DroppedFile out;
    out.formats = item.formats;
    if (item.url.isEmpty()) {
        // Missing data counts as an unreadable item, not as an empty file.
        if (item.data.isEmpty())
            throw DropReaderError("the item holds no data");
        out.name = DropRules::fileNameFor(QString(), item.suggestedName);
        out.bytes = item.data;
        co_return out;
    }
    // A URL such as one with the scheme "https" ends here with "not a local file: https".
    if (!item.url.isLocalFile())
        throw DropReaderError("not a local file: " + item.url.scheme().toStdString());
    const QString path = item.url.toLocalFile();
    FileRead read = co_await readOnWorker(path);
    if (!read.openError.isEmpty())
        throw DropReaderError(read.openError.toStdString());
    // A different exception type from the open failure above, so runRead files it under `failure`
    // and the debug line also says what was being read.
    if (!read.readError.isEmpty())
        throw std::runtime_error(read.readError.toStdString());
    out.name = DropRules::fileNameFor(QFileInfo(path).fileName(), item.suggestedName);
    out.bytes = std::move(read.bytes);
    co_return out;
}

QCoro::Task<std::optional<DroppedFile>> readDroppedFile(std::shared_ptr<DropItemReader> reader, DropItem item,
                                                        Clock &clock)
{
    auto race = std::make_shared<ReadRace>();
    // Built now because the item is moved into runRead below.
    const QString where = describeItem(item);
    // The timer starts before the read, so the bound covers the whole of it. The callback shares
    // ownership of the race and does not depend on this coroutine's locals.
    std::unique_ptr<ClockTimer> bound = clock.schedule(DropRules::kReadBound, false, [race] {
        race->timedOut = true;
        race->settle();
    });
    // runRead handles its own exceptions, so no error sink is passed.
    spawn(runRead(std::move(reader), std::move(item), race), {});
    RaceAwaiter settled{race};
    co_await settled;
    bound.reset();
    std::optional<DroppedFile> out;
    if (race->file) {
        out = race->file;
    } else if (!race->readerError.isEmpty()) {
        qCDebug(lcDrop).noquote() << "Drop reader error: " + race->readerError;
    } else if (!race->failure.isEmpty()) {
        // C++ keeps no stack trace: the second line says what was being read.
        qCDebug(lcDrop).noquote() << "Drop read failed: " + race->failure + QLatin1Char('\n') + where;
    } else {
        qCDebug(lcDrop).noquote() << "Drop read timed out.";
    }
    co_return out;
}

// The loop ends at the first PDF: for notes.txt, a.pdf and b.pdf it reads notes.txt, rejects it,
// takes a.pdf and leaves b.pdf unread. The bound holds for each item, so three items that all time
// out take about 15 seconds.
QCoro::Task<std::optional<UploadFile>> extractPdfFromDrop(std::shared_ptr<DropItemReader> reader,
                                                          QList<DropItem> items, Clock &clock)
{
    std::optional<UploadFile> found;
    for (qsizetype i = 0; i < items.size() && !found; ++i) {
        const DropItem item = items.at(i);
        if (!DropRules::canAccept(item))
            continue;
        std::optional<DroppedFile> read = co_await readDroppedFile(reader, item, clock);
        if (read && DropRules::isPdf(*read))
            found = UploadFile{read->name, read->bytes, QStringLiteral("application/pdf")};
    }
    co_return found;
}

// ---- the zone ----

DocumentUploadZone::DocumentUploadZone(Copy copy, QString ownerId, Bloc bloc, Deps deps, QObject *parent)
    : QObject(parent)
    , m_copy(copy)
    , m_ownerId(std::move(ownerId))
    , m_bloc(std::move(bloc))
    , m_deps(std::move(deps))
{
    // Fills in an absent sink and a null reader, so spawn and drop can use both without a test.
    // The picker, analytics and clock are references and must outlive the zone.
    if (!m_deps.uncaught)
        m_deps.uncaught = [](std::exception_ptr) {};
    if (!m_deps.reader)
        m_deps.reader = std::make_shared<FileDropItemReader>();
}

// The callbacks capture the bloc by reference, so it must live as long as the zone can call them.
// The zone belongs to `parent`; without one the caller must delete it.
DocumentUploadZone *DocumentUploadZone::forSpace(SpaceDetailBloc &bloc, QString spaceId, Deps deps, QObject *parent)
{
    Bloc events;
    events.select = [&bloc](UploadFile file) { bloc.add(SpaceDocumentFileSelectedForUpload{std::move(file)}); };
    events.clear = [&bloc] { bloc.add(SpaceDocumentFileSelectionCleared{}); };
    events.upload = [&bloc](QString id, UploadFile file) {
        bloc.add(SpaceDocumentUploadRequested{std::move(id), std::move(file)});
    };
    events.cancel = [&bloc] { bloc.add(SpaceDocumentUploadCancelled{}); };
    return new DocumentUploadZone(Copy::space, std::move(spaceId), std::move(events), std::move(deps), parent);
}

// The counterpart of forSpace with the meeting's events; the same lifetime and ownership rules
// hold.
DocumentUploadZone *DocumentUploadZone::forMeeting(MeetingFilesBloc &bloc, QString meetingId, Deps deps, QObject *parent)
{
    Bloc events;
    events.select = [&bloc](UploadFile file) { bloc.add(MeetingDocumentFileSelectedForUpload{std::move(file)}); };
    events.clear = [&bloc] { bloc.add(MeetingDocumentFileSelectionCleared{}); };
    events.upload = [&bloc](QString id, UploadFile file) {
        bloc.add(MeetingDocumentUploadRequested{std::move(id), std::move(file)});
    };
    events.cancel = [&bloc] { bloc.add(MeetingDocumentUploadCancelled{}); };
    return new DocumentUploadZone(Copy::meeting, std::move(meetingId), std::move(events), std::move(deps), parent);
}

// All three values are set before the one signal, so a handler that reads face, fileName and
// showEmptyState sees them from the same update. The signal is sent even if nothing changed.
void DocumentUploadZone::setInputs(bool uploading, std::optional<UploadFile> file, bool showEmptyState)
{
    m_uploading = uploading;
    m_file = std::move(file);
    m_showEmptyState = showEmptyState;
    emit inputsChanged();
}

QString DocumentUploadZone::face() const
{
    // Uploading is tested first because a file is usually still chosen then; with both inputs set
    // the face is "uploading".
    if (m_uploading)
        return QStringLiteral("uploading");
    if (m_file)
        return QStringLiteral("chosen");
    return QStringLiteral("drop");
}

void DocumentUploadZone::setDragOver(bool on)
{
    // Drag moves repeat the same answer many times; only a change reaches the listeners.
    if (on == m_dragOver)
        return;
    m_dragOver = on;
    emit dragOverChanged();
}

bool DocumentUploadZone::hover(const QMimeData &mime)
{
    const bool accepted = DropRules::canAcceptAny(mime);
    setDragOver(accepted);
    return accepted;
}

void DocumentUploadZone::dragMoved(QObject *dragEvent)
{
    if (!dragEvent)
        return;
    // Fetches only the format names, because this runs on each move and the accept rules need no
    // data.
    const std::unique_ptr<QMimeData> mime = DropRules::mimeDataOfDragEvent(dragEvent, false);
    const bool accepted = hover(*mime);
    const Qt::DropActions supported = supportedActionsOf(dragEvent);
    const Qt::DropAction action = DropRules::preferredAction(accepted, supported);
    if (action == Qt::IgnoreAction)
        dragEvent->setProperty("accepted", false);
    else
        QMetaObject::invokeMethod(dragEvent, "accept", Qt::DirectConnection, Q_ARG(Qt::DropAction, action));
}

void DocumentUploadZone::dragLeft() { setDragOver(false); }

void DocumentUploadZone::dropped(QObject *dropEvent)
{
    // The data is copied out of the event now, since drop() may still be running after this
    // handler has returned and must not go back to the event.
    std::shared_ptr<const QMimeData> mime = DropRules::mimeDataOfDragEvent(dropEvent);
    if (dropEvent) {
        const Qt::DropActions supported = supportedActionsOf(dropEvent);
        const Qt::DropAction action = DropRules::preferredAction(DropRules::canAcceptAny(*mime), supported);
        if (action != Qt::IgnoreAction)
            QMetaObject::invokeMethod(dropEvent, "accept", Qt::DirectConnection, Q_ARG(Qt::DropAction, action));
    }
    spawn(drop(std::move(mime)), m_deps.uncaught);
}

QCoro::Task<> DocumentUploadZone::drop(std::shared_ptr<const QMimeData> mime)
{
    auto alive = lifeGuard(this);
    setDragOver(false);
    const QList<DropItem> items = DropRules::itemsOf(*mime);
    // The reader is held by a local copy, so it outlasts the wait even if the zone is deleted
    // meanwhile.
    std::shared_ptr<DropItemReader> reader = m_deps.reader;
    Clock &clock = m_deps.clock;
    std::optional<UploadFile> pdf = co_await extractPdfFromDrop(reader, items, clock);
    // The zone may have been deleted during the reads; this test must come before any use of
    // m_deps or m_bloc.
    if (!alive)
        co_return;
    // One message covers every way to find nothing: no acceptable item, none that is a PDF, or
    // reads that failed or timed out.
    if (!pdf) {
        if (m_deps.showErrorSnack)
            m_deps.showErrorSnack(QString::fromLatin1(kOnlyPdf));
        co_return;
    }
    if (m_bloc.select)
        m_bloc.select(std::move(*pdf));
    log("selected_for_upload", QStringLiteral("drop"));
}

void DocumentUploadZone::browse() { spawn(pickFile(), m_deps.uncaught); }

QCoro::Task<> DocumentUploadZone::pickFile()
{
    auto alive = lifeGuard(this);
    FilePickerService &picker = m_deps.picker;
    // An absent path ends the pick with no selection and no log entry.
    const std::optional<QString> path = co_await picker.pickPdfOnce();
    if (!path || !alive)
        co_return;
    // Uses the worker directly, not readDroppedFile, so the 5-second bound of a drop does not
    // apply to a picked file.
    FileRead read = co_await readOnWorker(*path);
    if (!alive || !read.openError.isEmpty() || !read.readError.isEmpty())
        co_return;
    if (m_bloc.select)
        m_bloc.select(UploadFile{QFileInfo(*path).fileName(), std::move(read.bytes), QStringLiteral("application/pdf")});
    log("selected_for_upload", QStringLiteral("browse"));
}

// Leaves m_file as it is: the face changes only when the page answers the bloc's new state with
// setInputs. The same holds for upload and cancelUpload.
void DocumentUploadZone::clearFile()
{
    log("selection_cleared");
    if (m_bloc.clear)
        m_bloc.clear();
}

void DocumentUploadZone::upload()
{
    // Without a chosen file the tap is neither logged nor passed on.
    if (!m_file)
        return;
    log("upload_tap");
    if (m_bloc.upload)
        m_bloc.upload(m_ownerId, *m_file);
}

void DocumentUploadZone::cancelUpload()
{
    log("upload_cancelled");
    if (m_bloc.cancel)
        m_bloc.cancel();
}

// Builds the name from page and action: "upload_tap" becomes "space_file_upload_tap" with
// "space_id" for Copy::space, and "meeting_file_upload_tap" with "meeting_id" for Copy::meeting.
// `source` is given only for a selection, as "drop" or "browse".
void DocumentUploadZone::log(const char *event, std::optional<QString> source)
{
    const bool space = m_copy == Copy::space;
    const QString name = QString::fromLatin1(space ? "space_file_" : "meeting_file_") + QString::fromLatin1(event);
    Json parameters = Json::object();
    parameters["platform"] = AppAnalytics::kPlatform;
    parameters[space ? "space_id" : "meeting_id"] = m_ownerId.toStdString();
    if (source)
        parameters["source"] = source->toStdString();
    m_deps.analytics.logEvent(name, parameters);
}

} // namespace mirel

namespace mirel {

QVariantList documentRows(const std::optional<SpaceDocumentsResponse> &documents)
{
    QVariantList out;
    if (!documents)
        return out;
    // The index is the list's size before the row is appended, so rows count from 0. A document
    // without id or name still gets its row, with empty strings, which keeps index and position
    // equal.
    for (const SpaceDocument &d : documents->documents)
        out.append(QVariantMap{{QStringLiteral("index"), out.size()},
                               {QStringLiteral("id"), d.documentId.value_or(QString())},
                               {QStringLiteral("name"), d.filename.value_or(QString())}});
    return out;
}

QCoro::Task<std::optional<QString>> confirmDocumentDeletion(DocumentDeletion deletion, SpaceDocument document,
                                                            QString title, QString body)
{
    if (!deletion.confirm)
        co_return std::nullopt;
    ConfirmDocumentDelete confirm = deletion.confirm;
    const std::optional<bool> answer = co_await confirm(std::move(title), std::move(body));
    // Comparing the optional with true treats "Cancel" and a dismissed sheet alike.
    if (answer != true)
        co_return std::nullopt;
    Json parameters = Json::object();
    parameters["platform"] = AppAnalytics::kPlatform;
    parameters[deletion.ownerKey] = deletion.ownerId.toStdString();
    deletion.analytics.logEvent(QString::fromLatin1(deletion.event), parameters);
    const QString id = document.documentId.value_or(QString());
    if (id.isEmpty())
        co_return std::nullopt;
    co_return id;
}

// The returned function keeps a plain pointer, so the engine must outlive it. The lambda is no
// coroutine itself: it reads its capture during the call and passes on the overlay's task.
ConfirmDocumentDelete deleteConfirmationOf(engine::Engine &engine)
{
    engine::Engine *e = &engine;
    return [e](QString title, QString subtitle) -> QCoro::Task<std::optional<bool>> {
        ConfirmationIcon icon{QStringLiteral("ic_delete"), QSizeF(40, 36), QColor(Qt::black)};
        QString confirm = QStringLiteral("Delete");
        std::optional<QString> cancel = QStringLiteral("Cancel");
        std::optional<QString> body = std::move(subtitle);
        return showConfirmationOverlay(*e, std::move(icon), std::move(confirm), std::move(title), std::move(body),
                                       std::nullopt, std::move(cancel));
    };
}

DocumentUploadZone::Deps uploadZoneDepsOf(engine::Engine &engine)
{
    engine::Engine *e = &engine;
    // The values are matched to the members of Deps by position, so a change of order there must
    // be repeated here.
    return DocumentUploadZone::Deps{FilePickerService::of(engine), AppAnalytics::of(engine), engine::clockOf(engine),
                                    [e](const QString &text) { showSnackBarError(*e, text); }, uncaughtErrorSink(engine),
                                    std::make_shared<FileDropItemReader>()};
}

} // namespace mirel

/*
 * Asks the user for one file through a panel and returns its path, or nothing on cancel. The
 * public pick functions for PDFs, audio and images go through pickOnce(), which allows one request
 * at a time and remembers the folder of the last pick. The panel is either the engine's file
 * chooser facility or a QML dialog, and both use PanelAnswer to turn a callback or signal into
 * something a coroutine can await. Objects may go away during an await, so the code after it has
 * to allow for that.
 */
#include "ground/files/file_picker_service.h"

#include "engine/async.h"
#include "engine/engine.h"
#include "engine/facilities/file_chooser_facility.h"

#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace mirel {

QString FileTypeGroup::nameFilter() const
{
    QStringList patterns;
    for (const QString &ext : extensions) {
        // Both spellings are listed for platforms that match patterns by case: pdf gives "PDFs
        // (*.pdf *.PDF)".
        patterns << QStringLiteral("*.") + ext.toLower();
        patterns << QStringLiteral("*.") + ext.toUpper();
    }
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

FileTypeGroup FileTypeGroup::pdfs()
{
    return FileTypeGroup{QStringLiteral("PDFs"), {QStringLiteral("application/pdf")}, {QStringLiteral("pdf")}};
}

FileTypeGroup FileTypeGroup::audioFiles()
{
    return FileTypeGroup{QStringLiteral("Audio files"),
                         {QStringLiteral("audio/mpeg"), QStringLiteral("audio/mp4"), QStringLiteral("audio/wav"),
                          QStringLiteral("audio/x-m4a")},
                         {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("wav")}};
}

FilePickerService::FilePickerService(std::unique_ptr<FilePanel> panel, QObject *parent)
    : QObject(parent)
    , m_panel(std::move(panel))
    , m_folder(QStandardPaths::writableLocation(QStandardPaths::HomeLocation))
{
}

FilePickerService::~FilePickerService() = default;

FilePickerService &FilePickerService::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<FilePickerService>(
        [&engine] {
            std::unique_ptr<FilePanel> panel;
            // The choice is made once, when the service is first requested, so a facility has to
            // be registered before that to be used.
            if (engine.objects().find<engine::FileChooserFacility>())
                panel = std::make_unique<FacilityFilePanel>(engine);
            else
                panel = std::make_unique<QmlFilePanel>(engine);
            return std::make_unique<FilePickerService>(std::move(panel));
        });
}

QCoro::Task<std::optional<QString>> FilePickerService::pickPdfOnce() { return pickOnce(FileTypeGroup::pdfs()); }

QCoro::Task<std::optional<QString>> FilePickerService::pickAudioOnce() { return pickOnce(FileTypeGroup::audioFiles()); }

QCoro::Task<std::optional<QString>> FilePickerService::pickImageOnce()
{
    return pickOnce(FileTypeGroup{QStringLiteral("Images"), {"image/jpeg", "image/png", "image/webp", "image/gif"},
                                  {"jpg", "jpeg", "png", "webp", "gif"}});
}

QCoro::Task<std::optional<QString>> FilePickerService::pickOnce(FileTypeGroup group)
{
    // A request made while another is open ends at once with nullopt, which the caller cannot tell
    // from a cancel.
    if (m_busy || !m_panel)
        co_return std::nullopt;
    m_busy = true;
    // The service may be destroyed while the panel is open. The guard reveals this, so that
    // members are touched afterwards only if the object still exists.
    auto alive = lifeGuard(this);
    std::optional<QString> picked;
    try {
        picked = co_await m_panel->openOne(std::move(group), m_folder);
    } catch (...) {
        // Without this reset a failing panel would leave the service busy and every later request
        // would be refused.
        if (alive)
            m_busy = false;
        throw;
    }
    if (alive) {
        m_busy = false;
        // Picking /home/a/x.pdf makes the next panel start in /home/a; a cancel leaves the folder
        // as it was.
        if (picked && !picked->isEmpty())
            m_folder = QFileInfo(*picked).absolutePath();
    }
    co_return picked;
}

// ---- the QML panel ----

namespace {

// Receives the panel's `done` (a QML signal, connected by signature) as a C++ signal to await.
class PanelAnswer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void answered(const QString &fileUrl);
public slots:
    // A slot with this exact signature is needed because the QML signal is connected by text.
    void take(const QString &fileUrl) { emit answered(fileUrl); }
};

} // namespace

namespace {

// The root object may be the window itself or an item inside one. Null means there is no window to
// give the chooser as parent.
QQuickWindow *windowOf(engine::Engine &engine)
{
    QObject *root = engine.rootObject();
    if (auto *window = qobject_cast<QQuickWindow *>(root))
        return window;
    if (auto *item = qobject_cast<QQuickItem *>(root))
        return item->window();
    return nullptr;
}

} // namespace

QCoro::Task<std::optional<QString>> FacilityFilePanel::openOne(FileTypeGroup group, QString folder)
{
    auto *chooser = m_engine.objects().find<engine::FileChooserFacility>();
    if (!chooser)
        throw std::runtime_error("no file chooser to show the open-file panel");
    // The answer may come at once, or after this panel is gone (the engine closing): it then
    // goes nowhere.
    auto answer = std::make_unique<PanelAnswer>();
    // An answer given during the openOne() call would be emitted before anything awaits it and be
    // lost, so it is also stored here. The value is shared because the callback may outlive this
    // coroutine.
    auto early = std::make_shared<std::optional<QString>>();
    // Becomes null when the receiver is destroyed, so a late callback does not reach a dead
    // object.
    QPointer<PanelAnswer> receiver(answer.get());
    bool waiting = false;
    chooser->openOne(QStringLiteral("Open"), group.nameFilter(), folder, windowOf(m_engine),
                     [receiver, early](const QString &path) {
                         *early = path;
                         if (receiver)
                             receiver->take(path);
                     });
    // Tests whether an answer came, not whether it has text: an empty path is a finished cancel,
    // and awaiting after it would wait for a signal already sent.
    waiting = !early->has_value();
    QString path = early->value_or(QString());
    if (waiting) {
        const std::optional<QString> answered = co_await qCoro(answer.get(), &PanelAnswer::answered);
        path = answered.value_or(QString());
    }
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<std::optional<QString>> QmlFilePanel::openOne(FileTypeGroup group, QString folder)
{
    QObject *root = m_engine.rootObject();
    if (!root || !m_engine.qmlEngine())
        throw std::runtime_error("no window to show the open-file panel over");
    QQuickWindow *window = qobject_cast<QQuickWindow *>(root);
    if (!window)
        if (auto *item = qobject_cast<QQuickItem *>(root))
            window = item->window();
    const QStringList nameFilters{group.nameFilter()};
    // The dialog is created on the first request and reused; later requests only replace its
    // filters and folder.
    if (!m_panel) {
        QQmlComponent component(m_engine.qmlEngine(), QUrl(QStringLiteral("qrc:/Mirel/qml/ui_kit/OpenFilePanel.qml")));
        QVariantMap initial{{QStringLiteral("nameFilters"), nameFilters}, {QStringLiteral("title"), QStringLiteral("Open")}};
        if (window)
            initial.insert(QStringLiteral("parentWindow"), QVariant::fromValue(window));
        m_panel = component.createWithInitialProperties(initial);
        if (!m_panel)
            throw std::runtime_error(component.errorString().toStdString());
        // The root object owns the dialog from here on, so it is destroyed together with the root.
        m_panel->setParent(root);
    } else {
        m_panel->setProperty("nameFilters", nameFilters);
    }
    if (!folder.isEmpty())
        m_panel->setProperty("currentFolder", QUrl::fromLocalFile(folder));
    QPointer<QObject> panel = m_panel;
    // This request's answer only: the receiver goes when the request ends.
    auto answer = std::make_unique<PanelAnswer>();
    // The signal is declared in QML, so C++ has no member pointer for it and the match is made by
    // text at run time. Renaming it or changing its argument type would break the connection
    // without a compile error.
    QObject::connect(panel.data(), SIGNAL(done(QString)), answer.get(), SLOT(take(QString)));
    QMetaObject::invokeMethod(panel.data(), "open");
    const std::optional<QString> fileUrl = co_await qCoro(answer.get(), &PanelAnswer::answered);
    if (!fileUrl || fileUrl->isEmpty())
        co_return std::nullopt;
    const QString path = QUrl(*fileUrl).toLocalFile();
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

} // namespace mirel

#include "file_picker_service.moc"

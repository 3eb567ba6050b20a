#pragma once
// Picking one file from disk through the system's open-file panel.
//
//   const std::optional<QString> path = co_await FilePickerService::of(engine).pickPdfOnce();
//
// Both pickers share one busy flag: while a panel is up, another pick answers nothing at once
// instead of opening a second panel. The flag is cleared however the panel ends (a pick, a
// cancel or a failure). The panel itself is a FilePanel: in the application the desktop's own
// dialog through the engine's file chooser facility (FacilityFilePanel), or, in an engine that
// has none, QmlFilePanel (a QtQuick.Dialogs FileDialog over the engine's window); a scripted one
// in tests. A panel opens in the user's home folder the first time, then in the folder of the
// last file picked.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

// A named group of file types an open panel offers.
struct FileTypeGroup {
    QString label;
    QStringList mimeTypes;
    QStringList extensions; // without the dot, lower case

    // "PDFs (*.pdf *.PDF)": the form of a name filter of a file dialog, each extension in lower
    // and in upper case (file names on disk keep whichever case they were given).
    QString nameFilter() const;

    static FileTypeGroup pdfs();
    static FileTypeGroup audioFiles();
};

// Shows one open-file panel for a single file of `group`, starting in the local folder `folder`;
// the chosen file's local path, or nothing when the panel was cancelled. May throw when no panel
// can be shown.
class FilePanel {
public:
    virtual ~FilePanel() = default;
    virtual QCoro::Task<std::optional<QString>> openOne(FileTypeGroup group, QString folder) = 0;
};

class FilePickerService : public QObject {
    Q_OBJECT
public:
    explicit FilePickerService(std::unique_ptr<FilePanel> panel, QObject *parent = nullptr);
    ~FilePickerService() override;

    // The engine's service, over its file chooser facility, else a QmlFilePanel on its window.
    static FilePickerService &of(engine::Engine &engine);

    QCoro::Task<std::optional<QString>> pickPdfOnce();
    QCoro::Task<std::optional<QString>> pickAudioOnce();
    // Images only (JPEG, PNG, WebP, GIF): the profile picture.
    QCoro::Task<std::optional<QString>> pickImageOnce();

    bool isBusy() const { return m_busy; }
    // The folder the next panel opens in: the home folder, then the folder of the last pick.
    QString folder() const { return m_folder; }

private:
    QCoro::Task<std::optional<QString>> pickOnce(FileTypeGroup group);

    std::unique_ptr<FilePanel> m_panel;
    bool m_busy = false;
    QString m_folder;
};

// The desktop's dialog: the engine's file chooser facility, over the engine's window. Throws
// std::runtime_error when the engine has no such facility.
class FacilityFilePanel final : public FilePanel {
public:
    explicit FacilityFilePanel(engine::Engine &engine) : m_engine(engine) {}
    QCoro::Task<std::optional<QString>> openOne(FileTypeGroup group, QString folder) override;

private:
    engine::Engine &m_engine;
};

// The panel of an engine without a file chooser: OpenFilePanel.qml (a FileDialog) created on the engine's QML engine
// over its window. Throws std::runtime_error when the engine has no window or the component
// cannot be made.
class QmlFilePanel final : public FilePanel {
public:
    explicit QmlFilePanel(engine::Engine &engine) : m_engine(engine) {}
    QCoro::Task<std::optional<QString>> openOne(FileTypeGroup group, QString folder) override;

private:
    engine::Engine &m_engine;
    // Made on the first request and opened again for the later ones: a FileDialog made per
    // request left its folder model's thread behind each time.
    QPointer<QObject> m_panel;
};

} // namespace mirel

#include "host/file_chooser.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QStringList>
#include <QWindow>

namespace mirel::host {

namespace {

class QtFileChooser final : public engine::FileChooserFacility {
public:
    void openOne(const QString &title, const QString &nameFilter, const QString &folder, QWindow *parent,
                 std::function<void(const QString &path)> done) override
    {
        auto *dialog = new QFileDialog(nullptr, title, folder, nameFilter);
        dialog->setObjectName(QStringLiteral("mirelFileChooser"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setViewMode(QFileDialog::Detail);
        // Qt's own dialog (there are no widgets behind a desktop's): wide enough that the size,
        // type and date columns show whole beside the name.
        if (auto *list = dialog->findChild<QTreeView *>()) {
            dialog->resize(qMax(dialog->width(), 760), qMax(dialog->height(), 480));
            list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int column = 1; column < list->header()->count(); ++column)
                list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
        if (parent) {
            dialog->winId(); // makes the native window, so it stands over the parent (open() makes it modal to it)
            if (QWindow *handle = dialog->windowHandle())
                handle->setTransientParent(parent);
        }
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
            const QStringList files = dialog->selectedFiles();
            done(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
        });
        dialog->open();
    }
};

} // namespace

std::unique_ptr<engine::FileChooserFacility> makeFileChooser() { return std::make_unique<QtFileChooser>(); }

} // namespace mirel::host

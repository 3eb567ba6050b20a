#pragma once
// An open-file panel for tests that stays up until the test answers it: a path, empty text for a
// cancel, or "!" for a panel that fails.
#include "ground/files/file_picker_service.h"

#include <QObject>

#include <stdexcept>

#include <qcoro/qcorosignal.h>

namespace mirel::test {

class ScriptedPanel : public QObject, public FilePanel {
    Q_OBJECT
public:
    QList<FileTypeGroup> opened;
    QStringList folders; // the folder each panel opened in
    bool isOpen = false;

    QCoro::Task<std::optional<QString>> openOne(FileTypeGroup group, QString folder) override
    {
        opened << group;
        folders << folder;
        isOpen = true;
        const QString given = co_await qCoro(this, &ScriptedPanel::answered);
        isOpen = false;
        if (given == QLatin1String("!"))
            throw std::runtime_error("no panel");
        if (given.isEmpty())
            co_return std::nullopt;
        co_return given;
    }
    void answer(const QString &given) { emit answered(given); }

signals:
    void answered(const QString &given);
};

} // namespace mirel::test

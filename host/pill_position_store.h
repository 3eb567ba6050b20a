#pragma once
// Where the recording pill was last moved to: its top-left in Qt's screen coordinates, kept as two
// doubles ("mirel.recording_pill.originX", "mirel.recording_pill.originY") in the host's own
// settings file, apart from the logic's preferences (which a logout empties), readable by the
// owner only. Default file: $XDG_CONFIG_HOME/Mirel/host.ini.

#include <QPointF>
#include <QString>

#include <optional>

namespace mirel::host {

class PillPositionStore {
public:
    static constexpr const char *kOriginX = "mirel.recording_pill.originX";
    static constexpr const char *kOriginY = "mirel.recording_pill.originY";

    explicit PillPositionStore(QString filePath = defaultFilePath());

    static QString defaultFilePath();
    const QString &filePath() const { return m_path; }

    // Both keys, when both hold numbers.
    std::optional<QPointF> read() const;
    void write(QPointF topLeft) const;

private:
    QString m_path;
};

} // namespace mirel::host

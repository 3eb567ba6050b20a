#pragma once
// The record command's stdin: one command per line, read as the lines arrive without blocking
// the event loop.
//
//   pause | resume | stop [title] | cancel | quit
//
// Blank lines are skipped; anything else is an unknown command. The end of stdin only ends the
// reading (a recording started with stdin from /dev/null runs on).

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

class QSocketNotifier;

namespace mirel::tools {

struct StdinCommand {
    enum class Kind { pause, resume, stop, cancel, quit };
    Kind kind = Kind::stop;
    QString title;   // stop: the rest of the line, trimmed; empty when none

    friend bool operator==(const StdinCommand &, const StdinCommand &) = default;
};

// None for a line that is no command. `blank` tells a blank line from an unknown one.
std::optional<StdinCommand> parseStdinCommand(QStringView line, bool *blank = nullptr);

// Reads lines from a file descriptor (stdin by default) and emits each complete one, without the
// line end. A last line without its line end is emitted at the end of input.
class LineReader : public QObject {
    Q_OBJECT
public:
    explicit LineReader(int fd = 0, QObject *parent = nullptr);
    ~LineReader() override;

signals:
    void line(QString text);
    void ended();

private:
    void readSome();

    int m_fd;
    QByteArray m_buffer;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace mirel::tools

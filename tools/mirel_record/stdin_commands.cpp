/*
 * Cuts a descriptor's bytes into lines and, separately, parses a line into a command. LineReader
 * appends what each wake-up reads to m_buffer and emits the complete lines, so a command split
 * over two reads comes out whole. At the end it emits any leftover, then ended. parseStdinCommand
 * keeps no state between lines.
 */
#include "stdin_commands.h"

#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

namespace mirel::tools {

std::optional<StdinCommand> parseStdinCommand(QStringView line, bool *blank)
{
    const QStringView text = line.trimmed();
    if (blank)
        *blank = text.isEmpty();
    if (text.isEmpty())
        return std::nullopt;
    // "stop  My talk" splits into the word "stop" and the rest "My talk"; without a space the rest
    // is empty.
    qsizetype space = 0;
    while (space < text.size() && !text[space].isSpace())
        ++space;
    const QStringView word = text.left(space);
    const QString rest = text.mid(space).trimmed().toString();
    using Kind = StdinCommand::Kind;
    static const std::pair<const char *, Kind> words[] = {
        {"pause", Kind::pause}, {"resume", Kind::resume}, {"stop", Kind::stop},
        {"cancel", Kind::cancel}, {"quit", Kind::quit},
    };
    for (const auto &[name, kind] : words) {
        if (word != QLatin1String(name))
            continue;
        // Only stop takes an argument.
        if (kind != Kind::stop && !rest.isEmpty())
            return std::nullopt;
        return StdinCommand{kind, rest};
    }
    return std::nullopt;
}

LineReader::LineReader(int fd, QObject *parent) : QObject(parent), m_fd(fd)
{
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &LineReader::readSome);
}

LineReader::~LineReader() = default;

void LineReader::readSome()
{
    // One read per wake-up: the descriptor is readable, so it does not block (and stays blocking
    // for whoever shares it, such as the shell's terminal).
    char bytes[4096];
    ssize_t n;
    do {
        n = ::read(m_fd, bytes, sizeof bytes);
    } while (n < 0 && errno == EINTR);
    // EAGAIN only means no data yet; other read errors end the input as end of file does.
    const bool atEnd = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    if (n > 0)
        m_buffer.append(bytes, n);
    qsizetype start = 0;
    // With "pause\r\nres" buffered, "pause" is emitted, start moves to 7 and "res" waits for the
    // next read.
    for (qsizetype end; (end = m_buffer.indexOf('\n', start)) >= 0; start = end + 1) {
        QByteArray text = m_buffer.mid(start, end - start);
        if (text.endsWith('\r'))
            text.chop(1);
        emit line(QString::fromUtf8(text));
    }
    m_buffer.remove(0, start);
    if (atEnd) {
        // A descriptor at end of file stays readable, so an enabled notifier would keep firing.
        m_notifier->setEnabled(false);
        if (!m_buffer.isEmpty())
            emit line(QString::fromUtf8(std::exchange(m_buffer, {})));
        emit ended();
    }
}

} // namespace mirel::tools

#pragma once
// Collects every log line the process prints while it lives (or until stop()), for tests that
// check what reaches the log. Optional logging filter rules are set for that time and cleared
// afterwards. One capture at a time.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace mirel::test {

class LogCapture {
public:
    explicit LogCapture(const QString &filterRules = {});
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Restores the previous message handler and the filter rules; lines stay readable.
    void stop();

    const QStringList &lines() const { return m_lines; }
    QString all() const { return m_lines.join(QLatin1Char('\n')); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
    bool m_rules = false;
    bool m_active = false;
};

} // namespace mirel::test

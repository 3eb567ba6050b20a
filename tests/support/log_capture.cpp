/*
 * Swaps in a static message handler that reaches the current capture's list through file-level
 * pointers, since a Qt handler carries no user data, until stop() or the destructor puts the
 * previous handler back.
 */
#include "support/log_capture.h"

#include <QLoggingCategory>

namespace mirel::test {

namespace {
LogCapture *g_current = nullptr;
QStringList *g_sink = nullptr;
} // namespace

LogCapture::LogCapture(const QString &filterRules)
    : m_rules(!filterRules.isEmpty())
    , m_active(true)
{
    if (m_rules)
        QLoggingCategory::setFilterRules(filterRules);
    g_current = this;
    g_sink = &m_lines;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture() { stop(); }

void LogCapture::stop()
{
    if (!m_active)
        return;
    m_active = false;
    qInstallMessageHandler(m_previous);
    if (g_current == this) {
        g_current = nullptr;
        g_sink = nullptr;
    }
    if (m_rules)
        QLoggingCategory::setFilterRules(QString());
}

void LogCapture::handler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // Stores the bare message and does not forward it to the previous handler.
    if (g_sink)
        g_sink->append(message);
}

} // namespace mirel::test

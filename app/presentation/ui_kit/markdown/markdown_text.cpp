#include "presentation/ui_kit/markdown/markdown_text.h"

#include <QRegularExpression>

namespace mirel::MarkdownUtils {

QString processMarkdownData(const QString &text)
{
    QString out = text;
    // QString::replace scans left to right and never re-reads what it wrote, so "\\\n" (a
    // backslash pair then n) pairs the second backslash with the n in the first step.
    out.replace(QLatin1String("\\n"), QLatin1String("\n"));
    out.replace(QLatin1String("\\t"), QLatin1String("\t"));
    out.replace(QLatin1String("\\\""), QLatin1String("\""));
    out.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return out.trimmed();
}

QString processMarkdownDataAndUnescapeControls(const QString &text)
{
    static const QRegularExpression escapedControl(QStringLiteral(R"(\\([\\`*_~{}\[\]()#+\-.!>|]))"));
    return processMarkdownData(text).replace(escapedControl, QStringLiteral("\\1"));
}

} // namespace mirel::MarkdownUtils

// Prints the median time to clean, import and style a 4 KB answer with a table (the work done for
// each shown step of a streamed answer), and the median time to cut it into view sections.
// Usage: mirel-bench-markdown [--runs N]   (run with QT_QPA_PLATFORM=offscreen without a display)
#include "presentation/ui_kit/markdown/markdown_document.h"
#include "presentation/ui_kit/markdown/markdown_text.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// An answer as the service sends it: escapes written out, headings, a list, a link, a table.
QString sampleAnswer()
{
    QString text = QStringLiteral("\\n## Summary of the meeting\\n\\nThe team went through the \\*quarterly\\* plan "
                                  "and agreed on the next steps. See [the notes](https://example.org/notes).\\n\\n");
    text += QStringLiteral("| Owner | Task | Due | Status |\\n|---|---|---|---|\\n");
    for (int i = 0; text.size() < 2600; ++i)
        text += QStringLiteral("| Person %1 | Prepare the \\\"draft\\\" for item %1 and circulate it | 2024-05-%2 | open |\\n")
                    .arg(i)
                    .arg(10 + i % 20);
    text += QStringLiteral("\\n### Decisions\\n\\n");
    for (int i = 0; text.size() < 4096; ++i)
        text += QStringLiteral("- Decision %1: keep the **current** scope and review it next week\\n").arg(i);
    return text.left(4096);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int runs = 200;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size())
        runs = std::max(1, args[i + 1].toInt());

    const QString answer = sampleAnswer();
    std::vector<double> build, split;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        const QString clean = mirel::MarkdownUtils::processMarkdownDataAndUnescapeControls(answer);
        const auto doc = mirel::markdown::buildStyledDocument(clean, mirel::markdown::MarkdownStyle::Inter);
        build.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        const auto sections = mirel::markdown::splitSections(*doc, mirel::markdown::MarkdownStyle::Inter);
        split.push_back(timer.nsecsElapsed() / 1e6);
        if (sections.size() < 2)
            return 1; // the table must have been found
    }
    std::printf("answer: %lld characters, %d runs\n", static_cast<long long>(answer.size()), runs);
    std::printf("clean + import + style  median %.3f ms\n", median(build));
    std::printf("sections (html, table)  median %.3f ms\n", median(split));
    return 0;
}

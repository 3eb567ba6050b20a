// mirel-bench-chat: types a 10,000-code-point Markdown answer out the way the chat list does (the
// answer arrives whole after a short first piece, the typewriter ticks on a manual clock) and
// times each visible step: the revealed prefix, its clean-up and its Markdown sections (what the
// answer's view asks for at each redraw). Prints the mean and the worst time per visible step.

#include "presentation/chat/answer_typewriter.h"
#include "presentation/ui_kit/markdown/markdown_model.h"
#include "presentation/ui_kit/markdown/markdown_text.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

using namespace mirel;

namespace {

// A clock that moves only when told (the app's ManualClock lives with the tests).
class StepClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(m_elapsed, Qt::UTC); }
    std::unique_ptr<ClockTimer> schedule(std::chrono::milliseconds interval, bool repeat,
                                         std::function<void()> callback) override
    {
        auto t = std::make_unique<Timer>();
        t->due = m_elapsed + interval.count();
        t->interval = std::max<qint64>(interval.count(), 1);
        t->repeat = repeat;
        t->callback = std::move(callback);
        m_timers.push_back(t.get());
        t->owner = this;
        return t;
    }
    void advance(qint64 ms)
    {
        const qint64 target = m_elapsed + ms;
        for (;;) {
            Timer *next = nullptr;
            for (Timer *t : m_timers)
                if (t->active && t->due <= target && (!next || t->due < next->due))
                    next = t;
            if (!next)
                break;
            m_elapsed = next->due;
            if (next->repeat)
                next->due += next->interval;
            else
                next->active = false;
            auto cb = next->callback;
            cb();
        }
        m_elapsed = target;
    }

private:
    struct Timer final : ClockTimer {
        StepClock *owner = nullptr;
        qint64 due = 0, interval = 1;
        bool repeat = false, active = true;
        std::function<void()> callback;
        ~Timer() override { std::erase(owner->m_timers, this); }
        void cancel() override { active = false; }
        bool isActive() const override { return active; }
    };
    qint64 m_elapsed = 0;
    std::vector<Timer *> m_timers;
};

QString answerText()
{
    QString text;
    int n = 0;
    while (text.size() < 10000) {
        text += QStringLiteral("## Section %1\n\nThe team agreed on **item %1** and *owner* [link](https://example.com/%1).\n\n"
                               "- first point of %1\n- second point with `code`\n\n").arg(++n);
    }
    return AnswerTypewriter::codePointPrefix(text, 10000);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    StepClock clock;
    markdown::MarkdownModel markdown([](const QString &) {});
    auto message = std::make_shared<ChatMessage>();
    message->id = QStringLiteral("a1");
    const QString full = answerText();
    message->text = full.left(40);
    AnswerTypewriter writer(message, clock);
    QList<double> steps;
    QObject::connect(&writer, &AnswerTypewriter::visibleChanged, [&] {
        QElapsedTimer t;
        t.start();
        const QString shown = MarkdownUtils::processMarkdownDataAndUnescapeControls(writer.visibleText());
        const QVariantList sections = markdown.sections(shown, true);
        Q_UNUSED(sections);
        steps << t.nsecsElapsed() / 1e6;
    });
    writer.start();
    clock.advance(100);
    message->text = full;
    writer.update(message);
    while (writer.isTyping())
        clock.advance(20);
    double sum = 0, worst = 0;
    for (double s : steps) {
        sum += s;
        worst = std::max(worst, s);
    }
    std::printf("visible steps: %lld\nmean per step: %.3f ms\nworst step: %.3f ms\n", qlonglong(steps.size()),
                steps.isEmpty() ? 0.0 : sum / steps.size(), worst);
    return 0;
}

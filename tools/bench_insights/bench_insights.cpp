// Prints the median time to build the insights page's model from a new-layout answer of 50
// sections of 20 items (each with badges and two evidence quotes): the JSON parse, the shared
// reader (conversion to the classic list and the record read) and the page's section values
// (markdown, list and extra sections), each on its own and together.
// Usage: mirel-bench-insights [--runs N] [--sections N] [--items N]
#include "data/repositories/meeting_insights_repository.h"
#include "ground/wire/reader.h"
#include "presentation/meeting_insights/meeting_insights_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>
#include <vector>

using mirel::Json;

namespace {

// Builds one synthetic answer, then repeatedly parses it, converts it to records and derives the
// page's section values, timing each stage. The body is made once, before the loop, and depends
// only on the two counts, so every run does the same work. One timer runs through all stages of a
// run, and the differences between its readings give the stage times. The medians are printed at
// the end, and an empty page model ends the program with code 1.
QByteArray sampleBody(int sections, int items)
{
    Json list = Json::array();
    const char *kinds[] = {"action_items", "risks", "decisions", "themes", "urgent"};
    for (int s = 0; s < sections; ++s) {
        Json rows = Json::array();
        for (int i = 0; i < items; ++i)
            rows.push_back(Json{{"title", "Item " + std::to_string(i) + " of section " + std::to_string(s)
                                              + ": follow up on the **launch** checklist with the team"},
                                {"description", "Context for the item, a sentence or two long."},
                                {"badges", Json{{"owner", "Sam"}, {"due", "Friday"}, {"severity", "medium"}, {"confidence", "high"}}},
                                {"evidence", Json::array({Json{{"speaker", "Sam"}, {"timestamp", "00:12:45"}, {"content", "I can own it."}},
                                                          Json{{"speaker", "Lee"}, {"timestamp", "00:13:02"}, {"content", "Friday works."}}})}});
        // The kinds repeat every five sections and the section number keeps the ids distinct:
        // section 7 gives 7 % 5 = 2, so "decisions_7".
        list.push_back(Json{{"id", std::string(kinds[s % 5]) + "_" + std::to_string(s)},
                            {"title", "Section " + std::to_string(s)},
                            {"items", rows}});
    }
    // The "insights" array stays empty, so the items are found only under "sections".
    Json body{{"meetingData", Json{{"id", "bench-1"}, {"summary", "Bench meeting"}, {"start_time", "2026-01-05T10:00:00Z"},
                                   {"end_time", "2026-01-05T11:00:00Z"}}},
              {"is_v3", true},
              {"insights", Json::array()},
              {"summary", Json{{"tldr", "A **long** meeting with *many* sections."}}},
              {"executiveBrief", Json::array({"First point.", "Second point."})},
              {"narrative", "A narrative paragraph about the meeting."},
              {"sections", list}};
    return QByteArray::fromStdString(body.dump());
}

// Takes a copy, so sorting leaves the caller's samples in order. With an even count it returns the
// upper of the two middle values: for 20 runs that is index 10, the 11th smallest. The vector must
// not be empty, which main ensures by making at least one run.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before the first read, since writing debug lines would count toward the measured times.
    // Rules in the QT_LOGGING_RULES environment variable take precedence over these.
    QLoggingCategory::setFilterRules(QStringLiteral("mirel.wire.*.debug=false"));
    const QStringList args = app.arguments();
    const auto number = [&args](const char *name, int fallback) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        // The fallback applies when the option is absent or has nothing after it. Text that is no
        // number converts to 0 and is raised to 1, so "--runs abc" means one run and not 20.
        return i >= 0 && i + 1 < args.size() ? std::max(1, args[i + 1].toInt()) : fallback;
    };
    const int runs = number("--runs", 20);
    const int sections = number("--sections", 50);
    const int items = number("--items", 20);
    const QByteArray bytes = sampleBody(sections, items);

    std::vector<double> parse, read, model, total;
    qsizetype rows = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const Json body = mirel::wire::parseJson(bytes);
        // The timer is never restarted within a run, so a, b and c are times since the start.
        // Readings of 3, 10 and 12 ms give 3 for the parse, 7 for the read, 2 for the model and 12
        // in total.
        const double a = t.nsecsElapsed() / 1e6;
        const mirel::FormattedNewInsightsResponse insights = mirel::insights::readInsightsAnswer(body);
        const double b = t.nsecsElapsed() / 1e6;
        const QVariantList markdown = mirel::MeetingInsightsPageModel::markdownSectionValues(insights, true);
        const QVariantList lists = mirel::MeetingInsightsPageModel::listSectionValues(insights, true);
        const QVariantList extra = mirel::MeetingInsightsPageModel::ancillarySectionValues(insights);
        const double c = t.nsecsElapsed() / 1e6;
        // Reset in each run, so the printed figure is the rows of one model and not a sum over
        // runs. The counting comes after the last reading and is not timed.
        rows = 0;
        for (const QVariant &l : lists)
            rows += l.toMap().value("items").toList().size();
        parse.push_back(a);
        read.push_back(b - a);
        model.push_back(c - b);
        total.push_back(c);
        // Ends with a failure code when all three results are empty, since times for building
        // nothing would mislead.
        if (markdown.isEmpty() && extra.isEmpty() && rows == 0)
            return 1;
    }
    std::printf("new-layout answer: %d sections x %d items, %lld bytes, %lld list rows, %d runs (medians)\n", sections,
                items, static_cast<long long>(bytes.size()), static_cast<long long>(rows), runs);
    // Each median is taken on its own, so the three stages need not add up exactly to the total.
    std::printf("parse %.2f ms, convert and read %.2f ms, page model %.2f ms, total %.2f ms\n", median(parse),
                median(read), median(model), median(total));
    return 0;
}

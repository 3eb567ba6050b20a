// The rules of the kit's primitive widgets: avatar text, title sizes, pill colours, the bot status
// chip, language labels and the greeting.
#include "presentation/ui_kit/widget_rules.h"

#include <QtTest>
#include <nlohmann/json.hpp>

using namespace mirel;
using namespace mirel::ui;
using Json = nlohmann::ordered_json;

// Pins the results of the functions that turn names, title levels, pill variants, meeting states
// and language tables into display text, sizes and colours. Qt Test calls a slot once for each row
// its _data partner adds, and QFETCH reads the columns by name and type, so a column and its fetch
// must change together. Slots without a _data partner run once. The metatype declaration lets a
// whole BotStatusChip travel through such a column.
Q_DECLARE_METATYPE(mirel::ui::BotStatusChip)

class WidgetRulesTest : public QObject {
    Q_OBJECT
private slots:
    void avatar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fullText");
        QTest::addColumn<QString>("shown");
        // Trimming comes before the first character is taken, otherwise this row would give a
        // space; the letter is then upper-cased. The full-text row below keeps its case.
        QTest::newRow("lower case, spaces around") << "  dana demo " << false << "D";
        QTest::newRow("full text keeps the trimmed name") << "  dana demo " << true << "dana demo";
        QTest::newRow("spaces only") << "   " << false << "";
        QTest::newRow("spaces only, full text") << "   " << true << "";
        // This character fills two UTF-16 units in a QString, so taking a single unit would leave
        // half a surrogate pair.
        QTest::newRow("first character outside the basic plane") << "\U0001F600x" << false << "\U0001F600";
        QTest::newRow("accented") << "élodie" << false << "É";
    }
    void avatar()
    {
        QFETCH(QString, name);
        QFETCH(bool, fullText);
        QFETCH(QString, shown);
        QCOMPARE(avatarText(name, fullText), shown);
    }

    void titleSizes_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QVariant>("optionSize");
        QTest::addColumn<double>("size");
        // An invalid QVariant stands for no size in the options, so the level decides: 2 gives 24,
        // while 0, 1 and 3 give 28.
        QTest::newRow("level 0") << 0 << QVariant() << 28.0;
        QTest::newRow("level 1") << 1 << QVariant() << 28.0;
        QTest::newRow("level 2") << 2 << QVariant() << 24.0;
        QTest::newRow("level 3") << 3 << QVariant() << 28.0;
        // Level 2 alone would give 24; the 18 from the options replaces it.
        QTest::newRow("options win") << 2 << QVariant(18.0) << 18.0;
    }
    void titleSizes()
    {
        QFETCH(int, level);
        QFETCH(QVariant, optionSize);
        QFETCH(double, size);
        QCOMPARE(WidgetRules().titleTextSize(level, optionSize), size);
    }

    // The enum type picks the pillColors overload, and metric must give the same colours through
    // both enums.
    void pills()
    {
        QCOMPARE(pillColors(UIPillVariant::defaultVariant),
                 (PillColors{{"surface"}, {"border"}, {"textSecondary"}}));
        QCOMPARE(pillColors(UIPillVariant::metric), (PillColors{{"surface"}, {"border"}, {"textTertiary"}}));
        QCOMPARE(pillColors(WebPillVariant::metric), (PillColors{{"surface"}, {"border"}, {"textTertiary"}}));
        QCOMPARE(pillColors(WebPillVariant::glass),
                 (PillColors{{"textSecondary", 26}, {"textSecondary"}, {"textSecondary"}}));
    }

    void botStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<BotStatusChip>("chip");
        // For not_joined the scheduled flag chooses the chip: true gives "Joining" with an icon,
        // false gives "Join" without one, in literal colours instead of named tokens.
        QTest::newRow("joining") << "not_joined" << true << false
                                 << BotStatusChip{false, "Joining", "ic_check", 11.64, 8, {"background"}, {"textSecondary"}};
        QTest::newRow("join") << "not_joined" << false << false
                              << BotStatusChip{false, "Join", "", 0, 0, {"#FF000000"}, {"#FFFFFFFF"}};
        QTest::newRow("in session") << "in_session" << false << false
                                    << BotStatusChip{false, "In session", "ic_circle_green", 8, 8, {"success", 8}, {"success"}};
        QTest::newRow("queued") << "in_waiting_room" << true << false
                                << BotStatusChip{false, "Queued", "ic_circle_purple", 8, 8, {"brand", 8}, {"brand"}};
        QTest::newRow("denied") << "denied" << false << false
                                << BotStatusChip{false, "Denied", "ic_square_amber", 8, 8, {"warning", 8}, {"warning"}};
        // A status without a case of its own gives an empty label and icon on a transparent
        // background, the same chip as having no status.
        QTest::newRow("anything else") << "left" << false << false
                                       << BotStatusChip{false, "", "", 0, 0, {"transparent"}, {"textSecondary"}};
        QTest::newRow("no status") << "" << false << false
                                   << BotStatusChip{false, "", "", 0, 0, {"transparent"}, {"textSecondary"}};
        // Loading changes only the first field; the label, icon and colours stay those of the "in
        // session" row.
        QTest::newRow("loading box") << "in_session" << false << true
                                     << BotStatusChip{true, "In session", "ic_circle_green", 8, 8, {"success", 8}, {"success"}};
    }
    // The colour comparison at the end skips not_joined because that chip's text colour depends on
    // the scheduled flag, which getColorByBotStatus is not given.
    void botStatus()
    {
        QFETCH(QString, status);
        QFETCH(bool, scheduled);
        QFETCH(bool, loading);
        QFETCH(BotStatusChip, chip);
        CalendarMeetingDo meeting;
        // An empty column leaves botStatus unassigned, so the "no status" row covers a meeting
        // that was never given one.
        if (!status.isEmpty())
            meeting.botStatus = status;
        meeting.botScheduled = scheduled;
        meeting.isLoading = loading;
        QCOMPARE(meetStatusChip(meeting), chip);
        // The chip's text colour and the status colour agree where the status has a colour.
        if (status != "not_joined")
            QCOMPARE(getColorByBotStatus(status).token, chip.textColor.token);
    }

    void languages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("label");
        // The last two entries are malformed on purpose: a bare number and an object without
        // "english". The lookup has to pass over both without throwing.
        const QString table = R"([{"english":"Spanish","native":"Español"},{"english":"Hindi","native":"हिन्दी"},
            {"english":"Urdu","native":"اردو"},{"english":"Arabic","native":"العربية"},{"english":"English","native":"English"},
            7, {"native":"Sans anglais"}])";
        // Native name first is the general form; Hindi, Urdu and Arabic below are the exceptions.
        QTest::newRow("native first") << "Spanish" << table << "Español - Spanish";
        QTest::newRow("Hindi in parentheses") << "Hindi" << table << "Hindi (हिन्दी)";
        QTest::newRow("Urdu English first") << "Urdu" << table << "Urdu - اردو";
        QTest::newRow("Arabic English first") << "Arabic" << table << "Arabic - العربية";
        QTest::newRow("same names twice") << "English" << table << "English - English";
        // With no matching entry the name that was asked for comes back unchanged, as it does for
        // an empty list.
        QTest::newRow("not in the list") << "French" << table << "French";
        QTest::newRow("empty list") << "Spanish" << "[]" << "Spanish";
        // If a missing "english" were read as an empty string, this lookup would match the last
        // entry and show "Sans anglais - ".
        QTest::newRow("entry without english is not matched by an empty name") << "" << table << "";
    }
    void languages()
    {
        QFETCH(QString, name);
        QFETCH(QString, list);
        QFETCH(QString, label);
        QCOMPARE(formatLanguageDisplay(name, Json::parse(list.toStdString())), label);
    }

    void languageObjectWithMissingNames()
    {
        // A missing name counts as empty and the separator stays, so a lone English name keeps its
        // leading " - ".
        QCOMPARE(formatLanguageObject(Json::parse(R"({"english":"Tamil"})")), QString(" - Tamil"));
        QCOMPARE(formatLanguageObject(Json::parse(R"({})")), QString(" - "));
    }

    void greeting() { QCOMPARE(todayGreetingMobile("Dana"), QString("Hi, Dana")); }
};

QTEST_MAIN(WidgetRulesTest)
#include "test_widget_rules.moc"

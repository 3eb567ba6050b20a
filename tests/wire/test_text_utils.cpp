// Validation, identifiers, text conversions, language tables, sharing and application texts.
#include "ground/constants/app_strings.h"
#include "ground/constants/live_transcribe_languages.h"
#include "ground/utils/native_share.h"
#include "ground/utils/text_utils.h"
#include "ground/utils/validators.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QtTest>

using namespace mirel;

// The link, password and text checks run from tables. The sharing slot writes to the real
// clipboard of the application object, so this program needs a GUI application where the other two
// do not.
class TestTextUtils : public QObject {
    Q_OBJECT
private slots:
    void checks_data();
    void checks();
    void passwordRules_data();
    void passwordRules();
    void conversions();
    void randomIdentifier();
    void languageNames();
    void shareFallsBackToClipboard();
    void appTexts_data();
    void appTexts();
};

void TestTextUtils::checks_data() {
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("email trimmed") << "email" << "  ann.lee+x@mail.example.com \n" << true;
    // The last label needs more than one letter, so "example.c" is refused although the rest is
    // well formed.
    QTest::newRow("email one-letter last label") << "email" << "ann@example.c" << false;
    QTest::newRow("email blank") << "email" << "   " << false;
    QTest::newRow("email no at") << "email" << "ann.example.com" << false;
    QTest::newRow("teams link") << "teams" << "https://teams.microsoft.com/l/meetup-join/19%3ameeting_abc" << true;
    // Scheme, host and path are all matched without regard to case, and a query may follow.
    QTest::newRow("teams live host upper case") << "teams" << "HTTPS://TEAMS.LIVE.COM/MEET/9876?p=x" << true;
    QTest::newRow("teams short link") << "teams" << "http://teams.ms/j/abc-1" << true;
    QTest::newRow("teams other path") << "teams" << "https://teams.microsoft.com/x/abc" << false;
    QTest::newRow("teams no scheme") << "teams" << "teams.microsoft.com/l/abc" << false;
    QTest::newRow("zoom link with password") << "zoom" << "https://us02web.zoom.us/j/85512345678?pwd=Ab12" << true;
    QTest::newRow("zoom personal room") << "zoom" << "http://zoom.us/my/ann_lee" << true;
    // A bare meeting number is accepted without a link, but its length is limited: 10 digits pass
    // and 12 do not.
    QTest::newRow("zoom bare 10 digits") << "zoom" << "8551234567" << true;
    QTest::newRow("zoom bare 12 digits") << "zoom" << "855123456789" << false;
    QTest::newRow("zoom other domain") << "zoom" << "https://zoom.com/j/123" << false;
    QTest::newRow("google upper case") << "google" << "HTTPS://MEET.GOOGLE.COM/ABC-DEFG-HIJ" << true;
    // Unlike a Teams link, a Google link may come without its scheme. Surrounding spaces and a
    // query are allowed as well.
    QTest::newRow("google no scheme, query") << "google" << " meet.google.com/abc-defg-hij?authuser=1 " << true;
    // The code has to be grouped 3-4-3; this one is 3-3-3.
    QTest::newRow("google 3-3-3 code") << "google" << "https://meet.google.com/abc-def-ghi" << false;
    QTest::newRow("google trailing path") << "google" << "https://meet.google.com/abc-defg-hij/x" << false;
    // The scheme is optional, but when one is given it must be a web one, as the ftp row shows.
    QTest::newRow("url bare host") << "url" << "example.com/path" << true;
    QTest::newRow("url https") << "url" << " https://sub.example.org?q=1 " << true;
    QTest::newRow("url ftp") << "url" << "ftp://example.com" << false;
    QTest::newRow("url no dot") << "url" << "https://localhost" << false;
    // Dots alone are not enough: a numeric address is refused, just like a host with no dot.
    QTest::newRow("url IPv4") << "url" << "http://192.168.1.1" << false;
    QTest::newRow("url space") << "url" << "example .com" << false;
    QTest::newRow("url empty label") << "url" << "https://example..com" << false;
}

void TestTextUtils::checks() {
    QFETCH(QString, fn);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // A name without a branch below leaves this false. A new check therefore needs its own branch
    // and at least one row that expects true.
    bool got = false;
    if (fn == u"email") got = isValidEmail(text);
    else if (fn == u"teams") got = isValidTeamsLink(text);
    else if (fn == u"zoom") got = isValidZoomLink(text);
    else if (fn == u"google") got = isValidGoogleLink(text);
    else if (fn == u"url") got = isValidUrl(text);
    QCOMPARE(got, valid);
}

void TestTextUtils::passwordRules_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");  // "" when valid
    // Only the first broken rule is reported, and length comes first: "abc" also lacks a capital,
    // a digit and a special character.
    QTest::newRow("seven characters") << "abc" << "Password must be at least 8 characters.";
    // Seven characters with every required kind present, so length is the only rule it breaks.
    QTest::newRow("seven with everything") << "Ab1!xyz" << "Password must be at least 8 characters.";
    QTest::newRow("no upper case") << "abcdefg1!" << "Password must contain at least 1 uppercase letter.";
    // Only A to Z count as capitals, so a password whose one capital is accented still gets the
    // uppercase message.
    QTest::newRow("non-ASCII capital does not count") << "Ábcdefg1!" << "Password must contain at least 1 uppercase letter.";
    QTest::newRow("no lower case") << "ABCDEFG1!" << "Password must contain at least 1 lowercase letter.";
    QTest::newRow("no digit") << "Abcdefgh!" << "Password must contain at least 1 number.";
    QTest::newRow("no special") << "Abcdefg1" << "Password must contain at least 1 special character.";
    QTest::newRow("backtick is special") << "Abcdefg1`" << "";
    // The doubled backslash is C++ escaping; the password ends in a single one.
    QTest::newRow("backslash is special") << "Abcdefg1\\" << "";
    // Nine characters with a capital, small letters and a digit. The space is the only other
    // character, and it does not satisfy the last rule.
    QTest::newRow("space is not special") << "Abcdef g1" << "Password must contain at least 1 special character.";
}

void TestTextUtils::passwordRules() {
    QFETCH(QString, password);
    QFETCH(QString, message);
    // A valid password returns no message, which is mapped to empty text to match the table.
    QCOMPARE(validatePassword(password).value_or(QString()), message);
}

void TestTextUtils::conversions() {
    QCOMPARE(toSentenceCase(u"hELLO wORLD"_qs), u"Hello world"_qs);
    QCOMPARE(toSentenceCase(u"  mIxed  "_qs), u"Mixed"_qs);
    // Blank text comes back unchanged, spaces included, although other text is trimmed.
    QCOMPARE(toSentenceCase(u"   "_qs), u"   "_qs);
    QCOMPARE(toMeetingPlatform(u"GOOGLEMEET"_qs), MeetingPlatform::googleMeet);
    // Case is ignored but the underscore is not, so this spelling is unknown. The momentum lookup
    // below accepts its value both with and without one.
    QCOMPARE(toMeetingPlatform(u"google_meet"_qs), MeetingPlatform::unknown);
    QCOMPARE(toMeetingPlatform(u"VoiceNote"_qs), MeetingPlatform::voiceNote);
    QCOMPARE(toMomentumBar(u"ATRISK"_qs), MomentumBarEnum::atRisk);
    QCOMPARE(toMomentumBar(u"at_risk"_qs), MomentumBarEnum::atRisk);
    // Unknown momentum text falls back to stable, a real value, while an unknown platform has a
    // value of its own.
    QCOMPARE(toMomentumBar(u"rocket"_qs), MomentumBarEnum::stable);
    QCOMPARE(toBackendMeetingType(MeetingPlatform::googleMeet), std::optional<QString>(u"googlemeet"_qs));
    // Voice notes have no backend meeting type, so callers must handle an absent result.
    QCOMPARE(toBackendMeetingType(MeetingPlatform::voiceNote), std::nullopt);
    QCOMPARE(wire::enumText(MeetingPlatform::teams), u"MeetingPlatform.teams"_qs);
}

void TestTextUtils::randomIdentifier() {
    static const QRegularExpression form(u"^[a-z0-9]{12}$"_qs);
    QSet<QString> seen;
    // With 36 possible characters in 12 places there are about 4.7 x 10^18 identifiers. A repeat
    // among 50 would point to a broken generator, not to chance.
    for (int i = 0; i < 50; ++i) {
        const QString id = generateRandomId();
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
    }
    // The set drops duplicates, so a size of 50 means that all the draws differed.
    QCOMPARE(seen.size(), 50);
}

void TestTextUtils::languageNames() {
    QCOMPARE(LiveTranscribeLanguages::transcriptionLanguages().size(), 8);
    QCOMPARE(LiveTranscribeLanguages::voiceLanguages().size(), 9);
    // The position is checked as well as the name, so reordering the table or inserting near its
    // start fails here.
    QCOMPARE(LiveTranscribeLanguages::transcriptionLanguages()[1].first, u"Spanish"_qs);
    QCOMPARE(LiveTranscribeLanguages::voiceLanguages()[2].first, u"Swedish"_qs);
    QCOMPARE(LiveTranscribeLanguages::transcriptionDisplayName(u"ja"_qs), u"Japanese"_qs);
    QCOMPARE(LiveTranscribeLanguages::transcriptionDisplayName(u"en-US"_qs), u"English"_qs);  // by the default
    QCOMPARE(LiveTranscribeLanguages::transcriptionDisplayName(u"sv"_qs), u"Swedish"_qs);
    QCOMPARE(LiveTranscribeLanguages::voiceDisplayName(u"no-NO"_qs), u"Norwegian"_qs);
    // The voice lookup answers "en" with Auto, while the transcription lookup above answers
    // "en-US" with English. The two are not interchangeable.
    QCOMPARE(LiveTranscribeLanguages::voiceDisplayName(u"en"_qs), u"Auto"_qs);
}

void TestTextUtils::shareFallsBackToClipboard() {
    // One sharing attempt: what the sheet does, the text handed in, and the result and clipboard
    // content expected afterwards. A clipboard of "-" means that it must stay untouched.
    struct Case {
        const char* name;
        std::optional<ShareSheetOutcome> outcome;  // nullopt: no sheet handed in
        bool throws;
        QString text;
        NativeShareResult expected;
        QString clipboard;
    };
    const QList<Case> cases = {
        {"no sheet", std::nullopt, false, u"  link \n"_qs, NativeShareResult::copiedToClipboard, u"link"_qs},
        {"sheet unavailable", ShareSheetOutcome::unavailable, false, u"a"_qs, NativeShareResult::copiedToClipboard, u"a"_qs},
        {"sheet fails", ShareSheetOutcome::success, true, u"b"_qs, NativeShareResult::copiedToClipboard, u"b"_qs},
        {"dismissed counts as shared", ShareSheetOutcome::dismissed, false, u"c"_qs, NativeShareResult::shared, u"-"_qs},
        {"shared", ShareSheetOutcome::success, false, u"d"_qs, NativeShareResult::shared, u"-"_qs},
        {"blank text", ShareSheetOutcome::success, false, u"  "_qs, NativeShareResult::failed, u"-"_qs},
    };
    for (const Case& c : cases) {
        // A known marker is set before each case. Without it, text left by an earlier case could
        // pass for a copy or hide an unwanted one.
        QGuiApplication::clipboard()->setText(u"-"_qs);
        QString sheetGot;
        // Stays empty when the case has no outcome, which is how the "no sheet" case is passed on.
        NativeShare::ShareSheet sheet;
        if (c.outcome) {
            // The coroutine reads its captures through the lambda object, so that object must
            // outlive the call. It is held in sheet, which lives until waitFor has returned.
            sheet = [&, c](QString text, std::optional<QRectF>) -> QCoro::Task<ShareSheetOutcome> {
                sheetGot = text;
                // Thrown inside the coroutine, so the error reaches shareText when it awaits the
                // task. It must end in the clipboard copy and not escape to the caller.
                if (c.throws) throw std::runtime_error("no share service");
                co_return *c.outcome;
            };
        }
        // Blocks until the share task finishes, so the clipboard is read only after any copy has
        // been made.
        const NativeShareResult r = QCoro::waitFor(NativeShare::shareText(c.text, nullptr, sheet));
        // The case name is the message because a plain loop has no row names. A failure leaves the
        // slot, so later cases do not run.
        QVERIFY2(r == c.expected, c.name);
        QVERIFY2(QGuiApplication::clipboard()->text() == c.clipboard, c.name);
        // The sheet must receive the trimmed text, also when it then fails or is unavailable.
        // Blank text is left out because it ends as failed.
        if (c.outcome && c.expected != NativeShareResult::failed) QVERIFY2(sheetGot == c.text.trimmed(), c.name);
    }
}

// The texts are produced while the table is being built, so appTexts has only to compare two
// strings.
void TestTextUtils::appTexts_data() {
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const QString& got, const char* expected) {
        QTest::newRow(name) << got << QString::fromUtf8(expected);
    };
    row("recording warning", AppRecordingTimerStrings::recording_first_warning(5), "Live Recording will auto stop in 5 mins");
    row("chat prep", AppStrings::chatPrepDisplayMessage(u"Weekly sync"_qs), "Prepare me for Weekly sync");
    row("no search results", AppStrings::meetings_no_search_results(u"roadmap"_qs), "No meetings found for \"roadmap\"");
    // Empty text keeps its quotation marks, so the sentence stays whole.
    row("no search results empty", AppStrings::meetings_no_search_results({}), "No meetings found for \"\"");
    row("version", AppStrings::version_label(u"1.4.2"_qs), "version: 1.4.2");
    row("files 0", AppStrings::meeting_files_in_this_meeting(0), "0 files in this meeting");
    // Only a count of one takes the singular; zero takes the plural.
    row("files 1", AppStrings::meeting_files_in_this_meeting(1), "1 file in this meeting");
    row("files 2", AppStrings::meeting_files_in_this_meeting(2), "2 files in this meeting");
    row("delete file", AppStrings::meeting_files_delete_confirm_subtitle(u"notes.pdf"_qs),
        "Are you sure you want to delete \"notes.pdf\"?");
    row("add count", AppStrings::spaces_add_count_to_meeting(3), "Add 3 to meeting");
    row("last updated", AppStrings::spaces_overview_last_updated_ago(u"2 hours ago"_qs), "Last updated 2 hours ago");
    row("remove meeting", AppStrings::spaces_meeting_delete_subtitle(u"Standup"_qs),
        "This will remove Standup from your space. You can't undo this.");
    row("meetings in space", AppStrings::spaces_meetings_in_this_space_count(4), "4 MEETINGS IN THE SPACE");
    row("shared by", AppStrings::shared_by(u"Ann"_qs), "Shared by: Ann");
    row("joining", AppStrings::meetings_card_status_joining_in_minutes(10), "Joining in 10 minutes");
    // Halves round up: 12.5 gives 13, while 12.4 in the next row gives 12.
    row("momentum half up", AppStrings::spaces_momentum_percent(12.5), "+13% momentum");
    row("momentum down", AppStrings::spaces_momentum_percent(12.4), "+12% momentum");
    // 1e20 is beyond a 64-bit integer, whose limit is about 9.2 x 10^18. Rounding must not pass
    // through one, and the digits must be written out without an exponent.
    row("momentum beyond the integer range", AppStrings::spaces_momentum_percent(1e20),
        "+100000000000000000000% momentum");
    // The number brings its own minus sign and keeps its fraction, unlike the positive text, which
    // rounds and adds a plus.
    row("negative momentum unrounded", AppStrings::spacs_momentim_negative_percent(-12.5), "-12.5% momentum");
    row("negative momentum integer", AppStrings::spacs_momentim_negative_percent(qint64(-7)), "-7% momentum");
    row("you plus more", AppStrings::common_you_plus_more(2), "You + 2 more");
    row("decision singular always", AppStrings::spaces_decision_count(5), "5 decision");
    // The noun is fixed whatever the count, unlike the file and "Mentioned in" texts.
    row("risks", AppStrings::spaces_risks_count(1), "1 risks");
    row("action items", AppStrings::spaces_action_items_count(3), "3 action items");
    row("meetings count", AppStrings::spaces_overview_meetings_count(6), "6 meetings");
    row("files in space", AppStrings::spaces_files_in_this_space(2), "2 FILES IN THIS SPACE");
    row("remove file", AppStrings::spaces_files_delete_confirm_subtitle(u"a.txt"_qs),
        "This will remove a.txt from space file. You can't undo this.");
    row("mentioned 1", AppStrings::today_details_mentioned_in_meetings(1), "Mentioned in 1 meeting recently.");
    row("mentioned 3", AppStrings::today_details_mentioned_in_meetings(3), "Mentioned in 3 meetings recently.");
}

void TestTextUtils::appTexts() {
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
}

// The clipboard needs a GUI application object, which the guiless main would not create.
QTEST_MAIN(TestTextUtils)
#include "test_text_utils.moc"

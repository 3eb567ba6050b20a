// Fixture cases of the meeting, meeting-list, transcript, agenda and today records
// (tests/meeting/fixtures/*.json).

#include "support/wire_fixtures.h"

#include <QTest>

class MeetingRecordFixtures : public QObject {
    Q_OBJECT
private slots:
    void fixtures_data() { mirel::test::addFixtureRows(QStringLiteral(MIREL_TEST_DATA_DIR "/meeting/fixtures")); }
    void fixtures() { mirel::test::runFixtureRow(); }
};

QTEST_GUILESS_MAIN(MeetingRecordFixtures)
#include "test_meeting_records.moc"

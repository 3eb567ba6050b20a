import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"
import "qrc:/Mirel/qml/pages/meetings"

// The meeting cards: each demo meeting in its layout (live, up next, recent; a denied one, one
// generating insights, one with metric pills), the metric pills alone, a card skeleton and a
// list skeleton of 3 rows 12 apart. The options sheet is the overlay example "optionsSheet".
Column {
    id: page
    property QtObject cardsDemo
    readonly property var demos: cardsDemo ? cardsDemo.meetingCards() : []

    padding: 16
    spacing: 12

    component Caption: Text {
        textFormat: Text.PlainText
        font: TextStyles.font("Inter", 12, 400)
        color: "#FF7E818B"
    }

    Repeater {
        model: page.demos
        delegate: Column {
            required property var modelData
            required property int index
            spacing: 6
            Caption { text: modelData.caption }
            MeetingsPageCard {
                objectName: "demoMeetingCard_" + index
                width: page.width - 32
                card: modelData.card
            }
        }
    }

    Caption { text: "InsightMetricPills: 1, 0, 2" }
    InsightMetricPills { width: page.width - 32; actionItems: 1; decisions: 2 }

    Caption { text: "MeetingCardShimmer" }
    MeetingCardShimmer { width: page.width - 32; running: false }

    Caption { text: "MeetingListShimmerLoading: 3 rows, gap 12" }
    MeetingListShimmerLoading { width: page.width - 32; rowCount: 3; gap: 12; running: false }
}

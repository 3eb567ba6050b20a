import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"

// Each row of the bot status chip, then the loading box.
Column {
    id: page
    readonly property var rows: [
        { name: "joining", meeting: { id: "m1", bot_status: "not_joined", bot_scheduled: true } },
        { name: "join", meeting: { id: "m2", bot_status: "not_joined", bot_scheduled: false } },
        { name: "inSession", meeting: { id: "m3", bot_status: "in_session" } },
        { name: "queued", meeting: { id: "m4", bot_status: "in_waiting_room" } },
        { name: "denied", meeting: { id: "m5", bot_status: "denied" } },
        { name: "other", meeting: { id: "m6", bot_status: "ended" } }
    ]
    padding: 16
    spacing: 12

    Repeater {
        model: page.rows
        Row {
            required property var modelData
            spacing: 8
            MeetStatusWidget { objectName: "status_" + parent.modelData.name; meeting: parent.modelData.meeting }
            Text {
                text: parent.modelData.name
                textFormat: Text.PlainText
                font: TextStyles.font("Inter", 12, 400)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    MeetStatusWidget { objectName: "status_loading"; meeting: ({ id: "m7", bot_status: "in_session" }); loading: true }
}

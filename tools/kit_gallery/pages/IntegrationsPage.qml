import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "qrc:/Mirel/qml/ui_kit"
import "qrc:/Mirel/qml/pages/profile"

// The profile screen's "connect your tools" section over the gallery's demo model (Slack and
// Jira linked, a Jira disconnect waiting), on the profile screen's background, with buttons that
// answer the waiting disconnects.
Column {
    id: page
    property QtObject demo
    padding: 16
    spacing: 16

    component Caption: Text {
        textFormat: Text.PlainText
        font: TextStyles.font("Inter", 12, 400)
        color: "#FF7E818B"
    }

    ConnectToolsSection {
        width: page.width - 32
        model: page.demo ? page.demo.model : null
    }

    Caption {
        width: page.width - 32
        wrapMode: Text.WordWrap
        text: "Disconnects waiting for an answer: " + (page.demo ? page.demo.pending : 0)
    }
    Row {
        spacing: 8
        Button {
            objectName: "answerSuccess"
            text: "Answer: success"
            enabled: page.demo && page.demo.pending > 0
            onClicked: page.demo.answer(true)
        }
        Button {
            objectName: "answerRefused"
            text: "Answer: refused"
            enabled: page.demo && page.demo.pending > 0
            onClicked: page.demo.answer(false)
        }
    }

    Caption { text: "ProfileActionButton with its default colours" }
    ProfileActionButton { label: "Edit" }
}

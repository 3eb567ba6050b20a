import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// NoAgendaInfoItem: the notice of a meeting without an agenda: the picture and the sentence, 24
// of space, then (only with `showButtons`) "Set agenda" and "Generate with AI", 16 apart.
// `addAgenda` carries 0 for the manual form and 1 for the AI form.
Column {
    id: notice
    objectName: "noAgendaInfo"
    property bool showButtons: false
    signal addAgenda(int type)

    width: parent ? parent.width : 360
    spacing: 0

    SvgIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "assets/images/no_agenda_set_icon.webp"
        width: 34
        height: 40
    }
    Item { width: 1; height: 24 }
    InterText {
        objectName: "noAgendaText"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        fontSize: 14
        color: Colors.textSecondary
        text: "No meeting agenda set. If you are the organiser set it now to run a tight meeting."
    }
    Item { width: 1; height: 24 }
    Column {
        objectName: "noAgendaButtons"
        visible: notice.showButtons
        width: parent.width
        spacing: 16
        RoundRectButton {
            objectName: "noAgendaSetButton"
            label: "Set agenda"
            backgroundColor: Colors.textPrimary
            borderColor: Colors.textPrimary
            textColor: Colors.textOnColor
            onClicked: notice.addAgenda(0)
        }
        RoundRectButton {
            objectName: "noAgendaAiButton"
            label: "Generate with AI"
            backgroundColor: Colors.surface
            borderColor: Colors.textTertiary
            textColor: Colors.textTertiary
            onClicked: notice.addAgenda(1)
        }
    }
}

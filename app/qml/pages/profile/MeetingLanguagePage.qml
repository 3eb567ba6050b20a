import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// Meeting languages: up to five of the offered languages. MeetingLanguageScreenModel keeps the
// selection and saves it.
Rectangle {
    id: root
    objectName: "meetingLanguagePage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    ProfileTopBar {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: "Meeting languages"
        onBack: root.viewModel.back()
    }

    Column {
        id: heading
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; margins: 16 }
        spacing: 4
        InterMediumText { text: "Your preferred meeting languages"; fontSize: 20 }
        InterText { text: "Select up to 5 languages"; fontSize: 16; color: Colors.textSecondary }
    }

    Rectangle {
        anchors { top: heading.bottom; left: parent.left; right: parent.right; bottom: setButton.top; margins: 16 }
        radius: 12
        color: Colors.surface
        ListView {
            objectName: "languageList"
            anchors.fill: parent
            anchors.margins: 8
            clip: true
            model: root.viewModel ? root.viewModel.rows : []
            delegate: Rectangle {
                id: languageRow
                required property var modelData
                objectName: "language_" + modelData.key
                width: ListView.view.width
                height: 48
                radius: 8
                color: modelData.selected ? Colors.accentSurface : "transparent"
                InterText {
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    text: languageRow.modelData.label
                    fontSize: 16
                    color: languageRow.modelData.selected ? Colors.textPrimary : Colors.textSecondary
                }
                Rectangle {
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    width: 22; height: 22; radius: 11
                    border.width: 1.2
                    border.color: languageRow.modelData.selected ? Colors.accent : Colors.disabledFill
                    color: languageRow.modelData.selected ? Colors.accent : "transparent"
                    SvgIcon { anchors.centerIn: parent; size: 14; name: "ic_check"; color: Colors.textOnColor; visible: languageRow.modelData.selected }
                }
                MouseArea { anchors.fill: parent; onClicked: root.viewModel.toggle(languageRow.modelData.key) }
            }
        }
    }

    Item {
        id: setButton
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 24 }
        height: 48
        RoundRectButton {
            objectName: "setLanguagesButton"
            label: "Set Languages"
            backgroundColor: Colors.textPrimary
            borderColor: Colors.textPrimary
            textColor: Colors.textOnColor
            onClicked: root.viewModel.setLanguages()
        }
    }
}

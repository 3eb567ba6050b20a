import QtQuick
import Mirel
import "../../ui_kit"

// The stop-bot row under the logout sheet's text: a small square checkbox (corner radius 4) and
// its label; a tap on either toggles the choice.
Item {
    id: root
    property QtObject choice
    property QtObject overlay

    implicitWidth: rowLayout.implicitWidth
    implicitHeight: rowLayout.implicitHeight + 8

    Row {
        id: rowLayout
        objectName: "stopBotsRow"
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        Rectangle {
            objectName: "stopBotsBox"
            width: 18; height: 18; radius: 4
            anchors.verticalCenter: parent.verticalCenter
            border.width: 1.5
            border.color: Colors.textPrimary
            color: root.choice && root.choice.stopBots ? Colors.textPrimary : "transparent"
            SvgIcon {
                anchors.centerIn: parent
                width: 12; height: 12
                visible: root.choice !== null && root.choice.stopBots
                name: "ic_check"
                color: Colors.textOnColor
            }
        }
        InterText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Stop my bot from joining meetings"
            fontSize: 14
        }
    }
    MouseArea {
        anchors.fill: rowLayout
        onClicked: if (root.choice) root.choice.toggle()
    }
}

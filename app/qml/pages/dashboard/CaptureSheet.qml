import QtQuick
import Mirel
import "../../ui_kit"

// The capture options sheet's contents: the scrim, which dismisses the sheet, and the dark panel
// at the bottom with the title and one card per capture option. The dashboard makes it when the
// sheet first opens; every decision is the controller's (vm).
Item {
    id: sheet

    property var vm

    Rectangle {
        anchors.fill: parent
        color: Colors.scrim
        MouseArea { anchors.fill: parent; onClicked: sheet.vm.dismissCaptureSheet() }
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: sheetColumn.implicitHeight + 48
        radius: 24
        color: Colors.captureSheet
        MouseArea { anchors.fill: parent }
        Column {
            id: sheetColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20; topMargin: 24 }
            spacing: 12
            Text {
                objectName: "captureSheetTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: sheet.vm ? sheet.vm.captureTitle : ""
                font.pixelSize: 24
                font.weight: Font.Medium
                font.family: "Inter"
                color: Colors.textOnColor
            }
            Item { width: 1; height: 4 }
            Repeater {
                model: sheet.vm ? sheet.vm.captureOptions : []
                delegate: CaptureOptionCard {
                    required property var modelData
                    required property int index
                    objectName: "captureOption_" + index
                    width: sheetColumn.width
                    iconPath: "assets/images/" + modelData.icon + ".svg"
                    title: modelData.title
                    subtitle: modelData.subtitle
                    backgroundColor: modelData.accent ? Colors.dashboardAccent : undefined
                    // The sheet is dark: the icons are drawn light, like the texts.
                    iconColor: Colors.textOnColor
                    onClicked: sheet.vm.chooseCaptureOption(index)
                }
            }
        }
    }
}

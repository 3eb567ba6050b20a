import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// "Select space" (view of AddToSpaceContent in C++): the header with the close glyph, the spaces
// as cards (at most 0.4 of the window's height, scrolling beyond), the error line, "Add" and
// "Cancel". Everything shown comes from `model`; outside text is shown as plain text.
Item {
    id: root

    property QtObject model: null
    property QtObject overlay: null

    readonly property QtObject rows: model ? model.spaceRows : null
    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    readonly property real windowHeight: Window.height > 0 ? Window.height : 0

    implicitHeight: column.implicitHeight + 20 + 16 + keyboardHeight

    Column {
        id: column
        x: 20
        y: 20
        width: root.width - 40
        spacing: 0

        Row {
            width: parent.width
            InterText {
                width: parent.width - closeButton.width
                anchors.verticalCenter: parent.verticalCenter
                fontSize: 24
                fontWeight: 600
                color: Colors.textPrimary
                text: "Select space"
            }
            AbstractButton {
                id: closeButton
                objectName: "addToSpaceClose"
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 24
                implicitHeight: 24
                background: Item {}
                contentItem: SvgIcon {
                    name: "0xE16A"
                    size: 24
                    color: Colors.textSecondary
                }
                onClicked: if (root.model) root.model.cancel()
            }
        }
        VGap { units: 5; width: 1 }
        ListView {
            id: list
            objectName: "spaceList"
            width: parent.width
            height: Math.min(contentHeight, root.windowHeight * 0.4)
            clip: true
            spacing: 12
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            model: root.rows
            delegate: Rectangle {
                id: card
                required property var modelData
                required property int index
                objectName: "spaceCard-" + index
                readonly property bool checked: modelData.checked
                width: ListView.view.width
                height: cardColumn.implicitHeight + 32
                radius: 16
                color: checked ? Colors.background : Colors.surface
                border.color: checked ? Colors.accent : Colors.border
                border.width: checked ? 1.5 : 1
                Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] } }
                Behavior on border.color { ColorAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] } }
                Behavior on border.width { NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] } }

                Column {
                    id: cardColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 0
                    Row {
                        width: parent.width
                        spacing: chip.visible ? 8 : 0
                        InterText {
                            objectName: "spaceName"
                            width: Math.min(implicitWidth, parent.width - (chip.visible ? chip.width + 8 : 0))
                            anchors.verticalCenter: parent.verticalCenter
                            fontSize: 18
                            fontWeight: 600
                            color: Colors.textPrimary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: card.modelData.name
                        }
                        Rectangle {
                            id: chip
                            objectName: "spaceCategory"
                            visible: card.modelData.category.length > 0
                            anchors.verticalCenter: parent.verticalCenter
                            width: chipText.implicitWidth + 20
                            height: chipText.implicitHeight + 8
                            radius: 20
                            color: Colors.background
                            border.color: Colors.border
                            border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
                            InterText {
                                id: chipText
                                x: 10
                                y: 4
                                fontSize: 13
                                fontWeight: 400
                                color: Colors.textSecondary
                                text: card.modelData.category
                            }
                        }
                    }
                    VGap { units: 1.5; width: 1; visible: description.visible }
                    InterText {
                        id: description
                        objectName: "spaceDescription"
                        visible: card.modelData.description.length > 0
                        width: parent.width
                        fontSize: 14
                        fontWeight: 400
                        color: Colors.textSecondary
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        text: card.modelData.description
                    }
                }
                TapHandler {
                    onTapped: if (root.model) root.model.tapSpace(card.index)
                }
            }
        }
        Item {
            width: parent.width
            height: errorLine.visible ? errorLine.implicitHeight + 8 : 0
            InterText {
                id: errorLine
                objectName: "addToSpaceError"
                x: 4
                y: 8
                width: parent.width - 8
                visible: root.model ? root.model.showError : false
                fontSize: 14
                color: Colors.danger
                text: "Please select a space to add"
            }
        }
        VGap { units: 1; width: 1 }
        CircularButton {
            objectName: "addToSpaceAdd"
            isStreched: true
            backgroundColor: Colors.textPrimary
            textColor: Colors.textOnColor
            text: "Add"
            onClicked: if (root.model) root.model.add()
        }
        VGap { units: 3; width: 1 }
        CircularButton {
            objectName: "addToSpaceCancel"
            isStreched: true
            backgroundColor: Colors.surface
            textColor: Colors.textPrimary
            btnBorderColor: Colors.border
            text: "Cancel"
            onClicked: if (root.model) root.model.cancel()
        }
        VGap { units: 4; width: 1 }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The join settings of an upcoming meeting (view of JoinUpcomingContent in C++): the meeting's
// title, the series switch, the bot's name and "Done". Everything shown comes from `model`.
Flickable {
    id: root

    property QtObject model: null
    property QtObject overlay: null

    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0

    implicitHeight: column.implicitHeight + 16 + keyboardHeight
    contentWidth: width
    contentHeight: column.implicitHeight + 16 + keyboardHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    flickableDirection: Flickable.VerticalFlick

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 0

        VGap { units: 2 }
        InterMediumText {
            objectName: "joinTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            fontSize: 24
            color: "#15272D"
            text: root.model ? root.model.title : ""
        }
        VGap { units: 4 }
        Rectangle {
            id: toggleBox
            width: parent.width
            height: toggleRow.implicitHeight + 32
            radius: 12
            color: "transparent"
            border.width: 0.5
            border.color: "#EEEDED"
            Row {
                id: toggleRow
                x: 16
                y: 16
                width: parent.width - 32
                InterText {
                    width: parent.width - seriesSwitch.width
                    anchors.verticalCenter: parent.verticalCenter
                    fontSize: 16
                    color: "#15272D"
                    text: "Join meeting"
                }
                KitSwitch {
                    id: seriesSwitch
                    objectName: "joinSeriesSwitch"
                    checked: root.model ? root.model.joinSeries : false
                    onToggled: if (root.model) root.model.joinSeries = checked
                }
            }
        }
        VGap { units: 3 }
        InterText {
            width: parent.width
            fontSize: 14
            color: "#7E818B"
            text: "When on, the bot will join every future meeting in this series."
        }
        VGap { units: 6 }
        InterText {
            fontSize: 14
            color: "#666870"
            text: "JOIN AS"
        }
        VGap { units: 3 }
        Item {
            width: parent.width
            height: nameBox.height
            KitShadow {
                target: nameBox
                radius: 8
                shadows: [{color: "#05000000", dx: 0, dy: 2, blur: 10}]
            }
            Rectangle {
                id: nameBox
                width: parent.width
                height: nameField.implicitHeight
                radius: 8
                color: "#FFFFFF"
                border.width: 1
                border.color: "#EEEDED"
                TextField {
                    id: nameField
                    objectName: "botNameField"
                    width: parent.width
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 14
                    bottomPadding: 14
                    font: TextStyles.font("Inter", 14, 400)
                    color: "#15272D"
                    placeholderText: "Bot name"
                    placeholderTextColor: "#D0D2D8"
                    selectByMouse: true
                    background: Item {}
                    cursorDelegate: Rectangle {
                        width: 2
                        color: "#5B86F0"
                        visible: nameField.activeFocus && nameField.cursorVisible
                    }
                    text: root.model ? root.model.botName : ""
                    onTextEdited: if (root.model) root.model.botName = text
                }
            }
        }
        VGap { units: 3 }
        InterText {
            objectName: "blankNameHint"
            width: parent.width
            fontSize: 14
            color: "#7E818B"
            text: root.model ? root.model.blankNameHint : ""
        }
        VGap { units: 6 }
        CircularButton {
            objectName: "joinDoneButton"
            isStreched: true
            backgroundColor: "#15272D"
            textColor: "#FBF9F9"
            text: "Done"
            onClicked: if (root.model) root.model.done()
        }
        VGap { units: 8 }
    }
}

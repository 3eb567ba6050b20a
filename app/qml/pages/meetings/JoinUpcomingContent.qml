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

        VGap { units: 2; width: 1 }
        InterMediumText {
            objectName: "joinTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            fontSize: 24
            color: Colors.textPrimary
            text: root.model ? root.model.title : ""
        }
        VGap { units: 4; width: 1 }
        Rectangle {
            id: toggleBox
            objectName: "seriesBox"
            width: parent.width
            height: toggleRow.implicitHeight + 32
            radius: 12
            color: "transparent"
            border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
            border.color: Colors.border
            Row {
                id: toggleRow
                x: 16
                y: 16
                width: parent.width - 32
                // The kit's plain text colour (black), as the kit's text helper draws it.
                InterText {
                    objectName: "joinSeriesLabel"
                    width: parent.width - seriesSwitch.width
                    anchors.verticalCenter: parent.verticalCenter
                    fontSize: 16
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
        VGap { units: 3; width: 1 }
        InterText {
            width: parent.width
            fontSize: 14
            color: Colors.textSecondary
            text: "When on, the bot will join every future meeting in this series."
        }
        VGap { units: 6; width: 1 }
        InterText {
            fontSize: 14
            color: Colors.textTertiary
            text: "JOIN AS"
        }
        VGap { units: 3; width: 1 }
        Item {
            width: parent.width
            height: nameBox.height
            KitShadow {
                target: nameBox
                radius: 8
                shadows: [{color: Colors.shadowFaint, dx: 0, dy: 2, blur: 10}]
            }
            Rectangle {
                id: nameBox
                width: parent.width
                height: nameField.implicitHeight
                radius: 8
                color: Colors.surface
                border.width: 1
                border.color: Colors.border
                TextField {
                    id: nameField
                    objectName: "botNameField"
                    width: parent.width
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 14
                    bottomPadding: 14
                    font: TextStyles.font("Inter", 14, 400)
                    color: Colors.textPrimary
                    placeholderText: "Bot name"
                    placeholderTextColor: Colors.inputBorder
                    selectByMouse: true
                    background: Item {}
                    cursorDelegate: Rectangle {
                        width: 2
                        color: Colors.accent
                        visible: nameField.activeFocus && nameField.cursorVisible
                    }
                    text: root.model ? root.model.botName : ""
                    onTextEdited: if (root.model) root.model.botName = text
                }
            }
        }
        VGap { units: 3; width: 1 }
        InterText {
            objectName: "blankNameHint"
            width: parent.width
            fontSize: 14
            color: Colors.textSecondary
            text: root.model ? root.model.blankNameHint : ""
        }
        VGap { units: 6; width: 1 }
        CircularButton {
            objectName: "joinDoneButton"
            isStreched: true
            backgroundColor: Colors.textPrimary
            textColor: Colors.background
            text: "Done"
            onClicked: if (root.model) root.model.done()
        }
        VGap { units: 8; width: 1 }
    }
}

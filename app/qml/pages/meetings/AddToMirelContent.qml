import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// "Paste a meeting link" (view of AddToMirelContent in C++): the link card with the recognised
// platform's icon, the error under it, the day and time fields with the kit's pickers and the
// join button. Everything shown comes from `model`.
Flickable {
    id: root

    property QtObject model: null
    property QtObject overlay: null

    readonly property bool loading: model ? model.isLoading : false
    readonly property real keyboardHeight: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0

    implicitHeight: outer.implicitHeight + 16 + keyboardHeight
    contentWidth: width
    contentHeight: implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    flickableDirection: Flickable.VerticalFlick

    component PickerField: AbstractButton {
        id: field
        property string label
        property bool placeholder: false
        property string iconName
        implicitHeight: 48
        leftPadding: 12
        rightPadding: 12
        enabled: !root.loading
        background: Rectangle {
            radius: 12
            color: Colors.background
            border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
            border.color: Colors.border
        }
        contentItem: Row {
            spacing: 0
            Text {
                width: parent.width - fieldIcon.width
                anchors.verticalCenter: parent.verticalCenter
                text: field.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: TextStyles.font("Inter", 14, 400)
                color: field.placeholder ? Colors.textSecondary : Colors.textPrimary
            }
            SvgIcon {
                id: fieldIcon
                anchors.verticalCenter: parent.verticalCenter
                name: field.iconName
                size: 20
                color: Colors.textSecondary
            }
        }
    }

    Column {
        id: outer
        x: 16
        y: 16
        width: root.width - 32
        spacing: 0

        Item {
            width: parent.width
            height: section.height
            KitShadow {
                target: section
                radius: 16
                shadows: [{color: "#80EEEDED", dx: 0, dy: 2, blur: 8}]
            }
            Rectangle {
                id: section
                width: parent.width
                height: sectionColumn.implicitHeight + 40
                radius: 16
                color: Colors.surface

                Column {
                    id: sectionColumn
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 0

                    VGap { units: 8; width: 1 }
                    SvgIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "ic_paste_link"
                        size: 48
                        color: Colors.textPrimary
                    }
                    VGap { units: 6; width: 1 }
                    InterText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        fontSize: 24
                        fontWeight: 500
                        color: Colors.textPrimary
                        lineHeightMultiple: 1.33
                        letterSpacingValue: -0.48
                        text: "Paste a meeting link"
                    }
                    VGap { units: 4; width: 1 }
                    InterText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        fontSize: 16
                        color: Colors.textSecondary
                        lineHeightMultiple: 1.25
                        letterSpacingValue: -0.32
                        text: "Your CoS will join this meeting."
                    }
                    VGap { units: 6; width: 1 }
                    Rectangle {
                        objectName: "linkCard"
                        width: parent.width
                        height: linkRow.implicitHeight + 24
                        radius: 8
                        color: Colors.background
                        border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
                        border.color: Colors.border
                        Row {
                            id: linkRow
                            x: 12
                            y: 12
                            width: parent.width - 24
                            spacing: platform.visible ? 8 : 0
                            TextField {
                                id: linkField
                                objectName: "linkField"
                                width: parent.width - (platform.visible ? platform.width + 8 : 0)
                                // As tall as the platform icon, so the card keeps its height when one shows.
                                height: Math.max(implicitHeight, platform.size)
                                anchors.verticalCenter: parent.verticalCenter
                                verticalAlignment: TextInput.AlignVCenter
                                padding: 0
                                font: TextStyles.font("Inter", 14, 400)
                                color: Colors.textPrimary
                                selectByMouse: true
                                background: Item {}
                                text: root.model ? root.model.link : ""
                                onTextEdited: if (root.model) root.model.link = text
                                // The hint is Inter 16 while the typed text is 14.
                                Text {
                                    objectName: "linkHint"
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: linkField.length === 0 && !linkField.preeditText
                                    text: "Paste meeting link here..."
                                    textFormat: Text.PlainText
                                    font: TextStyles.font("Inter", 16, 400)
                                    color: Colors.inputBorder
                                }
                            }
                            SvgIcon {
                                id: platform
                                objectName: "platformIcon"
                                anchors.verticalCenter: parent.verticalCenter
                                name: root.model ? root.model.platformIcon : ""
                                visible: name.length > 0
                                size: 24
                            }
                        }
                    }
                    Item {
                        width: parent.width
                        height: errorLine.visible ? errorLine.implicitHeight + 4 : 0
                        InterText {
                            id: errorLine
                            objectName: "linkError"
                            x: 8
                            y: 4
                            width: parent.width - 16
                            visible: text.length > 0
                            fontSize: 10
                            color: Colors.danger
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            text: root.model ? root.model.errorText : ""
                        }
                    }
                    VGap { units: 6; width: 1 }
                    InterText {
                        width: parent.width
                        fontSize: 14
                        color: Colors.textTertiary
                        lineHeightMultiple: 1.14
                        letterSpacingValue: -0.28
                        text: "WHEN IS THE MEETING?"
                    }
                    VGap { units: 3; width: 1 }
                    Row {
                        width: parent.width
                        spacing: 8
                        PickerField {
                            objectName: "dateField"
                            width: (parent.width - 8) / 2
                            label: root.model ? root.model.dateLabel : ""
                            iconName: "0xEF11"
                            onClicked: datePicker.openAt(root.model.selectedDay)
                        }
                        PickerField {
                            objectName: "timeField"
                            width: (parent.width - 8) / 2
                            label: root.model ? root.model.timeLabel : ""
                            placeholder: root.model ? !root.model.hasTime : true
                            iconName: "0xE03A"
                            onClicked: timePicker.openAt(root.model.pickerHour, root.model.pickerMinute)
                        }
                    }
                    VGap { units: 6; width: 1 }
                    CircularButton {
                        objectName: "joinMeetingButton"
                        isStreched: true
                        backgroundColor: Colors.textPrimary
                        textColor: Colors.textOnColor
                        isLoading: root.loading
                        text: root.model ? root.model.buttonText : ""
                        onClicked: if (root.model) root.model.submit()
                    }
                }
            }
        }
        VGap { units: 6; width: 1 }
    }

    KitDatePicker {
        id: datePicker
        objectName: "datePicker"
        firstDay: root.model ? root.model.firstDay : ""
        lastDay: root.model ? root.model.lastDay : ""
        onPicked: (year, month, day) => { if (root.model) root.model.pickDay(year, month, day) }
    }
    KitTimePicker {
        id: timePicker
        objectName: "timePicker"
        onPicked: (hour, minute) => { if (root.model) root.model.pickTime(hour, minute) }
    }
}

import QtQuick
import "ui_kit"
import Mirel

// The meeting-detected card: icon, title, subtitle, large text and, optionally, the record and
// skip buttons. Texts come from the model (MeetingDetectedModel); the card's height is reported
// after each new state and each layout so that the host can size the panel. Line heights are
// multiples of the font size.
UIKitScope {
    id: root
    required property QtObject model
    // While the engine tears the panel down the model goes first: bindings read this stand-in.

    function reportHeight() { if (card.height > 0) root.model && root.model.reportHeight(card.height) }

    Rectangle {
        anchors.fill: parent
        color: Colors.panelBackground
        radius: 14
        clip: true

        Rectangle {
            id: card
            objectName: "card"
            width: parent.width
            // Summed from its parts, not read from the column: a positioner lays out only when
            // its window draws, and the host shows the panel only once it knows this height.
            height: 14 + Math.max(28, 2 + titleText.height + (subtitle.visible ? 2 + subtitle.height : 0))
                    + (bigText.visible ? 14 + bigText.height : 0)
                    + (buttons.visible ? 24 + recordLabel.implicitHeight + 20 : 0) + 16
            color: Colors.panelBackground
            radius: 14
            onHeightChanged: Qt.callLater(root.reportHeight)
            Component.onCompleted: Qt.callLater(root.reportHeight)
            // Every new state is reported, even one of the same height: the host may have put the
            // panel back to its default size meanwhile.
            Connections {
                target: root.model
                function onChanged() { Qt.callLater(root.reportHeight) }
            }

            Column {
                id: column
                x: 16
                y: 14
                width: parent.width - 16 - 12

                Row {
                    width: parent.width
                    spacing: 0
                    // App glyph: the icon, else the monogram square.
                    Item {
                        width: 28
                        height: 28
                        Rectangle {
                            objectName: "monogram"
                            anchors.fill: parent
                            visible: (root.model ? root.model.iconSource : "").length === 0
                            radius: 8
                            color: "#CFFB54"
                            Text {
                                anchors.centerIn: parent
                                text: "M"
                                font.family: "Inter"
                                font.pixelSize: 16
                                font.weight: Font.ExtraBold
                                lineHeightMode: Text.FixedHeight
                                lineHeight: 16
                                color: Colors.panelBackground
                            }
                        }
                        Rectangle {
                            anchors.fill: parent
                            visible: (root.model ? root.model.iconSource : "").length > 0
                            radius: 8
                            clip: true
                            color: "transparent"
                            Image {
                                objectName: "appIcon"
                                anchors.fill: parent
                                source: (root.model ? root.model.iconSource : "")
                                fillMode: Image.PreserveAspectCrop
                            }
                        }
                    }
                    Item { width: 10; height: 1 }
                    Column {
                        width: parent.width - 28 - 10 - 4 - 24
                        topPadding: 2
                        Text {
                            id: titleText
                            objectName: "title"
                            width: parent.width
                            text: (root.model ? root.model.titleText : "")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: "Inter"
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            lineHeightMode: Text.FixedHeight
                            lineHeight: 14 * 1.2
                            color: Colors.textOnColor
                        }
                        Item { width: 1; height: 2; visible: subtitle.visible }
                        Text {
                            id: subtitle
                            objectName: "subtitle"
                            visible: text.length > 0
                            width: parent.width
                            text: (root.model ? root.model.subtitleText : "")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: "Inter"
                            font.pixelSize: 12
                            lineHeightMode: Text.FixedHeight
                            lineHeight: 12 * 1.2
                            color: Colors.panelMuted
                        }
                    }
                    Item { width: 4; height: 1 }
                    Rectangle {
                        objectName: "closeButton"
                        width: 24
                        height: 24
                        radius: 12
                        color: closeHover.hovered ? "#3A3A3A" : "#2A2A2A"
                        SvgIcon { anchors.centerIn: parent; size: 14; name: "panel_close"; color: Colors.panelMuted }
                        PanelHover {
                            id: closeHover
                            anchors.fill: parent
                            onClicked: root.model && root.model.dismiss()
                        }
                    }
                }

                Item { width: 1; height: 14; visible: bigText.visible }
                Text {
                    id: bigText
                    objectName: "bigText"
                    visible: text.length > 0
                    x: 2
                    width: parent.width - 4
                    text: (root.model ? root.model.bigText : "")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: "Inter"
                    font.pixelSize: 19
                    font.weight: Font.Bold
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 19 * 1.25
                    color: Colors.textOnColor
                }

                Item { width: 1; height: 24; visible: buttons.visible }
                Row {
                    id: buttons
                    objectName: "buttons"
                    visible: (root.model ? root.model.showButton : false)
                    width: parent.width
                    spacing: 10
                    Rectangle {
                        objectName: "recordButton"
                        width: (parent.width - 10) / 2
                        height: recordLabel.implicitHeight + 20
                        radius: 10
                        color: recordHover.pressed ? Qt.darker(Colors.alertRed, 1.1) : Colors.alertRed
                        Row {
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width - 28)
                            spacing: 8
                            Rectangle { width: 8; height: 8; radius: 4; color: Colors.surface; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                id: recordLabel
                                width: Math.min(implicitWidth, parent.parent.width - 28 - 16)
                                text: (root.model ? root.model.buttonLabel : "")
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.family: "Inter"
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                lineHeightMode: Text.FixedHeight
                                lineHeight: 14 * 1.2
                                color: Colors.textOnColor
                            }
                        }
                        PanelHover {
                            id: recordHover
                            anchors.fill: parent
                            onClicked: root.model && root.model.takeNotes()
                        }
                    }
                    Rectangle {
                        objectName: "skipButton"
                        width: (parent.width - 10) / 2
                        height: recordLabel.implicitHeight + 20
                        radius: 10
                        color: skipHover.pressed ? Qt.lighter(Colors.panelButton, 1.2) : Colors.panelButton
                        Text {
                            anchors.centerIn: parent
                            text: "Skip"
                            textFormat: Text.PlainText
                            font.family: "Inter"
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            lineHeightMode: Text.FixedHeight
                            lineHeight: 14 * 1.2
                            color: Colors.textOnColor
                        }
                        PanelHover {
                            id: skipHover
                            anchors.fill: parent
                            onClicked: root.model && root.model.dismiss()
                        }
                    }
                }
            }
        }
    }
}

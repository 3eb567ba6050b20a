import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirel
import ".."

// The confirmation sheet's content: a column stretched across, padded 16 at the sides, 32 on top
// and 32 plus the keyboard inset at the bottom: the icon, the title, the subtitle and body when
// given, the confirm button across the full width, and the secondary text button when given.
// `icon` is {svg, width, height, tint}; `body` an overlay content ({component, properties}).
Item {
    id: dialogContent
    property var icon: null
    property string title
    property var subtitle: null
    property var body: null
    property string confirmButtonText
    property var secondaryButtonText: null
    // No soft keyboard on the desktop.
    property real keyboardInset: 0
    signal confirmPressed()
    signal secondaryPressed()

    implicitHeight: column.implicitHeight + 32 + 32 + keyboardInset

    ColumnLayout {
        id: column
        x: 16
        y: 32
        width: dialogContent.width - 32
        spacing: 0

        SvgIcon {
            objectName: "confirmationIcon"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: dialogContent.icon ? dialogContent.icon.width : 0
            Layout.preferredHeight: dialogContent.icon ? dialogContent.icon.height : 0
            name: dialogContent.icon ? dialogContent.icon.svg : ""
            color: dialogContent.icon ? dialogContent.icon.tint : "transparent"
        }
        Item { Layout.preferredHeight: 24 }
        UIText {
            objectName: "confirmationTitle"
            Layout.fillWidth: true
            text: dialogContent.title
            options: ({textAlign: "center", fontSize: 24, fontWeight: 500, letterSpacing: -0.48, height: 1.33,
                       color: "textPrimary"})
        }
        Item { Layout.preferredHeight: 8 }
        UIText {
            objectName: "confirmationSubtitle"
            visible: dialogContent.subtitle !== null && dialogContent.subtitle !== undefined
            Layout.fillWidth: true
            text: visible ? dialogContent.subtitle : ""
            options: ({textAlign: "center", fontSize: 16, fontWeight: 400, letterSpacing: -0.32, height: 1.25,
                       color: "textTertiary"})
        }
        Item {
            visible: bodyLoader.visible
            Layout.preferredHeight: 8
        }
        OverlayContentLoader {
            id: bodyLoader
            objectName: "confirmationBody"
            visible: dialogContent.body !== null && dialogContent.body !== undefined
            Layout.fillWidth: true
            Layout.preferredHeight: item ? item.implicitHeight : 0
            content: dialogContent.body
        }
        Item { Layout.preferredHeight: 24 }
        Button {
            id: confirm
            objectName: "confirmationConfirm"
            Layout.fillWidth: true
            leftPadding: 24
            rightPadding: 24
            topPadding: 16
            bottomPadding: 16
            hoverEnabled: true
            text: dialogContent.confirmButtonText
            // The theme's filled button: primary #006874 with a white label.
            background: Rectangle {
                radius: height / 2
                color: confirm.down ? "#FF2A7F89" : confirm.hovered ? "#FF14707B" : Colors.dialogAction
            }
            contentItem: Text {
                text: confirm.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                color: Colors.textOnColor
                font: {
                    const f = TextStyles.font("Inter", 14, 500)
                    f.letterSpacing = 0.1
                    return f
                }
                lineHeightMode: Text.FixedHeight
                lineHeight: 20
            }
            onClicked: dialogContent.confirmPressed()
        }
        Item {
            visible: secondary.visible
            Layout.preferredHeight: 8
        }
        Button {
            id: secondary
            objectName: "confirmationSecondary"
            visible: dialogContent.secondaryButtonText !== null && dialogContent.secondaryButtonText !== undefined
            Layout.alignment: Qt.AlignHCenter
            Layout.minimumHeight: 48
            leftPadding: 12
            rightPadding: 12
            hoverEnabled: true
            text: visible ? dialogContent.secondaryButtonText : ""
            background: Rectangle {
                radius: height / 2
                color: secondary.down ? "#1F666870" : secondary.hovered ? "#14666870" : "transparent"
            }
            contentItem: Text {
                text: secondary.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Colors.textTertiary
                font: {
                    const f = TextStyles.font("Inter", 16, 500)
                    f.letterSpacing = -0.32
                    return f
                }
                lineHeightMode: Text.FixedHeight
                lineHeight: 16
            }
            onClicked: dialogContent.secondaryPressed()
        }
    }
}

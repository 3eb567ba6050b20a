import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The reset's closing dialog: a check on a rounded square, the two texts and "Okay", which
// closes the dialog with true (the screen then goes to e-mail sign-in).
Item {
    id: content
    objectName: "passwordUpdatedDialog"
    property QtObject overlay
    implicitHeight: column.implicitHeight + 64

    ColumnLayout {
        id: column
        x: 24
        y: 32
        width: content.width - 48
        spacing: 0

        Rectangle {
            objectName: "passwordUpdatedIconBox"
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            Layout.alignment: Qt.AlignHCenter
            radius: 16
            color: Colors.background
            SvgIcon {
                objectName: "passwordUpdatedIcon"
                anchors.centerIn: parent
                name: "0xE156"
                size: 28
                color: Colors.textPrimary
            }
        }
        Item { Layout.preferredHeight: 24 }
        InterMediumText {
            objectName: "passwordUpdatedTitle"
            text: "Password updated successfully"
            fontSize: 24
            color: Colors.textPrimary
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Item { Layout.preferredHeight: 8 }
        InterText {
            objectName: "passwordUpdatedText"
            text: "Your password has been changed. You can now log in with your new credentials."
            fontSize: 16
            color: Colors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Item { Layout.preferredHeight: 32 }
        Button {
            objectName: "passwordUpdatedOkay"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            contentItem: InterMediumText {
                text: "Okay"
                fontSize: 16
                color: Colors.textOnColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 24
                color: Colors.textPrimary
            }
            onClicked: if (content.overlay) content.overlay.close(true)
        }
    }
}

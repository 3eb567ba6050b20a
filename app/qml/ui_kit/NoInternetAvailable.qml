import QtQuick
import Mirel

// The offline placeholder: the wifi-off image, "You're offline", the message (a default for the
// transcript), "Retry", and "Go Back" when `showGoBack` is set. Actions: retry(), goBack().
Item {
    id: root
    property string message: "Connect to the internet to load the transcript."
    property bool showGoBack: false
    signal retry()
    signal goBack()

    implicitWidth: column.implicitWidth + 32
    implicitHeight: column.implicitHeight

    Column {
        id: column
        x: 16
        width: root.width - 32
        anchors.verticalCenter: parent.verticalCenter

        SvgIcon {
            objectName: "offlineImage"
            anchors.horizontalCenter: parent.horizontalCenter
            name: "assets/images/wifi-off.svg"
            size: 48
        }
        Item { width: 1; height: 24 }
        UIText {
            objectName: "offlineTitle"
            width: parent.width
            text: "You're offline"
            options: ({ style: { fontSize: 22, fontWeight: 700, height: 1.25 }, fontSize: 24, fontWeight: 500,
                        color: "textPrimary", textAlign: "center" })
        }
        Item { width: 1; height: 16 }
        UIText {
            objectName: "offlineMessage"
            width: parent.width
            text: root.message
            options: ({ fontSize: 16, fontWeight: 400, height: 1.25, letterSpacing: -0.32, textAlign: "center" })
        }
        Item { width: 1; height: 24 }
        MirelButton {
            objectName: "offlineRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "Retry"
            onClicked: root.retry()
        }
        Item { width: 1; height: 24; visible: root.showGoBack }
        KitText {
            objectName: "offlineGoBack"
            visible: root.showGoBack
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Go Back"
            fontSize: 16
            fontWeight: 500
            color: Colors.textPrimary
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.goBack()
            }
        }
    }
}

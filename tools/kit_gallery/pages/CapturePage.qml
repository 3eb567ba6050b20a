import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"

// The capture option cards on a dark sheet: defaults, and with a border and an icon colour.
Rectangle {
    id: page
    color: UIKitScope.theme.colors.textPrimary
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        padding: 16
        spacing: 12

        Item {
            width: column.width - 2 * column.padding
            height: record.height
            CaptureOptionCard {
                id: record
                objectName: "captureRecord"
                iconPath: "assets/images/ic_microphone.svg"
                title: "Record a voice note"
                subtitle: "Capture a conversation in the room"
            }
        }
        Item {
            width: column.width - 2 * column.padding
            height: link.height
            CaptureOptionCard {
                id: link
                objectName: "captureLink"
                iconPath: "assets/images/ic_paste_link.svg"
                title: "Paste a meeting link"
                subtitle: "The note taker joins the call"
                iconColor: "#FFFFFFFF"
                borderColor: "#33FFFFFF"
            }
        }
    }
}

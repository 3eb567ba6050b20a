import QtQuick
import Mirel
import "../../ui_kit"

// One calendar row: a bordered box (corners 12) with the provider's icon, the title and, when
// given, the account's e-mail below it (both cut with an ellipsis), and at the end a small pill,
// "Disconnect" for a connected account or "Connect", or a spinner while `busy`.
Rectangle {
    id: root

    property string key
    property string title
    property string email
    property string icon
    property bool connected: false
    property bool busy: false
    signal tapped()

    objectName: "calendarTile_" + key
    implicitWidth: 320
    implicitHeight: 64
    radius: 12
    color: Colors.surface
    border.width: 1
    border.color: Colors.border

    SvgIcon {
        id: iconItem
        objectName: "calendarIcon_" + root.key
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        name: root.icon
        size: 28
    }

    Column {
        anchors {
            left: iconItem.right; leftMargin: 12
            right: trailing.left; rightMargin: 12
            verticalCenter: parent.verticalCenter
        }
        spacing: 2
        InterMediumText {
            objectName: "calendarTitle_" + root.key
            width: parent.width
            text: root.title
            fontSize: 15
            color: Colors.textPrimary
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
        InterText {
            objectName: "calendarEmail_" + root.key
            visible: root.email.length > 0
            width: parent.width
            text: root.email
            textFormat: Text.PlainText
            fontSize: 13
            color: Colors.textSecondary
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
    }

    Item {
        id: trailing
        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        width: root.busy ? spinner.width : pill.implicitWidth
        height: root.busy ? spinner.height : pill.implicitHeight

        ProfileActionButton {
            id: pill
            objectName: "calendarAction_" + root.key
            anchors.fill: parent
            visible: !root.busy
            label: root.connected ? "Disconnect" : "Connect"
            minimumHeight: 28
            onClicked: root.tapped()
        }
        CircularProgress {
            id: spinner
            objectName: "calendarSpinner_" + root.key
            visible: root.busy
            width: 20
            height: 20
            strokeWidth: 2
            color: Colors.textPrimary
        }
    }
}

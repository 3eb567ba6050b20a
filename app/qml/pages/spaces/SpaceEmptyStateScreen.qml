import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// SpaceEmptyStateScreen: the centred empty state of the space screens: the icon (48), the title,
// the subtitle and, only when `buttonLabel` is not empty, a dark button (full width when
// `fullWidth`) that reports buttonClicked(). The button is the only tappable part.
Item {
    id: root
    property string title
    property string subtitle
    property string buttonLabel
    property string icon: "ic_spaces"
    property bool fullWidth: false

    signal buttonClicked()

    implicitWidth: 360
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: root.width
        anchors.verticalCenter: parent.verticalCenter

        SvgIcon {
            objectName: "emptyStateIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.icon
            size: 48
        }
        Item { width: 1; height: 24 }
        InterText {
            objectName: "emptyStateTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            fontSize: 24
            fontWeight: 500
            color: Colors.textPrimary
            text: root.title
        }
        Item { width: 1; height: 16 }
        InterText {
            objectName: "emptyStateSubtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            fontSize: 16
            color: Colors.textSecondary
            text: root.subtitle
        }
        Item { width: 1; height: 24; visible: button.visible }
        Button {
            id: button
            objectName: "emptyStateButton"
            visible: root.buttonLabel.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.fullWidth ? parent.width : implicitWidth
            leftPadding: 40
            rightPadding: 40
            topPadding: 12
            bottomPadding: 12
            implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)
            background: Rectangle {
                radius: height / 2
                color: Colors.textPrimary
            }
            contentItem: InterText {
                fontSize: 16
                fontWeight: 500
                wrapMode: Text.NoWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Colors.background
                text: root.buttonLabel
            }
            onClicked: root.buttonClicked()
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel

// meetStatusWidget: the chip of a meeting's note-taking bot, inset 15 pt from the left. `meeting`
// is the meeting record as wire JSON; `loading` is the meeting's loading flag (a bot request for
// it is running), which the record's JSON does not carry. Text, icon and colours come from
// KitWidgetRules.meetStatusChip. The chip sits in a tappable area whose tap does nothing.
Item {
    id: widget

    property var meeting: ({})
    property bool loading: false

    readonly property QtObject theme: UIKitScope.theme
    readonly property var chip: KitWidgetRules.meetStatusChip(meeting, loading, theme)

    implicitWidth: chip.inset + (chip.loading ? loadingBox.width : chipBox.width)
    implicitHeight: 24

    Rectangle {
        id: chipBox
        objectName: "meetStatusChip"
        visible: !widget.chip.loading
        x: widget.chip.inset
        height: 24
        width: row.implicitWidth + 16
        radius: 32
        color: widget.chip.fill
        border.width: 1
        border.color: widget.chip.borderColor

        Row {
            id: row
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            SvgIcon {
                objectName: "meetStatusIcon"
                visible: widget.chip.icon.length > 0
                name: widget.chip.icon
                width: widget.chip.iconWidth
                height: widget.chip.iconHeight
                anchors.verticalCenter: parent.verticalCenter
            }
            InterMediumText {
                objectName: "meetStatusText"
                fontSize: 14
                text: widget.chip.text
                color: widget.chip.textColor
                wrapMode: Text.NoWrap
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Rectangle {
        id: loadingBox
        objectName: "meetStatusLoading"
        visible: widget.chip.loading
        x: widget.chip.inset
        width: 24
        height: 24
        radius: 32
        color: Colors.background
        border.width: 1
        border.color: color
        KitSpinner {
            objectName: "meetStatusSpinner"
            anchors.centerIn: parent
            width: 8
            height: 8
            color: Colors.textPrimary
        }
    }

    TapHandler {}
}

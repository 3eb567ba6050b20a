import QtQuick
import QtQuick.Controls.Basic

// A 36-point circle of `background`, white at 10% over it on hover; the tooltip after 500 ms.
Rectangle {
    id: button
    property string tip
    default property alias content: holder.data
    signal activated()

    width: 36
    height: 36
    radius: 18
    Rectangle {
        anchors.fill: parent
        radius: 18
        color: "#1AFFFFFF"
        visible: hover.hovered
    }
    Item {
        id: holder
        anchors.fill: parent
    }
    PanelHover {
        id: hover
        anchors.fill: parent
        onClicked: button.activated()
    }
    ToolTip.visible: hover.hovered
    ToolTip.delay: 500
    ToolTip.text: button.tip
}

import QtQuick

// A 36-point circle of `background`, white at 10% over it on hover. Its tooltip (`tip`) is drawn
// by the pill beside the buttons once `hovered` has lasted long enough.
Rectangle {
    id: button
    property string tip
    readonly property bool hovered: hover.hovered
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
}

import QtQuick

// The Today page's place in the dashboard until the page itself is built.
Item {
    id: root
    property var dashboard

    Text {
        anchors.centerIn: parent
        text: "Today"
        font.pixelSize: 20
        font.family: "Inter"
        color: "#1A1A1A"
    }
}

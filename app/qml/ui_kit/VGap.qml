import QtQuick

// An empty box `units` × 4 pt high (vGap).
Item {
    property real units: 0
    implicitWidth: 0
    implicitHeight: units * 4
}

import QtQuick

// An empty box `units` × 4 pt wide (hGap).
Item {
    property real units: 0
    implicitWidth: units * 4
    implicitHeight: 0
}

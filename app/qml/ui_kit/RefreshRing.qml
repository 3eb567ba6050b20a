import QtQuick
import Mirel

// RefreshRing: the ring of a list's pull to refresh, driven by its PullToRefresh (`pull`).
// At rest it is hidden and nothing runs. While the list is pulled it fades in and its arc grows
// with the pull, a quarter turn short of a full circle at the threshold; while the refresh runs
// it turns. `strokeWidth` is the arc's width, `color` its colour (the app's progress colour
// unless given).
Item {
    id: root
    property PullToRefresh pull: null
    property color color: Colors.progressIndicator
    property real strokeWidth: 2.5

    readonly property bool refreshing: !!pull && pull.refreshing
    readonly property real pulled: pull && !pull.refreshing ? pull.progress : 0
    // The arc's sweep in degrees while pulled (0 at rest, 270 at the threshold).
    readonly property real pullSweep: 270 * pulled
    // True while the arc turns on its own.
    readonly property bool spinning: ring.item ? ring.item.running : false

    implicitWidth: 32
    implicitHeight: 32
    visible: refreshing || pulled > 0
    opacity: refreshing ? 1 : pulled

    // Made afresh for each pull, so every pull starts from the top with nothing left turning.
    Loader {
        id: ring
        anchors.fill: parent
        active: root.visible
        sourceComponent: CircularProgress {
            objectName: "refreshRingArc"
            color: root.color
            strokeWidth: root.strokeWidth
            running: root.refreshing && visible && Window.window !== null && Window.window.visible
            Binding on head { value: root.pullSweep; when: !root.refreshing; restoreMode: Binding.RestoreNone }
            Binding on tail { value: 0; when: !root.refreshing; restoreMode: Binding.RestoreNone }
        }
    }
}

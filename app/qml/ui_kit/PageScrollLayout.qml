import QtQuick
import QtQuick.Controls.Basic
import Mirel

// PageScrollLayout: a page whose body always scrolls: the children in a column followed by a
// gap. With `refreshAction` (a function) the list pulls down past its top: letting go past the
// threshold calls the action once and shows a spinner until it is done (until the promise it
// returns settles; at once when it returns anything else). The mouse wheel pulls as well: turning
// it up while the list is at its top starts the same refresh once the turns pass the threshold.
// `background` and `horizontalPadding` default to nothing. The spinner rests `spinnerTop` below the
// top, in the app's progress colour unless `spinnerColor` is given. With `spinnerStroke` (a width
// above 0) the spinner is the kit's refresh ring of that stroke, whose arc follows the pull and
// turns while the refresh runs; without it, the busy dots that show while the refresh runs.
Rectangle {
    id: root
    default property alias content: column.data
    property var refreshAction: null
    property var background: "transparent"
    property real horizontalPadding: 0
    property real bottomGap: 24
    property real spinnerTop: 8
    property color spinnerColor: Colors.progressIndicator
    property real spinnerStroke: 0
    property alias refreshThreshold: pullState.threshold
    readonly property alias refreshing: pullState.refreshing
    readonly property alias flickable: flick

    color: KitStyle.color(UIKitScope.theme, background)

    PullToRefresh {
        id: pullState
        onRefreshRequested: {
            let result
            try {
                result = root.refreshAction ? root.refreshAction() : undefined
            } catch (e) {
                pullState.finish()
                throw e
            }
            if (result && typeof result.then === "function")
                result.then(() => pullState.finish(), () => pullState.finish())
            else
                pullState.finish()
        }
    }

    Flickable {
        id: flick
        objectName: "pageScrollFlickable"
        anchors.fill: parent
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: root.refreshAction ? Flickable.DragOverBounds : Flickable.StopAtBounds
        contentWidth: width
        contentHeight: column.height + root.bottomGap
        topMargin: pullState.refreshing ? root.spinnerTop + 32 + 8 : 0

        onVerticalOvershootChanged: if (dragging && root.refreshAction) pullState.pull(-verticalOvershoot)
        onDraggingChanged: if (!dragging && root.refreshAction) pullState.release()

        Column {
            id: column
            x: root.horizontalPadding
            width: flick.width - 2 * root.horizontalPadding
        }
    }

    // Watches the wheel over the page and lets every turn through to what lies under it.
    MouseArea {
        objectName: "pageScrollWheel"
        anchors.fill: flick
        acceptedButtons: Qt.NoButton
        enabled: !!root.refreshAction
        onWheel: (wheel) => {
            wheel.accepted = false
            pullState.wheel(wheel.angleDelta, wheel.pixelDelta, flick.atYBeginning)
            wheelRest.restart()
        }
    }
    Timer {
        id: wheelRest
        interval: 400
        onTriggered: pullState.wheelIdle()
    }

    BusyIndicator {
        objectName: root.spinnerStroke > 0 ? "" : "refreshSpinner"
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.spinnerTop
        width: 32
        height: 32
        palette.dark: root.spinnerColor
        visible: root.spinnerStroke <= 0 && (pullState.refreshing || pullState.progress > 0)
        opacity: pullState.refreshing ? 1 : pullState.progress
        running: visible && pullState.refreshing
    }

    RefreshRing {
        objectName: root.spinnerStroke > 0 ? "refreshSpinner" : ""
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.spinnerTop
        width: 32
        height: 32
        pull: root.spinnerStroke > 0 ? pullState : null
        color: root.spinnerColor
        strokeWidth: root.spinnerStroke
    }
}

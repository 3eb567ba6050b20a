import QtQuick
import Mirel

// A row that follows the pointer sideways. While the content is dragged to the right the left
// action shows in a box as wide as the drag, at the left edge; to the left, the right action at
// the right edge. The drag is not bounded. On release SwipeRules decides: beyond 150 to the
// right emits rightSwipe(), beyond 150 to the left leftSwipe(); the content then springs back.
// Taps still reach the content: the drag takes over only once the pointer moved sideways. `held`
// is true while a point is pressed on the row, for a view around it that pages sideways (a space
// page's tabs) to stop paging meanwhile: that view would otherwise take the sideways drag first.
Item {
    id: root

    default property alias content: slider.data
    // Shown behind the content; the add-to-space and delete buttons unless told otherwise.
    property Component leftAction: SwipeActionButton { kind: "addToSpace" }
    property Component rightAction: SwipeActionButton { kind: "delete" }
    property bool swipeEnabled: true
    // The current horizontal offset of the content (0 at rest).
    property real offset: 0
    // Read through an untyped function: the compiled form of a direct read of the point's buttons
    // fails with a type error in optimized builds (their QML is compiled to C++).
    readonly property bool held: pressedOn(drag.centroid)
    function pressedOn(point) { return point.pressedButtons !== Qt.NoButton }

    signal leftSwipe()
    signal rightSwipe()

    implicitWidth: slider.childrenRect.width
    implicitHeight: slider.childrenRect.height
    clip: true

    Item {
        id: leftBox
        objectName: "swipeLeftBox"
        visible: root.offset > 0
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: Math.max(0, root.offset)
        clip: true
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            active: leftBox.visible
            sourceComponent: root.leftAction
        }
    }

    Item {
        id: rightBox
        objectName: "swipeRightBox"
        visible: root.offset < 0
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        width: Math.max(0, -root.offset)
        clip: true
        Loader {
            id: rightLoader
            anchors { verticalCenter: parent.verticalCenter; right: parent.right }
            active: rightBox.visible
            sourceComponent: root.rightAction
        }
    }

    Item {
        id: slider
        objectName: "swipeContent"
        x: root.offset
        width: root.width
        height: root.height
    }

    DragHandler {
        id: drag
        objectName: "swipeDrag"
        enabled: root.swipeEnabled
        target: null
        yAxis.enabled: false
        property real startOffset: 0
        onActiveChanged: {
            if (active) {
                startOffset = root.offset;
                return;
            }
            const outcome = SwipeRules.outcome(root.offset);
            root.offset = 0;
            if (outcome === "right")
                root.rightSwipe();
            else if (outcome === "left")
                root.leftSwipe();
        }
        onTranslationChanged: {
            if (active)
                root.offset = startOffset + translation.x;
        }
    }
}

import QtQuick
import Mirel

// TabPageView: the swiping pages under a segmented tab bar, one page per tab, tied to a
// TabController: swiping moves the controller continuously (contentX / width) and settles its
// index where the pages come to rest; while the controller animates to a tapped index the pages
// follow it; an index set without animation slides the pages there (300 ms, ease).
ListView {
    id: view

    required property TabController controller
    // Whether a contentX change comes from following the controller.
    property bool following: false
    readonly property bool driving: following || warp.running

    orientation: ListView.Horizontal
    snapMode: ListView.SnapOneItem
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    onContentXChanged: if (!driving && width > 0) controller.followPage((contentX - originX) / width)
    onMovementEnded: if (width > 0) controller.settlePage((contentX - originX) / width)

    Connections {
        target: view.controller
        function onAnimationValueChanged() {
            if (!view.controller.indexIsChanging || view.moving || warp.running)
                return
            view.following = true
            view.contentX = view.originX + view.controller.animationValue * view.width
            view.following = false
        }
        function onJumpedTo(index) {
            warp.to = view.originX + index * view.width
            warp.restart()
        }
    }

    NumberAnimation {
        id: warp
        target: view
        property: "contentX"
        duration: 300
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.25, 0.1, 0.25, 1, 1, 1]
    }
}

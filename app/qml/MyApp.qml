import QtQuick
import Mirel
import QtQuick.Controls.Basic

// The root application: a page stack that follows the router, the bottom sheet above it, and the
// two pending deep-link checks when it is built. Title "Mirel", light theme only.
Item {
    id: scope
    required property QtObject theme
    required property QtObject appSettings
    required property QtObject router
    required property QtObject pageTable
    required property QtObject appState

    // Brings the stack view in line with the router: the first `keep` pages stay, the rest are new.
    function sync(keep) {
        const pages = router.pages
        if (keep <= 0)
            stack.clear(StackView.Immediate)
        else if (stack.depth > keep)
            stack.pop(stack.get(keep - 1))
        for (let i = stack.depth; i < pages.length; ++i)
            stack.push(pageHost, { page: pages[i] }, i === 0 ? StackView.Immediate : StackView.PushTransition)
    }

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
    }

    Component {
        id: pageHost
        PageHost {
            router: scope.router
            pageTable: scope.pageTable
            theme: scope.theme
        }
    }

    Connections {
        target: scope.router
        function onPagesChanged(keep) { scope.sync(keep) }
    }

    // The modal bottom sheet: no dismissal by a tap outside it, no drag; its page draws its own card.
    Item {
        id: sheetLayer
        objectName: "sheetLayer"
        anchors.fill: parent
        visible: scope.router.sheet.screen !== undefined
        z: 10

        Rectangle {
            anchors.fill: parent
            color: Colors.scrim
            MouseArea { anchors.fill: parent } // taps outside the sheet do nothing
        }

        Loader {
            id: sheetLoader
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            active: sheetLayer.visible
            focus: true
            // The open sheet takes the keyboard focus; once it closes the page in front has it.
            onLoaded: item.forceActiveFocus()
            onActiveChanged: if (!active && stack.currentItem) stack.currentItem.forceActiveFocus()
            sourceComponent: PageHost {
                width: sheetLayer.width
                height: Math.min(sheetLayer.height * 0.6, 420)
                page: scope.router.sheet
                router: scope.router
                pageTable: scope.pageTable
                theme: scope.theme
            }
        }
    }

    Component.onCompleted: {
        router.attachView()
        appState.build()
    }
}

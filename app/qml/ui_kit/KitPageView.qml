import QtQuick
import Mirel

// KitPageView: the kit's horizontal page container. `pages` is a list of Components, one page
// each, the view's width apart; a page snaps into place when a swipe ends. Pages are made when
// they come near (the current page and `keepAround` on each side) and destroyed when they go
// further away, unless the page asks to be kept: a page item whose `keepAlive` is true (a screen
// binds it to its view model's keepAlive) stays as it is until it stops asking.
//
// contentX / width is the scroll position in pages (a tab bar follows it); setCurrentIndex moves
// there, animated or not.
Flickable {
    id: view
    property var pages: []
    property int keepAround: 1
    readonly property int count: pages.length
    readonly property int visibleIndex: width > 0 ? Math.max(0, Math.min(count - 1, Math.round(contentX / width))) : 0
    property int currentIndex: 0

    function setCurrentIndex(index, animated) {
        const target = Math.max(0, Math.min(count - 1, index))
        snap.stop()
        if (animated) {
            snap.to = target * width
            snap.start()
        } else {
            contentX = target * width
        }
        currentIndex = target
    }
    // The page item at `index`, or null when it is not made.
    function pageAt(index) {
        const holder = pagesRepeater.itemAt(index)
        return holder ? holder.page : null
    }

    clip: true
    contentWidth: width * count
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    onMovementEnded: setCurrentIndex(visibleIndex, true)
    onWidthChanged: if (!moving && !snap.running) contentX = currentIndex * width

    NumberAnimation {
        id: snap
        target: view
        property: "contentX"
        duration: 300
        easing.type: Easing.OutCubic
    }

    Row {
        Repeater {
            id: pagesRepeater
            model: view.count
            delegate: Item {
                id: holder
                required property int index
                readonly property Item page: loader.item
                width: view.width
                height: view.height

                Loader {
                    id: loader
                    property bool kept: false
                    anchors.fill: parent
                    active: kept || Math.abs(holder.index - view.visibleIndex) <= view.keepAround
                    sourceComponent: view.pages[holder.index]
                    onLoaded: kept = Qt.binding(() => loader.item !== null && loader.item.keepAlive === true)
                }
            }
        }
    }
}

import QtQuick
import Mirel

// Above everything an engine's root shows: one frame per overlay entry of the engine's
// OverlayHost, newest on top. Each frame draws its entry; what it means is the entry's (C++).
// A frame is made when its entry comes and destroyed when it leaves, and left alone meanwhile:
// other entries coming and going neither rebuild it nor restart its animations.
Item {
    id: layer
    objectName: "overlayLayer"
    required property QtObject host
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    z: 1000000

    property var slots: [] // oldest first
    property int stacked: 0
    // What had the keys before the first modal entry came (a control clicked in an entry takes
    // them); it gets them back once the last modal entry left. An entry can come while the window
    // is not active (a click that brings it back): then it is the item the keys go to once it is.
    property Item focusBefore: null

    Component {
        id: slotComponent
        Loader {
            property QtObject entry
            objectName: entry ? "overlay_" + entry.kind : ""
            anchors.fill: parent
        }
    }

    function modalCount() {
        return layer.slots.filter(slot => slot.entry && slot.entry.modal).length
    }
    function add(entry) {
        if (entry.modal && modalCount() === 0)
            layer.focusBefore = KitOverlays.keyItem(layer)
        const slot = slotComponent.createObject(layer, { entry: entry, z: ++layer.stacked })
        slot.setSource(entry.frame, { entry: entry })
        layer.slots.push(slot)
    }
    function remove(entry) {
        const i = layer.slots.findIndex(slot => slot.entry === entry)
        if (i < 0)
            return
        layer.slots[i].destroy()
        layer.slots.splice(i, 1)
        if (entry.modal && modalCount() === 0) {
            const keys = Window.activeFocusItem
            const inLayer = keys && (keys === Window.contentItem || layer.holds(keys))
            if (layer.focusBefore && (!keys || inLayer))
                layer.focusBefore.forceActiveFocus()
            layer.focusBefore = null
        }
    }
    function holds(item) {
        for (let up = item; up; up = up.parent)
            if (up === layer)
                return true
        return false
    }

    Connections {
        target: layer.host
        function onEntryInserted(entry) { layer.add(entry) }
        function onEntryRemoved(entry) { layer.remove(entry) }
    }
    Component.onCompleted: {
        if (layer.host)
            for (const entry of layer.host.entries)
                layer.add(entry)
    }

    Shortcut {
        sequence: "Escape"
        enabled: layer.host !== null && layer.host.hasModal
        onActivated: layer.host.escape()
    }
}

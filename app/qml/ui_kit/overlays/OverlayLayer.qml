import QtQuick
import Mirel

// Above everything an engine's root shows: one frame per overlay entry of the engine's
// OverlayHost, newest on top. Each frame draws its entry; what it means is the entry's (C++).
Item {
    id: layer
    objectName: "overlayLayer"
    required property QtObject host
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    z: 1000000

    Repeater {
        model: layer.host ? layer.host.entries : []
        delegate: Loader {
            id: slot
            required property QtObject modelData
            required property int index
            objectName: modelData ? "overlay_" + modelData.kind : ""
            anchors.fill: parent
            z: index
            Component.onCompleted: {
                slot.setSource(modelData.frame, { entry: modelData })
            }
        }
    }

    Shortcut {
        sequence: "Escape"
        enabled: layer.host !== null && layer.host.entries.length > 0
        onActivated: layer.host.escape()
    }
}

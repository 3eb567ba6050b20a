import QtQuick
import Mirel
import ".."

// A centred modal card: `surface`, radius 16, 16 from the window's sides and 24 from its top and
// bottom, the content at most `maxWidth` (400) wide, over a #8A000000 barrier that a tap closes.
Item {
    id: frame
    objectName: "modalFrame"
    required property QtObject entry
    readonly property var props: entry ? entry.properties : ({})
    property real progress: 0

    NumberAnimation on progress { from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }

    OverlayBarrier {
        entry: frame.entry
        color: Colors.barrier
        opacity: frame.progress
    }

    Rectangle {
        id: card
        objectName: "modalCard"
        readonly property real maxContentWidth: Math.min(frame.props.maxWidth || 400, frame.width - 32)
        readonly property real given: body.item && body.item.implicitWidth > 0 ? body.item.implicitWidth : maxContentWidth
        width: Math.min(maxContentWidth, Math.max(Math.min(280, maxContentWidth), given))
        height: Math.min(body.item ? body.item.implicitHeight : 0, frame.height - 48)
        x: (frame.width - width) / 2
        y: (frame.height - height) / 2
        radius: 16
        color: Colors.surface
        opacity: frame.progress
        clip: true

        // Takes clicks on the card so that they do not reach the barrier.
        MouseArea { anchors.fill: parent }

        OverlayContentLoader {
            id: body
            width: card.width
            height: item ? item.implicitHeight : 0
            entry: frame.entry
            content: frame.props.content
        }
    }
}

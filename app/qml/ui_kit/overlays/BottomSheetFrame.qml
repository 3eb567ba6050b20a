import QtQuick
import Mirel
import ".."

// A modal bottom sheet: the content at the bottom of the window (full height allowed, at most
// `maxWidth` wide, centred), `surface` background, rounded top corners (`topRadius`), over a
// #8A000000 barrier. Slides in from the bottom; a drag on the sheet moves it down and, let go,
// asks the entry whether that closes it (entry.sheetDragEnded), else it springs back.
Item {
    id: frame
    objectName: "bottomSheetFrame"
    required property QtObject entry
    readonly property var props: entry ? entry.properties : ({})
    property real progress: 0
    // Where floating messages stand on: the sheet's top edge.
    readonly property real floatAbove: sheet.y
    property real dragOffset: 0

    NumberAnimation on progress { from: 0; to: 1; duration: 250; easing.type: Easing.OutCubic }
    NumberAnimation { id: springBack; target: frame; property: "dragOffset"; to: 0; duration: 200; easing.type: Easing.OutCubic }

    OverlayBarrier {
        entry: frame.entry
        color: Colors.barrier
        opacity: frame.progress
    }

    Item {
        id: sheet
        objectName: "bottomSheet"
        width: Math.min(frame.width, frame.props.maxWidth || 640)
        height: Math.min(body.item ? body.item.implicitHeight : 0, frame.height)
        x: (frame.width - width) / 2
        y: frame.height - height * frame.progress + frame.dragOffset
        clip: true

        // Square bottom corners: the rounded rectangle reaches past the sheet's bottom edge.
        Rectangle {
            objectName: "bottomSheetSurface"
            width: parent.width
            height: parent.height + radius
            radius: frame.props.topRadius !== undefined ? frame.props.topRadius : 28
            color: Colors.surface
        }

        // Drags start anywhere on the sheet that the content does not take itself.
        MouseArea {
            id: dragArea
            objectName: "bottomSheetDragArea"
            anchors.fill: parent
            property real startY: 0
            property real lastY: 0
            property real lastTime: 0
            property real velocity: 0
            function sceneY(mouse) { return dragArea.mapToItem(frame, mouse.x, mouse.y).y }
            onPressed: (mouse) => {
                springBack.stop()
                startY = sceneY(mouse) - frame.dragOffset
                lastY = sceneY(mouse)
                lastTime = Date.now()
                velocity = 0
            }
            onPositionChanged: (mouse) => {
                const y = sceneY(mouse)
                const now = Date.now()
                if (now > lastTime)
                    velocity = (y - lastY) * 1000 / (now - lastTime)
                lastY = y
                lastTime = now
                frame.dragOffset = Math.max(0, y - startY)
            }
            onReleased: {
                if (!frame.entry || !frame.entry.sheetDragEnded(frame.dragOffset, sheet.height, velocity))
                    springBack.start()
            }
        }

        OverlayContentLoader {
            id: body
            width: sheet.width
            height: item ? item.implicitHeight : 0
            entry: frame.entry
            content: frame.props.content
        }
    }
}

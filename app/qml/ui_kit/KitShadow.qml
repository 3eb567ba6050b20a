import QtQuick

// Box shadows behind a rounded card: a sibling placed under the card (lower z), following its
// geometry. `shadows` is a list of {color, dx, dy, blur, spread} (the theme's cardShadow has that
// form); blur is the box-shadow blur radius in pt.
Item {
    id: shadowBox
    required property Item target
    property var shadows: []
    property real radius: 0
    x: target ? target.x : 0
    y: target ? target.y : 0
    width: target ? target.width : 0
    height: target ? target.height : 0
    visible: target ? target.visible && target.opacity > 0 : false

    Repeater {
        model: shadowBox.shadows
        // One glow: a rounded rectangle blurred by glowRadius; its corner radius is clamped to
        // half the smaller side plus the glow radius. Its opacity ramps up over `ramp` pt from
        // each outer edge and is flat inside, so a nine-slice image of the ramp draws it at any
        // size (image://kitglow, kit_glow.h), in every scene-graph backend.
        delegate: Item {
            id: glow
            required property var modelData
            readonly property real glowRadius: modelData.blur / 2
            readonly property real cornerRadius: Math.max(0, Math.min(shadowBox.radius + glowRadius,
                                                                      Math.min(width, height) / 2 + glowRadius))
            readonly property real ramp: glowRadius + cornerRadius * 2
            readonly property color shadowColor: modelData.color
            x: modelData.dx - (modelData.spread || 0)
            y: modelData.dy - (modelData.spread || 0)
            width: shadowBox.width + 2 * (modelData.spread || 0)
            height: shadowBox.height + 2 * (modelData.spread || 0)

            BorderImage {
                readonly property int edge: Math.ceil(Math.min(glow.ramp, 256))
                x: (glow.width - width) / 2.0
                y: (glow.height - height) / 2.0
                width: glow.width + glow.glowRadius * 2 + glow.cornerRadius * 2
                height: glow.height + glow.glowRadius * 2 + glow.cornerRadius * 2
                border.left: edge
                border.right: edge
                border.top: edge
                border.bottom: edge
                smooth: true
                cache: true
                source: "image://kitglow/" + glow.ramp + "/" + encodeURIComponent(glow.shadowColor.toString())
            }
        }
    }
}

import QtQuick
// Imported for its resources only: the compiled shader of its RectangularGlow, which each layer
// below draws the way RectangularGlow does (same geometry, same uniforms). RectangularGlow itself
// would import the module's private part, whose plugin loads Qt's shader compiler (several MB of
// libraries and their start-up work) for effects the kit never uses.
import Qt5Compat.GraphicalEffects as GraphicalEffectsShaders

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
        // One glow: a rounded rectangle blurred by glowRadius, as RectangularGlow draws it with
        // spread 0 and its corner radius clamped to half the smaller side plus the glow radius.
        delegate: Item {
            id: glow
            required property var modelData
            readonly property real glowRadius: modelData.blur / 2
            readonly property real cornerRadius: Math.max(0, Math.min(shadowBox.radius + glowRadius,
                                                                      Math.min(width, height) / 2 + glowRadius))
            x: modelData.dx - (modelData.spread || 0)
            y: modelData.dy - (modelData.spread || 0)
            width: shadowBox.width + 2 * (modelData.spread || 0)
            height: shadowBox.height + 2 * (modelData.spread || 0)

            ShaderEffect {
                x: (glow.width - width) / 2.0
                y: (glow.height - height) / 2.0
                width: glow.width + glow.glowRadius * 2 + cornerRadius * 2
                height: glow.height + glow.glowRadius * 2 + cornerRadius * 2
                // The shader's uniforms, named and computed as RectangularGlow's (spread 0).
                property color color: glow.modelData.color
                property real inverseSpread: 1.0
                property real relativeSizeX: (glow.glowRadius + cornerRadius * 2.0) / width
                property real relativeSizeY: relativeSizeX * (width / height)
                property real spread: 0.0
                property real cornerRadius: glow.cornerRadius
                fragmentShader: "qrc:/qt-project.org/imports/Qt5Compat/GraphicalEffects/shaders_ng/rectangularglow.frag.qsb"
            }
        }
    }
}

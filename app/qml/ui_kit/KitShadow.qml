import QtQuick
import Qt5Compat.GraphicalEffects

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
        delegate: RectangularGlow {
            required property var modelData
            x: modelData.dx - (modelData.spread || 0)
            y: modelData.dy - (modelData.spread || 0)
            width: shadowBox.width + 2 * (modelData.spread || 0)
            height: shadowBox.height + 2 * (modelData.spread || 0)
            glowRadius: modelData.blur / 2
            spread: 0
            color: modelData.color
            cornerRadius: shadowBox.radius + glowRadius
        }
    }
}

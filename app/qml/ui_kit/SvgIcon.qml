import QtQuick

// One of the kit's icons, drawn by the engine's "mirelicon" provider.
// name: "ic_check", "assets/images/icon_search.webp" or a glyph code point written "0xE093".
// size: the square the icon fits in (width and height may also be set apart; the icon keeps its
// aspect ratio inside them).
// color: a tint for every opaque pixel; fully transparent (the default) keeps the icon's colours.
// As svgIcon(name, height, width, colorFilter): `colorFilter` is the same tint under that name
// and wins over `color` when set.
Item {
    id: root

    property string name
    property real size: 24
    property color color: "transparent"
    property color colorFilter: "transparent"
    readonly property color tint: colorFilter.a > 0 ? colorFilter : color
    readonly property alias status: image.status

    function hex2(v) {
        const s = Math.round(v * 255).toString(16).toUpperCase();
        return s.length < 2 ? "0" + s : s;
    }
    readonly property string tintQuery: tint.a > 0
        ? "?color=%23" + hex2(tint.a) + hex2(tint.r) + hex2(tint.g) + hex2(tint.b) : ""

    implicitWidth: size
    implicitHeight: size

    Image {
        id: image
        anchors.fill: parent
        sourceSize: Qt.size(Math.ceil(root.width), Math.ceil(root.height))
        fillMode: Image.PreserveAspectFit
        source: root.name.length > 0
            ? "image://mirelicon/" + encodeURIComponent(root.name) + root.tintQuery : ""
    }
}

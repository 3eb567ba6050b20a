import QtQuick
import Mirel

// Overlapping initials avatars, right-aligned: each a 24 pt white ring around a 20 pt circle in
// one of two colours (picked anew whenever the stack is made) with the name's initial. As many
// as fit the width are drawn, the first on top; when the names outnumber the slots the last slot
// is a 24 pt grey "+N" circle (no ring) for the names not shown.
Item {
    id: stack
    property var names: []
    readonly property var layout: KitCards.profileStack(names.length, width)

    implicitWidth: 100
    implicitHeight: 24

    Repeater {
        model: stack.layout.x.length
        delegate: Item {
            id: avatar
            required property int index
            readonly property bool overflow: index >= stack.layout.shown
            objectName: overflow ? "profileStackMore" : "profileStackAvatar_" + index
            x: stack.layout.x[index]
            y: (stack.height - 24) / 2
            z: stack.layout.x.length - index
            width: 24
            height: 24

            Rectangle {
                visible: !avatar.overflow
                anchors.fill: parent
                radius: 12
                color: Colors.surface
            }
            // A name's circle sits inside the white ring; the "+N" circle is the full 24 pt.
            Rectangle {
                objectName: "profileStackCircle"
                anchors.centerIn: parent
                width: avatar.overflow ? 24 : 20
                height: width
                radius: width / 2
                color: avatar.overflow ? "#FFDCDADA" : (Math.random() < 0.5 ? Colors.avatarFill : "#FFF7CD97")

                Text {
                    anchors.centerIn: parent
                    text: avatar.overflow ? "+" + stack.layout.hidden : KitCards.initial(stack.names[avatar.index] || "")
                    textFormat: Text.PlainText
                    color: Colors.textOnColor
                    font: TextStyles.font("Inter", 12, 400)
                }
            }
        }
    }
}

import QtQuick

// A meeting card with a selection tick in front of it. In selection mode a 32 wide slot (the
// tick and 8 after it) slides in from the left over 200 ms, pushing the card right; out of it the
// slot closes to nothing. The card (the row's child) fills the rest of the width.
Item {
    id: root

    property bool selectionMode: false
    property bool selected: false
    default property alias content: body.data
    signal toggled()

    implicitHeight: body.children.length > 0 ? body.children[0].implicitHeight : 0

    Item {
        id: slot
        objectName: "selectionSlot"
        width: root.selectionMode ? 32 : 0
        height: root.height
        clip: true
        Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

        MeetingSelectionCheckbox {
            objectName: "selectionCheckbox"
            visible: slot.width > 0
            anchors.verticalCenter: parent.verticalCenter
            size: 24
            selected: root.selected
            onTapped: root.toggled()
        }
    }

    Item {
        id: body
        x: slot.width
        width: root.width - slot.width
        height: root.height
        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i)
                children[i].width = Qt.binding(() => body.width);
        }
    }
}

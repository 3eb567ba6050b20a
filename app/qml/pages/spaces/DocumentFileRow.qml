import QtQuick
import Mirel
import "../../ui_kit"
import "../meetings"

// One document of a files list: a white card (radius 12, padding 16) with the file name; a swipe
// to the left beyond 150 reveals the red delete button and reports deleteRequested().
SwipeContainer {
    id: row
    property string name
    signal deleteRequested()

    implicitHeight: card.implicitHeight
    leftAction: null
    rightAction: SwipeActionButton { kind: "delete" }
    onLeftSwipe: row.deleteRequested()

    Rectangle {
        id: card
        objectName: "documentCard"
        width: row.width
        implicitHeight: nameText.implicitHeight + 32
        height: implicitHeight
        radius: 12
        color: Colors.surface
        InterText {
            id: nameText
            objectName: "documentName"
            x: 16
            y: 16
            width: parent.width - 32
            text: row.name
            fontSize: 16
            fontWeight: 500
            color: Colors.textPrimary
            elide: Text.ElideRight
        }
    }
}

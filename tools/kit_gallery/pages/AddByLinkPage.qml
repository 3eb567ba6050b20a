import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"
import "qrc:/Mirel/qml/pages/meetings"

// "Paste a meeting link" as its bottom sheet shows it (top corners 16 on the sheet surface),
// over the gallery's demo model: its create request succeeds after 600 ms.
Item {
    id: page
    property QtObject demo
    implicitHeight: sheet.y + sheet.height + 24

    Rectangle {
        id: sheet
        y: 24
        width: page.width
        height: content.implicitHeight
        radius: 16
        color: UIKitScope.theme ? UIKitScope.theme.colors.surface : "#FFFFFF"
        AddToMirelContent {
            id: content
            width: parent.width
            height: implicitHeight
            model: page.demo ? page.demo.addModel : null
        }
    }
}

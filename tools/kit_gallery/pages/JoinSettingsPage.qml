import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"
import "qrc:/Mirel/qml/pages/meetings"

// The join settings of an upcoming meeting as its sheet shows it (top corners 28 on the sheet
// surface), over the gallery's demo model.
Item {
    id: page
    property QtObject demo
    implicitHeight: sheet.y + sheet.height + 24

    Rectangle {
        id: sheet
        y: 24
        width: page.width
        height: content.implicitHeight
        radius: 28
        color: UIKitScope.theme ? UIKitScope.theme.colors.surface : "#FFFFFF"
        JoinUpcomingContent {
            id: content
            width: parent.width
            height: implicitHeight
            model: page.demo ? page.demo.joinModel : null
        }
    }
}

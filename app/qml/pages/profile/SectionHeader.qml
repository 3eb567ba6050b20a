import QtQuick
import Mirel
import "../../ui_kit"

// A section title of the profile screens: upper-cased, 14 pt medium, grey, 4 pt in from either
// side.
Item {
    id: root
    property string title

    implicitWidth: label.implicitWidth + 8
    implicitHeight: label.implicitHeight

    InterMediumText {
        id: label
        objectName: "sectionHeaderText"
        x: 4
        width: Math.max(0, root.width - 8)
        text: root.title.toUpperCase()
        fontSize: 14
        color: Colors.muted
    }
}

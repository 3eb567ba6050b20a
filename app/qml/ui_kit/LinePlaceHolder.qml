import QtQuick
import Mirel

// linePlaceHolder: a plain 1 pt line in `border` across the whole width.
Rectangle {
    width: parent ? parent.width : implicitWidth
    implicitHeight: 1
    height: 1
    color: Colors.border
}

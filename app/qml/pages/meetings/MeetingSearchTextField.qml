import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The inside of the meeting search rows: the search icon, a borderless field with its hint and,
// while the field holds text, a round clear button. Every change of the text (typing, pasting,
// the clear button, clear()) is reported with the whole text through searchTextChanged; the
// clear button reports cleared() first.
Item {
    id: root

    property string hint
    readonly property string text: field.text
    readonly property alias field: field

    signal searchTextChanged(string text)
    signal cleared()

    function clear() { field.clear() }

    implicitHeight: 48

    SvgIcon {
        id: icon
        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        name: "assets/images/icon_search.webp"
        size: 20
    }

    TextField {
        id: field
        objectName: "searchField"
        anchors {
            left: icon.right; leftMargin: 12
            right: clearButton.visible ? clearButton.left : parent.right
            rightMargin: clearButton.visible ? 8 : 0
            verticalCenter: parent.verticalCenter
        }
        leftPadding: 0
        rightPadding: 0
        background: null
        placeholderText: root.hint
        placeholderTextColor: Colors.textHint
        color: Colors.textPrimary
        selectByMouse: true
        font: TextStyles.font("Inter", 16, 400)
        cursorDelegate: Rectangle {
            width: 2
            color: Colors.textPrimary
            visible: field.cursorVisible
        }
        onTextChanged: root.searchTextChanged(text)
    }

    Rectangle {
        id: clearButton
        objectName: "searchClear"
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        visible: field.text.length > 0
        width: 24
        height: 24
        radius: 12
        color: "transparent"
        SvgIcon {
            anchors.centerIn: parent
            name: "0xE16A"
            size: 16
            color: Colors.textHint
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                root.cleared()
                field.clear()
            }
        }
    }
}

import QtQuick
import Mirel
import "../../ui_kit"

// The recent searches, newest first, under "Recent Searches"; tapping one searches it again.
Item {
    id: root
    property var entries: []
    signal picked(string entry)

    InterText {
        id: heading
        x: 16
        text: "Recent Searches"
        fontSize: 14
        fontWeight: 500
        color: Colors.textSecondary
    }

    ListView {
        anchors { top: heading.bottom; topMargin: 8; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        spacing: 1
        model: root.entries
        delegate: Item {
            id: entry
            required property string modelData
            required property int index
            objectName: "recentSearch" + index
            width: ListView.view.width
            height: 48
            SvgIcon {
                id: icon
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                name: "assets/images/icon_search.webp"
                size: 20
            }
            InterText {
                anchors { left: icon.right; leftMargin: 16; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                text: entry.modelData
                fontSize: 14
                color: Colors.textPrimary
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.picked(entry.modelData)
            }
        }
    }
}

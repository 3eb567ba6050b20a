import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The chat history (ChatSearchModel): the search field ("Search chats..") with the new-chat
// control and, while the field holds text, "Cancel"; the conversations grouped by day, each with
// its close control (delete, after confirmation); the empty view; the loader of a deletion.
Rectangle {
    id: root
    objectName: "chatHistoryPanel"
    property QtObject history
    signal newChat()
    // "Cancel" emptied the search and took the keys from its field.
    signal searchCancelled()
    color: Colors.surface

    Row {
        id: top
        x: 16
        y: 12
        width: root.width - 32
        height: 44
        spacing: 8
        Rectangle {
            width: top.width - compose.width - (cancel.visible ? cancel.width + 8 : 0) - 8
            height: 44
            radius: 25
            color: Colors.chatChip
            SvgIcon { id: searchIcon; x: 14; anchors.verticalCenter: parent.verticalCenter; name: "assets/images/icon_search.svg"; size: 18 }
            TextField {
                id: searchField
                objectName: "chatSearchField"
                anchors { left: searchIcon.right; leftMargin: 6; right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                placeholderText: "Search chats.."
                // The model's text: empty again when the drawer opens again or "Cancel" clears it.
                text: root.history ? root.history.searchText : ""
                font: TextStyles.font("Inter", 14, 400)
                color: Colors.textPrimary
                placeholderTextColor: Colors.textHint
                background: null
                onTextEdited: if (root.history) root.history.setSearchText(text)
                onAccepted: if (root.history) root.history.submit()
            }
        }
        SvgIcon {
            id: compose
            objectName: "chatNewChat"
            anchors.verticalCenter: parent.verticalCenter
            name: "assets/images/ic_edit.svg"
            size: 24
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.newChat() }
        }
        InterText {
            id: cancel
            objectName: "chatSearchCancel"
            visible: root.history && root.history.showCancel
            anchors.verticalCenter: parent.verticalCenter
            text: "Cancel"
            fontSize: 14
            color: Colors.textPrimary
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: { searchField.focus = false; root.history.cancel(); root.searchCancelled() }
            }
        }
    }

    Item {
        anchors { top: top.bottom; topMargin: 12; left: parent.left; right: parent.right; bottom: parent.bottom }
        BusyIndicator {
            objectName: "chatHistoryProgress"
            anchors.centerIn: parent
            palette.dark: Colors.textPrimary
            running: visible
            visible: root.history && (root.history.isLoading || root.history.isSearching)
        }
        Column {
            objectName: "chatHistoryEmpty"
            anchors.centerIn: parent
            spacing: 12
            visible: root.history && root.history.showEmpty
            SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "assets/images/file-question-02.svg"; size: 40 }
            InterText { text: "Search your Chats by keywords."; fontSize: 14; color: Colors.chatTextMuted }
        }
        ListView {
            id: rows
            objectName: "chatHistoryList"
            anchors.fill: parent
            clip: true
            model: root.history ? root.history.rowModel : null
            delegate: Loader {
                required property var modelData
                width: rows.width
                sourceComponent: modelData.kind === "header" ? headerRow : chatRow
                property var row: modelData
            }
        }
    }

    // The blocking loader while a deletion runs, over the whole panel.
    LoadingLayer {
        objectName: "chatHistoryBusy"
        anchors.fill: parent
        visible: !!root.history && root.history.busy
    }

    Component {
        id: headerRow
        Rectangle {
            objectName: "chatHistoryHeader"
            height: 32
            color: Colors.chatSurface
            InterText { x: 16; anchors.verticalCenter: parent.verticalCenter; text: row.text; fontSize: 13; color: Colors.chatTextMuted }
        }
    }
    Component {
        id: chatRow
        Item {
            objectName: "chatHistoryRow"
            height: titleText.implicitHeight + (row.isSpace ? 22 : 0) + 24
            InterText {
                id: titleText
                objectName: "chatHistoryTitle"
                x: 16
                y: 12
                width: parent.width - 32 - 28
                text: row.title
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                fontSize: 15
                color: Colors.textPrimary
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.history.choose(row.threadId) }
            }
            Row {
                visible: row.isSpace
                x: 16
                anchors.top: titleText.bottom
                anchors.topMargin: 6
                spacing: 6
                SvgIcon { name: "icon_chats_history_spaces"; size: 16 }
                InterText { text: row.sourceTitle; textFormat: Text.PlainText; fontSize: 13; color: "#98A2B3" }
            }
            SvgIcon {
                objectName: "chatHistoryDelete"
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                name: "ic_close"
                size: 20
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.history.remove(row.threadId) }
            }
            // Half a point, but never less than one device pixel: a thinner line at a fractional
            // place is dropped by the OpenGL renderer, so rows lost their rule wherever they fell.
            Rectangle {
                objectName: "chatHistoryRule"
                anchors.bottom: parent.bottom
                width: parent.width
                height: KitStyle.hairline(0.5, Screen.devicePixelRatio)
                color: Colors.chatBorder
            }
        }
    }
}

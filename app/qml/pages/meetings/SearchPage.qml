import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The meeting search: a search bar in the app bar, then the results with their category filters,
// the recent searches, or the placeholder. The view model (SearchScreenModel) searches, keeps the
// recent searches and the filter, and opens a result.
Rectangle {
    id: root
    objectName: "searchPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property bool loading: viewModel ? viewModel.loading : false
    readonly property string body: viewModel ? viewModel.body : "empty"
    color: Colors.background

    Item {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 64

        IosBack {
            id: back
            objectName: "searchBack"
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
            action: function () { if (root.viewModel) root.viewModel.goBack() }
        }

        Row {
            anchors { left: back.right; leftMargin: 16; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            spacing: 12

            Rectangle {
                id: bar
                objectName: "searchBar"
                width: parent.width - (cancel.visible ? cancel.width + parent.spacing : 0)
                height: 48
                radius: 25
                color: Colors.surface
                border { width: 1; color: Colors.border }

                SvgIcon {
                    id: searchIcon
                    anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                    name: "assets/images/icon_search.webp"
                    size: 20
                }
                TextField {
                    id: field
                    objectName: "searchField"
                    anchors { left: searchIcon.right; leftMargin: 8; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                    background: null
                    placeholderText: "Search mirel"
                    placeholderTextColor: Colors.textSecondary
                    color: Colors.textPrimary
                    font: TextStyles.font("Inter", 14, 400)
                    focus: true
                    onTextEdited: if (root.viewModel) root.viewModel.textEdited(text)
                    onAccepted: if (root.viewModel) root.viewModel.submit(text)
                }
            }

            Text {
                id: cancel
                objectName: "searchCancel"
                visible: field.text.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: "Cancel"
                font: TextStyles.font("Inter", 14, 400)
                color: Colors.textPrimary
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        field.text = ""
                        field.focus = false
                        root.forceActiveFocus()
                        if (root.viewModel) root.viewModel.cancel()
                    }
                }
            }
        }
    }

    Rectangle {
        id: divider
        anchors { top: appBar.bottom; topMargin: 17; left: parent.left; right: parent.right }
        height: 1
        color: Colors.border
    }

    Item {
        id: content
        anchors { top: divider.bottom; topMargin: 16; left: parent.left; leftMargin: 16; right: parent.right; rightMargin: 16; bottom: parent.bottom }

        InlineLoader {
            objectName: "searchLoading"
            visible: root.loading
            anchors.centerIn: parent
            color: Colors.textPrimary
            size: 14
        }

        SearchList {
            objectName: "searchList"
            visible: !root.loading && root.body === "results"
            anchors.fill: parent
            viewModel: root.viewModel
        }

        RecentSearchList {
            objectName: "recentSearchList"
            visible: !root.loading && root.body === "recent"
            anchors.fill: parent
            entries: root.viewModel ? root.viewModel.recentSearches : []
            onPicked: function (entry) {
                field.text = entry
                root.viewModel.pickRecent(entry)
            }
        }

        Column {
            objectName: "searchEmpty"
            visible: !root.loading && root.body === "empty"
            anchors { top: parent.top; topMargin: 40; horizontalCenter: parent.horizontalCenter }
            spacing: 12
            SvgIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "file-question-02"
                size: 48
            }
            InterText {
                objectName: "searchEmptyText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Search your meetings by names or keywords."
                fontSize: 14
                color: Colors.textSecondary
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}

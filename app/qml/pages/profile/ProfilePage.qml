import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The profile and settings hub. The view model (ProfileScreenModel) decides the rows, the user
// shown, the version label and what every tap does.
Rectangle {
    id: root
    objectName: "profilePage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    ProfileTopBar {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: "Profile"
        actionIcon: "ic_edit"
        onBack: root.viewModel.back()
        onAction: root.viewModel.editProfile()
    }

    KitSpinner {
        objectName: "profileLoading"
        anchors.centerIn: parent
        width: 32; height: 32
        color: Colors.textPrimary
        visible: root.viewModel && root.viewModel.loading
    }

    // Pulling the list down past its top, or turning the wheel up at its top, reloads the profile;
    // the spinner turns until the stored user has been fetched again.
    PageScrollLayout {
        id: scroller
        objectName: "profileList"
        visible: root.viewModel && !root.viewModel.loading
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        horizontalPadding: 16
        bottomGap: 24
        spinnerTop: 8
        spinnerColor: Colors.textPrimary
        property var refreshDone: null
        property bool refreshEnded: false
        refreshAction: function() {
            if (!root.viewModel)
                return undefined
            refreshDone = null
            refreshEnded = false
            root.viewModel.load()
            return { then: function(done) {
                if (scroller.refreshEnded)
                    done()
                else
                    scroller.refreshDone = done
            } }
        }
        Connections {
            target: root.viewModel
            function onRefreshFinished() {
                const done = scroller.refreshDone
                scroller.refreshDone = null
                scroller.refreshEnded = true
                if (done)
                    done()
            }
        }

        Item { width: 1; height: 24 }
        Column {
            id: content
            width: parent.width
            spacing: 16

            ProfileHeader {
                anchors.horizontalCenter: parent.horizontalCenter
                name: root.viewModel ? root.viewModel.userName : ""
                email: root.viewModel ? root.viewModel.userEmail : ""
                picture: root.viewModel ? root.viewModel.userPicture : ""
                initial: root.viewModel ? root.viewModel.userInitial : ""
            }

            Repeater {
                model: root.viewModel ? root.viewModel.sections : []
                delegate: Column {
                    id: sectionColumn
                    required property var modelData
                    readonly property bool isTools: modelData.rows.length === 1 && modelData.rows[0].kind === "tools"
                    width: content.width
                    spacing: 8

                    ConnectToolsSection {
                        visible: sectionColumn.isTools
                        width: parent.width
                        model: root.viewModel ? root.viewModel.integrations : null
                    }
                    SectionHeader {
                        visible: !sectionColumn.isTools && sectionColumn.modelData.title.length > 0
                        width: parent.width
                        title: sectionColumn.modelData.title
                    }
                    Rectangle {
                        objectName: "profileSectionCard"
                        visible: !sectionColumn.isTools
                        width: parent.width
                        height: rowsColumn.implicitHeight
                        radius: 16
                        color: Colors.surface
                        border.width: 1
                        border.color: Colors.border
                        clip: true
                        Column {
                            id: rowsColumn
                            width: parent.width
                            Repeater {
                                model: sectionColumn.isTools ? [] : sectionColumn.modelData.rows
                                delegate: Column {
                                    id: rowSlot
                                    required property var modelData
                                    required property int index
                                    width: rowsColumn.width
                                    Rectangle {
                                        visible: rowSlot.index > 0
                                        x: 16; width: parent.width - 32
                                        height: visible ? 1 : 0
                                        color: Colors.border
                                    }
                                    ChevronTile {
                                        objectName: "profileRow_" + rowSlot.modelData.key
                                        width: parent.width
                                        title: rowSlot.modelData.title
                                        trailingIcon: rowSlot.modelData.kind === "calendar" ? "ic_calendar" : ""
                                        chevron: rowSlot.modelData.kind !== "plain"
                                        count: rowSlot.modelData.kind === "languages" && root.viewModel ? root.viewModel.languageCount : -1
                                        countLoading: rowSlot.modelData.kind === "languages" && root.viewModel ? root.viewModel.languagesLoading : false
                                        onTapped: root.viewModel.openRow(rowSlot.modelData.key)
                                    }
                                }
                            }
                        }
                    }
                }
            }

            InterText {
                objectName: "profileVersion"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.viewModel ? root.viewModel.versionLabel : ""
                fontSize: 12
                color: Colors.muted
            }
        }
    }
}

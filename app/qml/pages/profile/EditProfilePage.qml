import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"
import "../auth"

// Edit profile: the avatar (the picked file, else the picture, else the initial), "Change
// Profile", the name, the read-only e-mail and "Save". EditProfileScreenModel decides.
Rectangle {
    id: root
    objectName: "editProfilePage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    // Snack bars (a failed picture upload) stand above "Save" rather than over it.
    readonly property Item snackBarAbove: saveArea
    color: Colors.background

    ProfileTopBar {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: "Edit profile"
        onBack: root.viewModel.back()
    }

    Column {
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; margins: 24 }
        spacing: 12

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 140; height: 140
            Rectangle {
                anchors.fill: parent
                radius: 70
                color: Colors.avatarPlaceholder
                InterMediumText {
                    objectName: "editInitial"
                    anchors.centerIn: parent
                    visible: root.viewModel && root.viewModel.localPicture.length === 0 && root.viewModel.pictureUrl.length === 0
                    text: root.viewModel ? root.viewModel.initial : "?"
                    fontSize: 48
                }
            }
            CircularCachedImage {
                anchors.centerIn: parent
                visible: root.viewModel && (root.viewModel.localPicture.length > 0 || root.viewModel.pictureUrl.length > 0)
                objectName: "editAvatar"
                imageUrl: root.viewModel ? root.viewModel.pictureUrl : ""
                localFile: root.viewModel ? root.viewModel.localPicture : ""
                cover: true
                size: 140
            }
            Rectangle {
                objectName: "uploadingCover"
                anchors.fill: parent
                radius: 70
                color: Colors.barrier
                visible: root.viewModel && root.viewModel.uploading
                KitSpinner { anchors.centerIn: parent; width: 28; height: 28 }
            }
        }
        InterMediumText {
            objectName: "changeProfile"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Change Profile"
            fontSize: 15
            color: Colors.accent
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: sourceSheet.visible = true }
        }
        InterText { text: "Name"; fontSize: 14; color: Colors.textSecondary }
        AccountTextField {
            objectName: "nameField"
            width: parent.width
            fill: Colors.surface
            cornerRadius: 8
            text: root.viewModel ? root.viewModel.name : ""
            onTextEdited: root.viewModel.name = text
        }
        InterText { text: "Email"; fontSize: 14; color: Colors.textSecondary }
        AccountTextField {
            objectName: "emailField"
            width: parent.width
            fill: Colors.surface
            cornerRadius: 8
            readOnly: true
            text: root.viewModel ? root.viewModel.email : ""
        }
    }

    Item {
        id: saveArea
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 24 }
        height: 48
        RoundRectButton {
            objectName: "saveProfile"
            label: "Save"
            backgroundColor: Colors.textPrimary
            borderColor: Colors.textPrimary
            textColor: Colors.textOnColor
            onClicked: root.viewModel.save()
        }
    }

    // A row of the source sheet: its icon and its title.
    component SourceRow: Item {
        id: sourceRow
        property string icon
        property string title
        signal tapped()
        width: parent ? parent.width : 0
        height: 48
        InkWell { radius: 8; pressed: rowTap.pressed }
        SvgIcon { id: rowIcon; x: 16; anchors.verticalCenter: parent.verticalCenter; name: sourceRow.icon; size: 24 }
        InterText {
            anchors { left: rowIcon.right; leftMargin: 16; verticalCenter: parent.verticalCenter }
            text: sourceRow.title
            fontSize: 16
            color: Colors.textPrimary
        }
        MouseArea { id: rowTap; anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: sourceRow.tapped() }
    }

    // The source sheet: "Gallery", and "Camera" where a camera can be used.
    Rectangle {
        id: sourceSheet
        objectName: "pictureSourceSheet"
        visible: false
        anchors.fill: parent
        color: Colors.scrim
        MouseArea { anchors.fill: parent; onClicked: sourceSheet.visible = false }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: sheetColumn.implicitHeight + 32
            radius: 20
            color: Colors.surface
            // Only the top corners are rounded: the bottom ones sit on the window's edge.
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: parent.radius
                color: parent.color
            }
            Column {
                id: sheetColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                SourceRow {
                    objectName: "sourceGallery"
                    icon: "ic_gallery"
                    title: "Gallery"
                    onTapped: { sourceSheet.visible = false; root.viewModel.pickFromGallery() }
                }
                SourceRow {
                    objectName: "sourceCamera"
                    visible: root.viewModel && root.viewModel.cameraAvailable
                    icon: "ic_camera"
                    title: "Camera"
                }
            }
        }
    }
}

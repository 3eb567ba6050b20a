import QtQuick
import Mirel
import "../../ui_kit"

// The header of the profile screen: a 96-point circle (light grey, a slight shadow) with the
// picture, or the upper-cased initial while there is none, then the name (medium) and the e-mail.
Column {
    id: root
    property string name
    property string email
    property string picture
    property string initial

    spacing: 8

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 96; height: 96
        KitShadow {
            target: avatar
            radius: 48
            shadows: [{ color: Colors.shadowFar, dx: 0, dy: 2, blur: 8, spread: 0 }]
        }
        Rectangle {
            id: avatar
            objectName: "profileAvatar"
            anchors.fill: parent
            radius: 48
            color: Colors.avatarPlaceholder
            InterMediumText {
                objectName: "profileInitial"
                anchors.centerIn: parent
                visible: root.picture.length === 0
                text: root.initial
                fontSize: 36
                color: Colors.textPrimary
            }
            CircularCachedImage {
                anchors.centerIn: parent
                visible: root.picture.length > 0
                imageUrl: root.picture
                size: 96
                // Any picture fills the circle, cut to it: a small one is scaled up, not drawn as a
                // square inside.
                cover: true
            }
        }
    }
    InterMediumText {
        objectName: "profileName"
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.name
        fontSize: 18
        color: Colors.textPrimary
    }
    InterText {
        objectName: "profileEmail"
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.email
        fontSize: 14
        color: Colors.textSecondary
    }
}

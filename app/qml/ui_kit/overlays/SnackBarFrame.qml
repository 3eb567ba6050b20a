import QtQuick
import Mirel
import ".."

// The notification snack bar (CustomSnackBar): 20 pt from the sides, 45 pt from the top, padding
// 16, radius 12, the brand gradient and one shadow (#42000000, 0/3, blur 6). The title (16 pt
// Inter medium, white) with a close icon (20 pt, white) or, while the loader flag is set, a white
// spinner of 10 with padding 5; 8 pt below, the message (14 pt Inter, white). Texts are plain.
// It slides down from one height above in 300 ms (ease-out). A tap calls the caller's action.
Item {
    id: frame
    objectName: "snackBarFrame"
    required property QtObject entry
    readonly property QtObject bar: entry ? entry.properties.bar || null : null
    readonly property bool showLoader: bar ? bar.isShowLoader : false

    property real slide: 1
    NumberAnimation on slide {
        from: 1
        to: 0
        duration: 300
        easing.type: Easing.Bezier
        easing.bezierCurve: [0, 0, 0.58, 1.0, 1, 1]
    }

    KitShadow {
        target: card
        radius: 12
        shadows: [{ color: "#42000000", dx: 0, dy: 3, blur: 6, spread: 0 }]
    }

    Item {
        id: card
        objectName: "snackBarCard"
        x: 20
        y: 45 - frame.slide * height
        width: frame.width - 40
        height: column.height + 32

        BrandGradientBox {
            anchors.fill: parent
            radius: 12
        }
        MouseArea {
            objectName: "snackBarTap"
            anchors.fill: parent
            onClicked: if (frame.bar) frame.bar.tapped()
        }

        Column {
            id: column
            x: 16
            y: 16
            width: card.width - 32
            spacing: 8
            Row {
                width: parent.width
                InterMediumText {
                    objectName: "snackBarTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 20
                    text: frame.entry ? frame.entry.properties.title || "" : ""
                    fontSize: 16
                    color: Colors.textOnColor
                }
                SvgIcon {
                    objectName: "snackBarClose"
                    visible: !frame.showLoader
                    anchors.verticalCenter: parent.verticalCenter
                    name: "0xE16A"
                    size: 20
                    color: Colors.textOnColor
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: frame.entry.dismiss()
                    }
                }
                Item {
                    visible: frame.showLoader
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    KitSpinner {
                        objectName: "snackBarSpinner"
                        x: 5
                        y: 5
                        width: 10
                        height: 10
                        color: Colors.textOnColor
                    }
                }
            }
            InterText {
                objectName: "snackBarMessage"
                width: parent.width
                text: frame.entry ? frame.entry.properties.message || "" : ""
                fontSize: 14
                color: Colors.textOnColor
            }
        }
    }
}

import QtQuick
import Mirel

// The header of the participants and owner sheets: "Participants" (InterMedium 24, weight 500,
// black) and, 5 pt lower, the 15 × 15 close image, which calls `closeRequested`.
Item {
    id: header
    signal closeRequested()

    implicitHeight: Math.max(title.implicitHeight, 5 + 15)

    InterMediumText {
        id: title
        fontSize: 24
        fontWeight: 500
        wrapMode: Text.NoWrap
        text: "Participants"
        color: Colors.inkBlack
    }
    SvgIcon {
        objectName: "participantsSheetClose"
        anchors.right: parent.right
        // 5 pt of padding above the image, the pair centred on the title's line.
        y: (header.height - 20) / 2 + 5
        size: 15
        name: "assets/images/icon_close.png"
        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            onClicked: header.closeRequested()
        }
    }
}

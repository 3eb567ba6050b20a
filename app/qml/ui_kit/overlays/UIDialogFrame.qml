import QtQuick
import Mirel
import ".."

// The dialog route of showUIDialog: a #66000000 barrier and the UIDialog card, fading in and
// scaling from 0.98 to 1 about the centre over 160 ms (ease-out cubic).
Item {
    id: frame
    objectName: "uiDialogFrame"
    required property QtObject entry
    readonly property var props: entry ? entry.properties : ({})
    property real progress: 0

    NumberAnimation on progress {
        from: 0; to: 1; duration: 160
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1.0, 1.0]
    }

    OverlayBarrier {
        entry: frame.entry
        color: Colors.scrim
        opacity: frame.progress
    }

    UIDialog {
        anchors.fill: parent
        opacity: frame.progress
        scale: 0.98 + 0.02 * frame.progress
        entry: frame.entry
        content: frame.props.content
        maxWidth: frame.props.maxWidth || 560
        showCloseButton: frame.props.showCloseButton !== false
        onCloseRequested: if (frame.entry) frame.entry.dismiss()
    }
}

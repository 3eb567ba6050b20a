import QtQuick
import Mirel

// The blocking loading page (ActivityIndicator's `Loader`): the whole area in white at alpha 2,
// so what is below stays visible, taking every click, wheel and hover; a 60 × 60 progress
// indicator of stroke 2 in #73000000 in the middle.
Rectangle {
    objectName: "loadingLayer"
    color: "#02FFFFFF"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: (wheel) => { wheel.accepted = true }
    }

    CircularProgress {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        width: 60
        height: 60
        strokeWidth: 2
        color: Colors.spinner
    }
}

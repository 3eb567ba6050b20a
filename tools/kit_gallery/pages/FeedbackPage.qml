import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"

// The feedback widgets that live in a page: the inline loaders, the loading skeleton and the
// three placeholders (offline with "Go Back", empty meetings, the error state with a blank and a
// given message). The toasts, snack bars, loading layer and dialogs are on the overlays page.
Column {
    id: page
    spacing: 16
    padding: 16
    readonly property real inner: width - 32

    Text { text: "Inline loaders (12, 20) and the loading skeleton"; font.pixelSize: 16; font.weight: Font.Medium }
    Row {
        spacing: 40
        leftPadding: 20
        height: 48
        InlineLoader { objectName: "inlineLoader12"; anchors.verticalCenter: parent.verticalCenter; color: "#FF6F5BF0" }
        InlineLoader { objectName: "inlineLoader20"; anchors.verticalCenter: parent.verticalCenter; size: 20; color: "#FF15272D" }
    }
    LoadingWidget { objectName: "loadingWidget" }

    Text { text: "NoInternetAvailable (with Go Back)"; font.pixelSize: 16; font.weight: Font.Medium }
    NoInternetAvailable {
        objectName: "noInternet"
        width: page.inner
        height: implicitHeight
        showGoBack: true
    }
    Text { text: "emptyMeetings"; font.pixelSize: 16; font.weight: Font.Medium }
    EmptyMeetings { objectName: "emptyMeetings"; width: page.inner; height: implicitHeight }
    Text { text: "meetingsErrorState (blank message, then a given one)"; font.pixelSize: 16; font.weight: Font.Medium }
    MeetingsErrorState { objectName: "errorStateBlank"; width: page.inner; height: implicitHeight; message: "  " }
    MeetingsErrorState { objectName: "errorStateGiven"; width: page.inner; height: implicitHeight; message: "Could not load <b>meetings</b>" }
}

import QtQuick
import Mirel

// The root of the main engine's view: the UI kit's scope holding the engine's theme (its
// `theme` is set by UIKit::attachRoot), the page background, the settings model provided under
// it, and the root application.
UIKitScope {
    id: root
    required property QtObject appSettings
    required property QtObject router
    required property QtObject pageTable
    required property QtObject appState

    Rectangle {
        anchors.fill: parent
        color: Colors.background
    }

    MyApp {
        anchors.fill: parent
        theme: root.theme
        appSettings: root.appSettings
        router: root.router
        pageTable: root.pageTable
        appState: root.appState
    }
}

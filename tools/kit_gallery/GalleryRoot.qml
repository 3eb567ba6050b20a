import QtQuick
import Mirel

// The gallery's root: the kit's scope (the engine's theme), a scrolling area and whatever the
// gallery shows in it.
UIKitScope {
    id: root
    property Item shown: null
    // The engine's markdown model, for the markdown page.
    property QtObject markdown
    // The overlay examples, for the overlays page.
    property QtObject demos
    // The scripted level source, for the waveform page.
    property QtObject levels
    // The cards page's demo objects (demo service picture, level source).
    property QtObject cardsDemo
    // The integrations page's demo model and its answer buttons' target.
    property QtObject integrationsDemo
    // The join-settings and add-by-link pages' demo models.
    property QtObject joinAddDemo

    // Pages and components find the theme through the scope; components get their properties.
    function show(url, properties, isPage) {
        if (shown)
            shown.destroy()
        const component = Qt.createComponent(url, Component.PreferSynchronous)
        if (component.status !== Component.Ready) {
            console.warn("cannot show " + url + ": " + component.errorString())
            return
        }
        let initial = properties
        if (isPage) {
            initial = { width: content.width }
            if (properties.withMarkdown)
                initial.markdown = root.markdown
            if (properties.withDemos)
                initial.demos = root.demos
            if (properties.withLevels)
                initial.levels = root.levels
            if (properties.withCards)
                initial.cardsDemo = root.cardsDemo
            if (properties.withIntegrations)
                initial.demo = root.integrationsDemo
            if (properties.withJoinAdd)
                initial.demo = root.joinAddDemo
        }
        shown = component.createObject(content, initial)
    }

    Rectangle {
        anchors.fill: parent
        color: root.theme.colors.background
    }

    Flickable {
        anchors.fill: parent
        contentHeight: root.shown ? root.shown.implicitHeight : 0
        clip: true
        Item {
            id: content
            width: parent.width
            height: root.shown ? root.shown.implicitHeight : 0
        }
    }
}

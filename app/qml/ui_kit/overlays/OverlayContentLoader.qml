import QtQuick
import Mirel

// Loads an overlay's content ({component, properties}) and hands it its entry as `overlay` when
// the content declares that property.
Loader {
    id: loader
    property var content: null
    property QtObject entry: null

    Component.onCompleted: {
        if (content && content.component)
            loader.setSource(content.component, content.properties || {})
    }
    onLoaded: {
        if (item && item.overlay !== undefined)
            item.overlay = loader.entry
    }
}

import QtQuick
import Mirel
import ".."

// One level of ActivityIndicator's loading layer over the whole window.
LoadingLayer {
    required property QtObject entry
    objectName: "loadingFrame"
}

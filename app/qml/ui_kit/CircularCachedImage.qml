import QtQuick
import Mirel

// CircularCachedImage: a round picture from the network through the engine's image cache, `size`
// wide and high; a spinner in the app's progress colour while it loads, `fallback` centred when
// it cannot be shown (an empty address included). `localFile`, a picture on this machine the user
// chose, wins over the address; `cover` fills the circle with the picture whatever its size.
Item {
    id: root
    property string imageUrl
    property string localFile
    property bool cover: false
    property real size: 40
    property Component fallback

    implicitWidth: size
    implicitHeight: size

    CircularImage {
        id: picture
        objectName: "circularImagePicture"
        anchors.fill: parent
        source: root.imageUrl
        localFile: root.localFile
        cover: root.cover
        visible: status === CircularImage.Ready
    }
    KitSpinner {
        objectName: "circularImageSpinner"
        anchors.centerIn: parent
        width: Math.min(root.size, 36)
        height: width
        color: Colors.progressIndicator
        visible: picture.status === CircularImage.Loading
    }
    Loader {
        objectName: "circularImageFallback"
        anchors.centerIn: parent
        active: picture.status === CircularImage.Error
        sourceComponent: root.fallback
    }
}

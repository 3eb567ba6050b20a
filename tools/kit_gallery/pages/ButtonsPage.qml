import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"

// The buttons: MirelButton, RoundRectButton, circularButton (plain, with an icon, loading with and
// without an icon, bordered, stretched), iosBack and moreButton.
Column {
    id: page
    padding: 16
    spacing: 12

    MirelButton { objectName: "mirelButton"; label: "Continue" }

    Item {
        width: page.width - 2 * page.padding
        height: roundRect.height
        RoundRectButton {
            id: roundRect
            objectName: "roundRectButton"
            label: "Get started"
            backgroundColor: UIKitScope.theme.colors.textPrimary
            borderColor: UIKitScope.theme.colors.textPrimary
            textColor: UIKitScope.theme.colors.surface
        }
    }

    Row {
        spacing: 12
        CircularButton {
            objectName: "circular"
            text: "Join"
            backgroundColor: UIKitScope.theme.colors.brand
            textColor: UIKitScope.theme.colors.surface
        }
        CircularButton {
            objectName: "circularIcon"
            text: "Record"
            imagePath: "assets/images/ic_microphone.svg"
            backgroundColor: UIKitScope.theme.colors.surface
            textColor: UIKitScope.theme.colors.textPrimary
            btnBorderColor: UIKitScope.theme.colors.border
            loaderColour: UIKitScope.theme.colors.textPrimary
        }
    }
    Row {
        spacing: 12
        CircularButton {
            objectName: "circularLoading"
            text: "Join"
            isLoading: true
            backgroundColor: UIKitScope.theme.colors.brand
            textColor: UIKitScope.theme.colors.surface
        }
        CircularButton {
            objectName: "circularIconLoading"
            text: "Record"
            imagePath: "assets/images/ic_microphone.svg"
            isLoading: true
            backgroundColor: UIKitScope.theme.colors.surface
            textColor: UIKitScope.theme.colors.textPrimary
            btnBorderColor: UIKitScope.theme.colors.border
            loaderColour: UIKitScope.theme.colors.textPrimary
        }
        CircularButton {
            objectName: "circularBordered"
            text: "Later"
            backgroundColor: UIKitScope.theme.colors.surface
            textColor: UIKitScope.theme.colors.textPrimary
            btnBorderColor: UIKitScope.theme.colors.border
            height: 40
        }
    }
    Item {
        width: page.width - 2 * page.padding
        height: 48
        CircularButton {
            objectName: "circularStretched"
            text: "Stretched"
            isStreched: true
            backgroundColor: UIKitScope.theme.colors.accent
            textColor: UIKitScope.theme.colors.surface
        }
    }

    Row {
        spacing: 12
        IosBack { objectName: "iosBack"; action: function () {} }
        MoreButton { objectName: "moreButton" }
    }
}

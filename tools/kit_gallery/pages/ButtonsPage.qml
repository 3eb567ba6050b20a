import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"

// The buttons: MirelButton, RoundRectButton, circularButton (plain, with an icon, loading with and
// without an icon, bordered, stretched), iosBack and moreButton.
Column {
    id: page
    property var theme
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
            backgroundColor: page.theme.colors.textPrimary
            borderColor: page.theme.colors.textPrimary
            textColor: page.theme.colors.surface
        }
    }

    Row {
        spacing: 12
        CircularButton {
            objectName: "circular"
            text: "Join"
            backgroundColor: page.theme.colors.brand
            textColor: page.theme.colors.surface
        }
        CircularButton {
            objectName: "circularIcon"
            text: "Record"
            imagePath: "assets/images/ic_microphone.svg"
            backgroundColor: page.theme.colors.surface
            textColor: page.theme.colors.textPrimary
            btnBorderColor: page.theme.colors.border
            loaderColour: page.theme.colors.textPrimary
        }
    }
    Row {
        spacing: 12
        CircularButton {
            objectName: "circularLoading"
            text: "Join"
            isLoading: true
            backgroundColor: page.theme.colors.brand
            textColor: page.theme.colors.surface
        }
        CircularButton {
            objectName: "circularIconLoading"
            text: "Record"
            imagePath: "assets/images/ic_microphone.svg"
            isLoading: true
            backgroundColor: page.theme.colors.surface
            textColor: page.theme.colors.textPrimary
            btnBorderColor: page.theme.colors.border
            loaderColour: page.theme.colors.textPrimary
        }
        CircularButton {
            objectName: "circularBordered"
            text: "Later"
            backgroundColor: page.theme.colors.surface
            textColor: page.theme.colors.textPrimary
            btnBorderColor: page.theme.colors.border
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
            backgroundColor: page.theme.colors.accent
            textColor: page.theme.colors.surface
        }
    }

    Row {
        spacing: 12
        IosBack { objectName: "iosBack"; action: function () {} }
        MoreButton { objectName: "moreButton" }
    }
}

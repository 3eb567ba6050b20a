import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"

// Loading and live status: the pulsing dot in two colours, the loader line running and stopped
// (both 1 pt), and the plain line.
Column {
    id: page
    padding: 16
    spacing: 16

    component Caption: Text {
        textFormat: Text.PlainText
        font: TextStyles.font("Inter", 12, 400)
        color: "#FF7E818B"
    }

    Caption { text: "FadeInFadeOutIcon" }
    Row {
        spacing: 16
        FadeInFadeOutIcon { objectName: "fadeDotRed"; color: "#FFFF1F1F" }
        FadeInFadeOutIcon { objectName: "fadeDotGreen"; color: "#FF14CA6F" }
    }

    Caption { text: "loaderLine(true)" }
    LoaderLine { objectName: "loaderLineShown"; width: page.width - 32; show: true }
    Caption { text: "loaderLine(false)" }
    LoaderLine { objectName: "loaderLineHidden"; width: page.width - 32; show: false }
    Caption { text: "linePlaceHolder" }
    LinePlaceHolder { width: page.width - 32 }
}

import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"

// Each icon at the size its widget uses: iosBack and moreButton (24), the capture card's chevron
// (28), the bot-status icons, svgIcon with a colour filter, and the platform icons in both sizes.
Column {
    id: page
    readonly property var platforms: ["googleMeet", "zoom", "teams", "voiceNote", "unknown"]
    padding: 16
    spacing: 16

    Row {
        spacing: 16
        SvgIcon { objectName: "icon_back"; name: "0xE093"; size: 24 }
        SvgIcon { objectName: "icon_more"; name: "0xE402"; size: 24 }
        SvgIcon { objectName: "icon_chevron"; name: "0xE15F"; size: 28 }
        SvgIcon { objectName: "icon_check"; name: "ic_check"; width: 11.64; height: 8 }
        SvgIcon { objectName: "icon_circle_green"; name: "ic_circle_green"; size: 8 }
        SvgIcon { objectName: "icon_circle_purple"; name: "ic_circle_purple"; size: 8 }
        SvgIcon { objectName: "icon_square_amber"; name: "ic_square_amber"; size: 8 }
        SvgIcon { objectName: "icon_filtered"; name: "ic_microphone"; width: 24; height: 24; colorFilter: "#FF6F5BF0" }
    }

    Text {
        text: "Platform icons: normal, compact"
        textFormat: Text.PlainText
        font: TextStyles.font("Inter", 12, 400)
    }
    Repeater {
        model: page.platforms
        Row {
            required property string modelData
            spacing: 16
            Item {
                width: 24; height: 24
                MeetingPlatformIcon { objectName: "platform_" + parent.parent.modelData; platform: parent.parent.modelData; anchors.centerIn: parent }
            }
            Item {
                width: 24; height: 24
                MeetingPlatformIcon { objectName: "platformCompact_" + parent.parent.modelData; platform: parent.parent.modelData; compact: true; anchors.centerIn: parent }
            }
            Text {
                text: parent.modelData
                textFormat: Text.PlainText
                font: TextStyles.font("Inter", 12, 400)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}

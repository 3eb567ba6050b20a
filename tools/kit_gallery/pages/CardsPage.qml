import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"

// The shared cards: the meeting information card over the gallery's demo current meeting,
// avatar stacks, round cached pictures (the demo service's user picture, then a failing and an
// empty address), and the live cards recording and not.
Column {
    id: page
    // {pictureUrl, brokenPictureUrl}
    property QtObject cardsDemo
    // The gallery's scripted level source (--levels).
    property QtObject levels

    padding: 16
    spacing: 16

    component Caption: Text {
        textFormat: Text.PlainText
        font: TextStyles.font("Inter", 12, 400)
        color: "#FF7E818B"
    }

    Caption { text: "MeetingInfoCard" }
    MeetingInfoCard { objectName: "meetingInfoCardDemo"; width: page.width - 32 }

    Caption { text: "ProfileIconStack: 3, 5 and 9 names in 100 × 24" }
    Row {
        spacing: 16
        Repeater {
            model: [3, 5, 9]
            Rectangle {
                required property int modelData
                width: 100
                height: 24
                color: "#FFF7F7F7"
                ProfileIconStack {
                    anchors.fill: parent
                    names: ["Dana", "lee", "Sam", "Kim", "Ana", "Bo", "Cy", "Di", "Ed"].slice(0, parent.modelData)
                }
            }
        }
    }

    Caption { text: "CircularCachedImage: demo user, failing address, empty address" }
    Row {
        spacing: 16
        Repeater {
            model: [page.cardsDemo ? page.cardsDemo.pictureUrl : "", page.cardsDemo ? page.cardsDemo.brokenPictureUrl : "", ""]
            CircularCachedImage {
                required property string modelData
                objectName: "cachedImage_" + index
                required property int index
                imageUrl: modelData
                size: 48
                fallback: Component {
                    UIAvatar { name: "Dana Demo"; size: 48 }
                }
            }
        }
    }

    Caption { text: "LiveVoiceNoteCard: recording, then paused" }
    Repeater {
        model: [true, false]
        LiveVoiceNoteCard {
            required property bool modelData
            width: page.width - 32
            title: "Voice note: pricing ideas"
            recording: modelData
            firstDetail: "5 Mar"
            secondDetail: "2:30 PM"
            thirdDetail: "03:07"
        }
    }

    Caption { text: "LiveVoiceNoteCardWeb: recording, then paused" }
    Repeater {
        model: [true, false]
        LiveVoiceNoteCardWeb {
            required property bool modelData
            width: page.width - 32
            title: "Design review"
            subtitle: "12:41"
            levelSource: page.levels
            recording: modelData
        }
    }
}

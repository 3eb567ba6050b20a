import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"
import "qrc:/Mirel/qml/pages/spaces"

// The space cards: each demo space (rising with a category and latest text, at risk, an unknown
// status, a new space with its add link), the meetings of a space, the space actions sheet's rows,
// the spaces empty state, the error view with its retry and the spaces shimmer of 2 rows.
Column {
    id: page
    property QtObject cardsDemo

    padding: 16
    spacing: 12

    component Caption: Text {
        textFormat: Text.PlainText
        font: TextStyles.font("Inter", 12, 400)
        color: "#FF7E818B"
    }

    Repeater {
        model: page.cardsDemo ? page.cardsDemo.spaceCards() : []
        delegate: Column {
            required property var modelData
            required property int index
            spacing: 6
            Caption { text: modelData.caption }
            SpacesCard {
                objectName: "demoSpaceCard_" + index
                width: page.width - 32
                card: modelData.card
            }
        }
    }

    Repeater {
        model: page.cardsDemo ? page.cardsDemo.spaceMeetingCards() : []
        delegate: Column {
            required property var modelData
            spacing: 6
            Caption { text: "SpaceMeetingsCard: " + modelData.caption }
            SpaceMeetingsCard { width: page.width - 32; card: modelData.card }
        }
    }

    Caption { text: "SpaceMoreSheet" }
    SpaceMoreSheet {
        width: page.width - 32
        rows: page.cardsDemo ? page.cardsDemo.spaceMoreRows() : []
    }

    Caption { text: "SpaceEmptyStateScreen: the spaces list" }
    SpaceEmptyStateScreen {
        width: page.width - 32
        height: 320
        title: "No spaces yet"
        subtitle: "Create a space to group meetings, decisions, risks, and files in one place."
        buttonLabel: "Create space"
        fullWidth: true
    }

    Caption { text: "MeetingsErrorState: the spaces list's error view with its retry" }
    MeetingsErrorState { width: page.width - 32; message: "Could not load spaces" }

    Caption { text: "SpacesListShimmerLoading: 2 rows" }
    SpacesListShimmerLoading { width: page.width - 32; rowCount: 2; running: false }
}

import QtQuick
import Mirel
import "../../ui_kit"

// SpacesListShimmerLoading: the placeholder list drawn while spaces or a space's content load:
// `rowCount` space card placeholders 12 apart with 16 of padding all round; it does not scroll
// and is as tall as its rows (5 rows on the spaces list, 3 on the overview tab).
Column {
    id: list
    property int rowCount: 5
    property bool running: true

    padding: 16
    spacing: 12
    Repeater {
        model: Math.max(0, list.rowCount)
        delegate: SpacesCardShimmer {
            required property int index
            objectName: "spacesCardShimmer_" + index
            width: list.width > 32 ? list.width - 32 : implicitWidth
            running: list.running
        }
    }
}

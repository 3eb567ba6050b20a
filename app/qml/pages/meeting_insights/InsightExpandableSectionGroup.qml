import QtQuick

import Mirel
// The extra sections in one card, divided by inset lines; nothing when there are none.
InsightCard {
    id: group
    property var sections: []
    property QtObject markdown
    visible: sections.length > 0
    implicitHeight: visible ? column.implicitHeight : 0
    Column {
        id: column
        width: group.width
        Repeater {
            model: group.sections
            delegate: Column {
                required property var modelData
                required property int index
                width: column.width
                // A divider 1 high with a 0.5 line (at least one device pixel), inset 16.
                Item {
                    visible: index > 0; x: 16; width: column.width - 32; height: 1
                    Rectangle { objectName: "sectionDivider"; anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: KitStyle.hairline(0.5, Screen.devicePixelRatio); color: Colors.border }
                }
                InsightExpandableSection {
                    objectName: "expandableSection_" + index
                    width: column.width
                    section: modelData
                    markdown: group.markdown
                }
            }
        }
    }
}

import QtQuick

import Mirel
// The extra sections in one card, divided by inset lines; nothing when there are none.
InsightCard {
    id: group
    property var sections: []
    property QtObject markdown
    // The open sections, by id: a new answer makes them anew, and they open as they were.
    property var openSections: ({})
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
                    readonly property string sectionKey: modelData.id || String(index)
                    objectName: "expandableSection_" + index
                    expanded: !!group.openSections[sectionKey]
                    onExpandedChanged: group.openSections[sectionKey] = expanded
                    width: column.width
                    section: modelData
                    markdown: group.markdown
                }
            }
        }
    }
}

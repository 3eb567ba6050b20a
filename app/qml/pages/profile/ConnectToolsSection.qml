import QtQuick
import Mirel
import "../../ui_kit"

// "CONNECT YOUR TOOLS" of the profile screen: the heading over a white card with one row per
// tool of `model` (an IntegrationsModel), in the model's order, divided by inset hairlines.
Column {
    id: root

    property QtObject model

    objectName: "connectToolsSection"
    spacing: 8

    SectionHeader {
        objectName: "connectToolsHeader"
        title: "Connect your tools"
        width: root.width
    }

    Rectangle {
        objectName: "connectToolsCard"
        width: root.width
        height: rows.implicitHeight
        radius: 16
        color: Colors.surface
        border.width: 1
        border.color: Colors.border
        clip: true

        Column {
            id: rows
            width: parent.width

            // By count, so that a change of state rebinds the rows instead of making new ones.
            Repeater {
                model: root.model ? root.model.rows.length : 0
                delegate: IntegrationToolRow {
                    required property int index
                    width: rows.width
                    row: root.model ? root.model.rows[index] : ({})
                    integrations: root.model

                    Rectangle {
                        visible: index > 0
                        x: 16
                        width: parent.width - 32
                        height: 1
                        color: Colors.border
                    }
                }
            }
        }
    }
}

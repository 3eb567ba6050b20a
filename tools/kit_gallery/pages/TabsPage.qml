import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"

// Segmented tab bars of two and three segments, each over its page view.
Column {
    id: page
    padding: 16
    spacing: 24

    component TabbedPages: Column {
        id: tabbed
        required property string name
        required property var tabs
        spacing: 12
        width: page.width - 2 * page.padding

        TabController {
            id: controller
            objectName: tabbed.name + "Controller"
            length: tabbed.tabs.length
        }
        SegmentedTabControl {
            objectName: tabbed.name + "Bar"
            width: parent.width
            controller: controller
            tabs: tabbed.tabs
        }
        TabPageView {
            objectName: tabbed.name + "Pages"
            width: parent.width
            height: 160
            controller: controller
            model: tabbed.tabs
            delegate: Rectangle {
                required property var modelData
                required property int index
                width: ListView.view.width
                height: ListView.view.height
                color: ["#FFF3F1FE", "#FFFEF6EC", "#FFEEF8F1"][index % 3]
                border.color: "#FFEEEDED"
                radius: 12
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: "Page " + (parent.index + 1) + (parent.modelData.label ? ": " + parent.modelData.label : " (icon)")
                    font: TextStyles.font("Inter", 16, 500)
                    color: "#FF1B1B1F"
                }
            }
        }
        Text {
            objectName: tabbed.name + "Readout"
            textFormat: Text.PlainText
            text: "index " + controller.index + "  value " + controller.animationValue.toFixed(2)
            font: TextStyles.font("Inter", 12, 400)
            color: "#FF7E818B"
        }
    }

    TabbedPages {
        name: "two"
        tabs: [{ label: "", flex: 1, iconAsset: "assets/images/ic_wave.webp" }, { label: "Tracker", flex: 1 }]
    }
    TabbedPages {
        name: "three"
        tabs: [{ label: "Insights", flex: 1 }, { label: "", flex: 1, iconAsset: "assets/images/ic_wave.webp" },
               { label: "Stats", flex: 1 }]
    }
}

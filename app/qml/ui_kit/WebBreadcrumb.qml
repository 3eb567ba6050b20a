import QtQuick
import QtQuick.Layouts
import Mirel

// WebBreadcrumb: the items ({label, action, clickable} maps or WebBreadcrumbItems) in a row
// separated by ">" (16 pt, 400, textTertiary, 8 pt each side). An item with an action is
// textPrimary, underlined and tappable; one without is textSecondary. One line each with an
// ellipsis, 16 pt, 400; the last item takes what room is left.
RowLayout {
    id: root
    property var items: []
    spacing: 0

    Repeater {
        model: root.items
        RowLayout {
            id: step
            required property var modelData
            required property int index
            readonly property bool last: index === root.items.length - 1
            readonly property bool tappable: !!modelData.action && modelData.clickable !== false
            spacing: 0
            Layout.fillWidth: last
            Layout.minimumWidth: 0
            Layout.preferredWidth: implicitWidth
            Layout.maximumWidth: implicitWidth

            AppText {
                objectName: "crumb_" + step.index
                text: step.modelData.label !== undefined ? step.modelData.label : ""
                options: ({ fontSize: 16, fontWeight: 400, maxLines: 1, overflow: "ellipsis",
                            color: step.tappable ? "textPrimary" : "textSecondary",
                            decoration: step.tappable ? "underline" : "none" })
                wrapMode: Text.NoWrap
                Layout.fillWidth: step.last
                Layout.minimumWidth: 0
                // whole pixels: the layout rounds, and a text a fraction short of its width elides
                Layout.preferredWidth: Math.ceil(implicitWidth)
                Layout.maximumWidth: Math.ceil(implicitWidth)

                TapHandler {
                    enabled: step.tappable
                    onTapped: step.modelData.action()
                }
            }
            AppText {
                visible: !step.last
                objectName: "crumbSeparator_" + step.index
                text: ">"
                options: ({ fontSize: 16, fontWeight: 400, color: "textTertiary" })
                Layout.leftMargin: 8
                Layout.rightMargin: 8
            }
        }
    }
    // Room the items do not take stays after them.
    Item {
        Layout.fillWidth: true
        Layout.preferredWidth: 0
    }
}

import QtQuick
import QtQuick.Controls
import Mirel
import "../../ui_kit"

// The round calendar button of the meeting search rows. Pressing it opens CalendarDropdownPanel
// next to it (under it, or above it near the bottom of the window, kept 10 inside the window);
// pressing again, a tap outside, Escape or a choice closes it. The button holds no meeting data:
// `selectedDay` and `meetingDays` come from the screen, and the choice goes back through
// daySelected (a Date at local midnight, or null when cleared) and monthShown (the first of each
// month the panel moves to).
Item {
    id: root

    property var selectedDay: null
    property var meetingDays: []
    property real size: 40
    property real radius: 20
    property real panelPadding: 16
    property string tooltip: qsTr("Calendar")
    property color backgroundColor: "transparent"
    property color borderColor: Colors.border
    property real borderWidth: 1

    // The panel (a month grid of 42 days) is made on the first press, not with the button:
    // null until then.
    readonly property var panel: panelLoader.item
    readonly property bool open: !!panelLoader.item && panelLoader.item.visible

    signal daySelected(var day)
    signal monthShown(var firstOfMonth)

    function toggle() {
        panelLoader.active = true;
        const panel = panelLoader.item;
        if (panel.visible)
            panel.close();
        else if (root.place())
            panel.open();
    }

    // Puts the panel for its current month; false while the button has no size or window.
    function place() {
        const win = root.Window.window;
        const panel = panelLoader.item;
        if (!win || !panel)
            return false;
        const topLeft = root.mapToItem(null, 0, 0);
        const at = CalendarDropdownRules.panelPosition(Qt.rect(topLeft.x, topLeft.y, root.width, root.height),
                                                       Qt.size(win.width, win.height), panel.panelHeight);
        if (!at)
            return false;
        // The panel's coordinates are the button's own.
        panel.x = at.x - topLeft.x;
        panel.y = at.y - topLeft.y;
        return true;
    }

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.backgroundColor
        border.width: root.borderWidth
        border.color: root.borderColor
        SvgIcon {
            anchors.centerIn: parent
            name: "ic_calendar"
            size: root.size / 2
        }
    }

    MouseArea {
        id: hit
        objectName: "calendarButton"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.toggle()
        ToolTip.visible: hit.containsMouse && !root.open && root.tooltip.length > 0
        ToolTip.text: root.tooltip
        ToolTip.delay: 500
    }

    // Loaded by address, so that neither the panel's type nor the popup's are loaded with the
    // screen.
    Loader {
        id: panelLoader
        active: false
        source: "CalendarDropdownPanel.qml"
        onLoaded: {
            const panel = item;
            panel.parent = root;
            panel.selectedDay = Qt.binding(() => root.selectedDay);
            panel.meetingDays = Qt.binding(() => root.meetingDays);
            panel.panelPadding = Qt.binding(() => root.panelPadding);
            panel.daySelected.connect((day) => root.daySelected(day));
            panel.focusedMonthChanged.connect((first) => root.monthShown(first));
            // A month with another number of weeks: placed again for its height.
            panel.panelHeightChanged.connect(() => { if (panel.visible) root.place(); });
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel

// SegmentedTabControl: the segmented switch over a tabbed page view. A brand pill slides under
// the segment labels following `controller` (a TabController whose length is the number of
// tabs); the labels are drawn twice, grey below the pill and white clipped to the pill's
// rectangle above it. A tap on a segment animates the controller there; the pill can be dragged
// (it squeezes 1 pt top and bottom while held) and on release springs to the nearest segment,
// which becomes the controller's index without animation. Taps and drags that start while the
// index is changing are ignored.
//
// tabs: a list of {label, flex, iconAsset}; a segment with an icon asset shows it as a 20 pt
// icon, white while it is the current segment, instead of the label. The geometry is taken at
// the first width the bar is laid out at and kept.
Item {
    id: root

    required property TabController controller
    property var tabs: []
    property real barHeight: 40
    property real labelSize: 14
    property color labelColor: Colors.textSecondary
    property color selectedLabelColor: Colors.textOnColor
    property real squeezeDepth: 1
    property int squeezeDuration: 500
    property real tabInsets: 8
    property color barBorderColor: Colors.border
    property color indicatorColor: Colors.brand
    property real radius: 20

    readonly property int currentIndex: tabState.currentIndex
    // The pill's state (alignment, pill x, current segment), for readers such as tests.
    readonly property SegmentedTabState pillState: tabState

    implicitWidth: 300
    implicitHeight: barHeight
    clip: true

    // The squeeze, eased in and out over the squeeze duration (decelerate curve).
    property real squeeze: tabState.squeezed ? squeezeDepth : 0
    Behavior on squeeze { NumberAnimation { duration: root.squeezeDuration; easing.type: Easing.OutQuad } }

    // The width is handed over once the bar is complete, so a bar placed by anchors is measured
    // at its laid-out width rather than at its implicit one.
    property bool complete: false
    Component.onCompleted: complete = true
    SegmentedTabState {
        id: tabState
        tabs: root.tabs
        controller: root.controller
        barWidth: root.complete ? root.width : 0
    }

    function flexOf(tab) { return Math.max(1, tab.flex === undefined ? 1 : tab.flex) }
    // The flex of the tabs before `index`.
    function flexBefore(index) {
        let sum = 0
        for (let i = 0; i < index && i < tabs.length; ++i)
            sum += flexOf(tabs[i])
        return sum
    }
    readonly property int totalFlex: Math.max(1, flexBefore(tabs.length))

    // One row of labels, each segment its share of the width; `white`: the layer over the pill.
    component Labels: Item {
        id: labels
        property bool white: false
        property bool tappable: false
        Repeater {
            model: root.tabs
            Item {
                id: segment
                required property var modelData
                required property int index
                readonly property bool selected: index === tabState.currentIndex
                readonly property bool hasIcon: !!modelData.iconAsset
                objectName: (labels.white ? "segmentWhite_" : "segment_") + index
                x: root.width * root.flexBefore(index) / root.totalFlex
                width: root.width * root.flexOf(modelData) / root.totalFlex
                height: labels.height

                Text {
                    objectName: (labels.white ? "segmentWhiteLabel_" : "segmentLabel_") + segment.index
                    visible: !segment.hasIcon
                    x: root.tabInsets
                    width: segment.width - 2 * root.tabInsets
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    clip: true
                    text: segment.modelData.label || ""
                    font: TextStyles.font("Inter", root.labelSize, labels.white || segment.selected ? 500 : 400)
                    color: labels.white || segment.selected ? root.selectedLabelColor : root.labelColor
                    Behavior on color {
                        enabled: !labels.white
                        ColorAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.25, 0.1, 0.25, 1, 1, 1] }
                    }
                }
                SvgIcon {
                    objectName: (labels.white ? "segmentWhiteIcon_" : "segmentIcon_") + segment.index
                    visible: segment.hasIcon
                    anchors.centerIn: parent
                    size: 20
                    name: segment.modelData.iconAsset || ""
                    color: segment.selected ? Colors.textOnColor : Colors.textSecondary
                }
                InkWell { radius: 20; pressed: segmentTap.pressed }
                MouseArea {
                    id: segmentTap
                    anchors.fill: parent
                    enabled: labels.tappable
                    onClicked: tabState.tap(segment.index)
                }
            }
        }
    }

    // The bar: its border and the grey labels, tappable.
    Rectangle {
        objectName: "segmentBar"
        anchors.fill: parent
        color: "transparent"
        radius: root.radius
        border.width: 1
        border.color: root.barBorderColor
        Labels {
            width: parent.width
            height: parent.height
            tappable: true
        }
    }

    // The pill, dragged by its own handler.
    Rectangle {
        id: pill
        objectName: "segmentPill"
        x: tabState.pillX
        y: root.squeeze
        width: tabState.indicatorWidth
        height: root.barHeight - 2 * root.squeeze
        radius: root.radius
        color: root.indicatorColor

        MouseArea {
            id: drag
            objectName: "segmentPillDrag"
            anchors.fill: parent
            preventStealing: true
            property real lastX: 0
            onPressed: (mouse) => {
                lastX = mapToItem(root, mouse.x, mouse.y).x
                tabState.panDown()
            }
            onPositionChanged: (mouse) => {
                const x = mapToItem(root, mouse.x, mouse.y).x
                tabState.panUpdate(x - lastX)
                lastX = x
            }
            onReleased: tabState.panEnd()
            onCanceled: tabState.panEnd()
        }
    }

    // The white labels, shown only inside the pill's rectangle.
    Item {
        objectName: "segmentWhiteClip"
        x: tabState.pillX
        y: root.squeeze
        width: tabState.indicatorWidth
        height: root.barHeight - 2 * root.squeeze
        clip: true
        Labels {
            x: -parent.x
            y: -parent.y
            width: root.width
            height: root.barHeight
            white: true
        }
    }
}

import QtQuick
import Mirel

// MeetingPlatformIconX.svgIconWidget: the small icon of a meeting platform ("googleMeet", "zoom",
// "teams", "voiceNote", "unknown") at its size, or its compact size; nothing for other names.
SvgIcon {
    property string platform
    property bool compact: false
    readonly property var spec: KitWidgetRules.platformIcon(platform, compact)

    name: spec.asset !== undefined ? spec.asset : ""
    visible: name.length > 0
    implicitWidth: spec.width !== undefined ? spec.width : 0
    implicitHeight: spec.height !== undefined ? spec.height : 0
}

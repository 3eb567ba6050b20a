import QtQuick
import QtQuick.Layouts
import Mirel
import "../../ui_kit"

// MeetingsPageCard: one meeting of the meeting lists, drawn from the map of the C++ presenter
// (`presentMeetingsPageCard(...).toVariantMap()`) in one of three layouts: a meeting in progress
// ("live"), one still to come ("upNext") or a past one ("recent"). The card holds no state: every
// tap is reported by a signal for the list to act on. A denied meeting is drawn at half opacity
// and neither its tap nor its more button reports anything.
Item {
    id: root
    property var card: ({})

    signal tapped()
    signal frameClicked()
    signal liveNotesClicked()
    signal attendClicked()
    signal prepClicked()
    signal moreClicked()

    readonly property var c: card ? card : ({})
    readonly property string variant: c.variant !== undefined ? c.variant : "recent"
    readonly property color textPrimary: Colors.textPrimary
    readonly property color textSecondary: Colors.textSecondary
    readonly property string platformIcon: c.platformIcon !== undefined ? c.platformIcon : ""
    readonly property real platformIconWidth: c.platformIconWidth !== undefined ? c.platformIconWidth : 14
    readonly property real platformIconHeight: c.platformIconHeight !== undefined ? c.platformIconHeight : 14

    implicitWidth: 360
    implicitHeight: box.height
    opacity: c.opacity !== undefined ? c.opacity : 1

    // A fully rounded pill: filled (dark, white text) or bordered with an optional dot whose
    // colour is a theme token.
    component CardPill: Rectangle {
        id: pill
        property var spec: ({})
        // Only a pill that acts on a tap takes it (the attend pill); the others are labels.
        property bool tappable: false
        signal clicked()
        readonly property color ink: Colors.textPrimary
        readonly property bool filled: !!spec.filled
        implicitWidth: pillRow.implicitWidth + 24
        implicitHeight: 28
        radius: height / 2
        color: filled ? ink : Colors.surface
        border.width: filled ? 0 : 1
        border.color: Colors.border
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6
            Rectangle {
                visible: !!pill.spec.dot
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: pill.spec.dot && Colors[pill.spec.dot] !== undefined ? Colors[pill.spec.dot] : "transparent"
            }
            InterMediumText {
                objectName: "pillText"
                anchors.verticalCenter: parent.verticalCenter
                fontSize: 12
                fontWeight: 500
                wrapMode: Text.NoWrap
                text: pill.spec.text !== undefined ? pill.spec.text : ""
                color: pill.filled ? Colors.textOnColor : pill.ink
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: pill.tappable
            cursorShape: Qt.PointingHandCursor
            onClicked: pill.clicked()
        }
    }

    // A tappable text in the accent colour.
    component CardLink: InterMediumText {
        id: link
        signal clicked()
        fontSize: 14
        fontWeight: 500
        wrapMode: Text.NoWrap
        color: Colors.accent
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: link.clicked()
        }
    }

    // The meeting's platform icon at the size the presenter gives; drawn only when it has one.
    component PlatformIcon: SvgIcon {
        visible: name.length > 0
        Layout.preferredWidth: root.platformIconWidth
        Layout.preferredHeight: root.platformIconHeight
    }

    component SmallText: InterText {
        fontSize: 14
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        color: Colors.textSecondary
    }

    Rectangle {
        id: box
        objectName: "meetingCardBox"
        width: root.width
        height: content.implicitHeight + 32
        radius: 12
        color: Colors.surface
        border.width: 1
        border.color: Colors.border

        InkWell { radius: 12; pressed: tapArea.pressed }
        MouseArea {
            id: tapArea
            objectName: "meetingCardTapArea"
            anchors.fill: parent
            enabled: !!root.c.tappable
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: if (root.c.tappable) root.tapped()
        }

        ColumnLayout {
            id: content
            x: 16
            y: 16
            width: box.width - 32
            spacing: 8

            // Title row: the title, then the live bot pill, or the platform icon (recent) and the
            // more button.
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                InterMediumText {
                    objectName: "meetingCardTitle"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    fontSize: 16
                    fontWeight: 500
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                    color: root.textPrimary
                    text: root.c.title !== undefined ? root.c.title : ""
                }
                Loader {
                    active: root.variant === "live"
                    visible: active
                    Layout.alignment: Qt.AlignTop
                    sourceComponent: CardPill {
                        objectName: "liveBotPill"
                        spec: root.c.botPill ? root.c.botPill : ({})
                    }
                }
                PlatformIcon {
                    objectName: "recentPlatformIcon"
                    Layout.alignment: Qt.AlignVCenter
                    name: root.variant === "recent" ? root.platformIcon : ""
                }
                MoreButton {
                    objectName: "meetingCardMore"
                    visible: root.variant !== "live" && !!root.c.showMoreButton
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    Layout.topMargin: -4
                    Layout.bottomMargin: -4
                    Layout.rightMargin: -8
                    onClicked: if (root.c.moreEnabled) root.moreClicked()
                }
            }

            // The rest is the layout's own: only the shown layout is built.
            Loader {
                objectName: "meetingCardBody"
                Layout.fillWidth: true
                sourceComponent: root.variant === "live" ? liveBody
                               : root.variant === "upNext" ? upNextBody : recentBody
            }
        }
    }

    // Live: the platform icon and the time range, or the live notes link.
    Component {
        id: liveBody
        RowLayout {
            spacing: 8
            PlatformIcon { objectName: "platformIcon"; name: root.platformIcon }
            CardLink {
                objectName: "viewLiveNotesLink"
                visible: !!root.c.showViewLiveNotes
                text: "View live notes"
                onClicked: root.liveNotesClicked()
            }
            SmallText {
                objectName: "meetingCardTimeRange"
                visible: !root.c.showViewLiveNotes
                Layout.fillWidth: true
                text: root.c.timeRange !== undefined ? root.c.timeRange : ""
            }
            Item { Layout.fillWidth: true; visible: !!root.c.showViewLiveNotes }
        }
    }

    // Up next: the platform icon, the time range and the frame link, then the bot pill and the
    // prep link.
    Component {
        id: upNextBody
        ColumnLayout {
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                PlatformIcon { objectName: "platformIcon"; name: root.platformIcon }
                SmallText {
                    objectName: "meetingCardTimeRange"
                    text: root.c.timeRange !== undefined ? root.c.timeRange : ""
                }
                CardLink {
                    objectName: "frameLink"
                    text: root.c.frameLabel !== undefined ? root.c.frameLabel : ""
                    onClicked: root.frameClicked()
                }
                Item { Layout.fillWidth: true }
            }
            CardPill {
                objectName: "attendPill"
                spec: root.c.attendPill ? root.c.attendPill : ({})
                tappable: true
                onClicked: root.attendClicked()
            }
            CardLink {
                objectName: "prepLink"
                visible: !!root.c.showPrep
                text: "Prep \u2192"
                onClicked: root.prepClicked()
            }
        }
    }

    // Recent: time and duration, attendees, bot, sharer, insight progress and metrics.
    Component {
        id: recentBody
        ColumnLayout {
            spacing: 8
            Row {
                spacing: 8
                SmallText {
                    objectName: "meetingCardTime"
                    text: root.c.timeLabel !== undefined ? root.c.timeLabel : ""
                }
                SmallText {
                    objectName: "meetingCardDuration"
                    visible: text.length > 0
                    text: root.c.durationLabel !== undefined ? root.c.durationLabel : ""
                }
            }
            Row {
                visible: !!root.c.attendeesLine
                spacing: 6
                SvgIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "ic_you"
                    size: 16
                }
                SmallText {
                    objectName: "meetingCardAttendees"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.c.attendeesLine !== undefined ? root.c.attendeesLine : ""
                }
            }
            SmallText {
                objectName: "botNotAdmitted"
                visible: !!root.c.botNotAdmitted
                text: "Bot not admitted"
                color: Colors.warning
            }
            RowLayout {
                visible: !!root.c.hasSharedBy
                Layout.fillWidth: true
                spacing: 6
                SvgIcon {
                    name: "share-06"
                    size: 16
                    color: root.textSecondary
                }
                SmallText {
                    objectName: "meetingCardSharedBy"
                    Layout.fillWidth: true
                    text: root.c.sharedBy !== undefined ? root.c.sharedBy : ""
                }
            }
            CardPill {
                objectName: "generatingInsightsPill"
                visible: !!root.c.generatingInsights
                spec: ({ text: "Generating insights...", filled: false, dot: "brand" })
            }
            InsightMetricPills {
                objectName: "meetingCardMetrics"
                visible: !!root.c.showMetrics && entries.length > 0
                Layout.fillWidth: true
                actionItems: root.c.actionItems !== undefined ? root.c.actionItems : 0
                risks: root.c.risks !== undefined ? root.c.risks : 0
                decisions: root.c.decisions !== undefined ? root.c.decisions : 0
            }
        }
    }
}

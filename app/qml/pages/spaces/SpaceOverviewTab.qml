import QtQuick
import Mirel
import "../../ui_kit"

// SpaceOverviewTab: the first tab of a space page, drawn from its SpaceOverviewTabModel: the
// placeholders while the overview loads, the empty state when there is nothing to summarise, or
// one scrolling column of the momentum card, the board sections and the recent meetings. The
// model decides what shows; the view reports the add-meeting action, taps and scrolling.
Item {
    id: root
    objectName: "spaceOverviewTab"
    property QtObject model
    readonly property string face: model ? model.face : "none"
    readonly property var momentum: model && model.momentum ? model.momentum : ({})
    readonly property var drivers: momentum.drivers ? momentum.drivers : []

    // The content offset, while the user drags the column and whenever a scroll comes to rest
    // (a flick's or the wheel's glide reports only its end).
    signal userScrolled(real offset)
    // "Add meeting" of the empty state and "View all" of the recent meetings.
    signal addMeetingRequested()

    readonly property color divider: Colors.border

    SpacesListShimmerLoading {
        objectName: "overviewLoading"
        visible: root.face === "loading"
        running: visible
        width: root.width
        rowCount: 3
    }

    SpaceEmptyStateScreen {
        objectName: "overviewEmpty"
        visible: root.face === "empty"
        anchors.fill: parent
        title: "Nothing to summarize yet"
        subtitle: "Add a meeting to this space and Mirel will generate momentum, decisions, and an execution board automatically."
        buttonLabel: "Add meeting"
        icon: "spaces_file"
        fullWidth: false
        onButtonClicked: root.addMeetingRequested()
    }

    // A white card with the shared card shadow; its content goes in `data`.
    component ShadowCard: Item {
        id: shadowCard
        default property alias content: cardBox.data
        property real contentHeight: 0
        width: parent ? parent.width : 0
        height: cardBox.height
        KitShadow {
            target: cardBox
            radius: 12
            shadows: UIKitScope.theme ? UIKitScope.theme.cardShadow : []
        }
        Rectangle {
            id: cardBox
            width: shadowCard.width
            height: shadowCard.contentHeight
            radius: 12
            color: Colors.surface
        }
    }

    component Gap: Item {
        width: 1
    }

    Flickable {
        id: flick
        objectName: "overviewSections"
        visible: root.face === "sections"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        onContentYChanged: if (dragging) root.userScrolled(contentY)
        onMovementEnded: root.userScrolled(contentY)

        Column {
            id: column
            width: flick.width

            ShadowCard {
                objectName: "overviewMomentumCard"
                contentHeight: cardColumn.implicitHeight

                Column {
                    id: cardColumn
                    x: 16
                    width: parent.width - 32

                    Gap { height: 16 }
                    Item {
                        width: parent.width
                        height: Math.max(momentumTitle.implicitHeight, lastUpdated.implicitHeight)
                        InterText {
                            id: momentumTitle
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            fontSize: 16
                            fontWeight: 700
                            wrapMode: Text.NoWrap
                            text: "Momentum"
                        }
                        InterText {
                            id: lastUpdated
                            objectName: "overviewLastUpdated"
                            anchors.right: parent.right
                            anchors.left: momentumTitle.right
                            anchors.leftMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            visible: text.length > 0
                            fontSize: 14
                            color: Colors.textTertiary
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                            text: root.momentum.lastUpdated ? root.momentum.lastUpdated : ""
                        }
                    }
                    Gap { height: 12 }
                    BarWithStatus {
                        objectName: "overviewMomentumBar"
                        width: parent.width
                        bar: root.momentum.bar ? root.momentum.bar : ({})
                    }
                    Column {
                        objectName: "overviewDrivers"
                        width: parent.width
                        visible: root.drivers.length > 0
                        Gap { height: 20 }
                        Rectangle { width: parent.width; height: 1; color: root.divider }
                        Gap { height: 20 }
                        InterText {
                            fontSize: 16
                            fontWeight: 500
                            text: "Momentum drivers"
                        }
                        Gap { height: 12 }
                        Column {
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: root.drivers
                                delegate: Item {
                                    required property var modelData
                                    required property int index
                                    width: parent.width
                                    height: driverText.implicitHeight
                                    SvgIcon {
                                        y: 9
                                        name: "ic_dot"
                                        size: 5
                                    }
                                    InterText {
                                        id: driverText
                                        objectName: "overviewDriver_" + index
                                        x: 13
                                        width: parent.width - 13
                                        fontSize: 16
                                        color: Colors.textTertiary
                                        wrapMode: Text.NoWrap
                                        elide: Text.ElideRight
                                        text: modelData
                                    }
                                }
                            }
                        }
                    }
                    Gap { height: 16 }
                }
            }

            Repeater {
                model: root.model ? root.model.sections : []
                delegate: Column {
                    id: section
                    required property var modelData
                    readonly property string key: modelData.key
                    objectName: "overviewSection_" + key
                    width: column.width

                    Gap { height: 16 }
                    Item {
                        width: parent.width
                        height: Math.max(sectionTitle.implicitHeight, toggle.height)
                        InterText {
                            id: sectionTitle
                            objectName: "overviewSectionTitle_" + section.key
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            fontSize: 16
                            fontWeight: 700
                            wrapMode: Text.NoWrap
                            text: section.modelData.title
                        }
                        Item {
                            id: toggle
                            objectName: "overviewToggle_" + section.key
                            visible: section.modelData.showToggle
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: toggleText.implicitWidth + 8
                            height: toggleText.implicitHeight + 8
                            InterText {
                                id: toggleText
                                objectName: "overviewToggleText_" + section.key
                                x: 4
                                y: 4
                                fontSize: 14
                                fontWeight: 500
                                wrapMode: Text.NoWrap
                                text: section.modelData.toggleText
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: if (root.model) root.model.toggleSection(section.key)
                            }
                        }
                    }
                    Gap { height: 16 }
                    ShadowCard {
                        contentHeight: rows.implicitHeight + 40
                        Column {
                            id: rows
                            x: 16
                            y: 20
                            width: parent.width - 32
                            Repeater {
                                model: section.modelData.rows
                                delegate: Column {
                                    id: row
                                    required property var modelData
                                    required property int index
                                    width: rows.width
                                    Column {
                                        width: parent.width
                                        visible: row.index > 0
                                        Gap { height: 16 }
                                        Rectangle { width: parent.width; height: 1; color: root.divider }
                                        Gap { height: 16 }
                                    }
                                    Item {
                                        width: parent.width
                                        height: Math.max(24, rowText.implicitHeight)
                                        SvgIcon {
                                            name: section.modelData.icon
                                            size: 24
                                            color: Colors.textPrimary
                                        }
                                        Column {
                                            id: rowText
                                            x: 40
                                            width: parent.width - 40
                                            InterText {
                                                objectName: "overviewRowTitle_" + section.key + "_" + row.index
                                                width: parent.width
                                                fontSize: 16
                                                fontWeight: 500
                                                maximumLineCount: 2
                                                elide: Text.ElideRight
                                                text: row.modelData.title
                                            }
                                            Gap { height: 8 }
                                            InterText {
                                                objectName: "overviewRowDetail_" + section.key + "_" + row.index
                                                width: parent.width
                                                fontSize: 14
                                                color: Colors.textHint
                                                text: row.modelData.detail
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Column {
                id: recent
                objectName: "overviewRecentMeetings"
                width: parent.width
                readonly property var cards: root.model ? root.model.recentMeetings : []
                visible: cards.length > 0

                Gap { height: 16 }
                Item {
                    width: parent.width
                    height: Math.max(recentTitle.implicitHeight, recentViewAll.implicitHeight)
                    InterText {
                        id: recentTitle
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        fontSize: 16
                        fontWeight: 700
                        wrapMode: Text.NoWrap
                        text: "Recent meetings in this space"
                    }
                    InterText {
                        id: recentViewAll
                        objectName: "overviewRecentViewAll"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        fontSize: 14
                        fontWeight: 500
                        wrapMode: Text.NoWrap
                        text: "View all"
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.addMeetingRequested()
                        }
                    }
                }
                Gap { height: 16 }
                Column {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: recent.cards
                        delegate: SpaceMeetingsCard {
                            required property var modelData
                            required property int index
                            objectName: "overviewRecentMeeting_" + index
                            width: parent.width
                            card: modelData
                            onTapped: if (root.model) root.model.openRecentMeeting(index)
                        }
                    }
                }
            }
        }
    }
}

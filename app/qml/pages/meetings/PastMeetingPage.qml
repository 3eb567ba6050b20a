import QtQuick
import QtQuick.Controls.Basic
import QtQml.Models
import Mirel
import "../../ui_kit"

// A past meeting over PastMeetingScreenModel: back and title, the kit's segmented bar over the
// pages "Insights" (the meeting's insights, asked for at opening), the wave (the conversation,
// paged as it scrolls) and "Stats" (six tiles; the two with a chevron open pages).
Rectangle {
    id: root
    objectName: "pastMeetingPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    property int tabIndex: 0
    readonly property QtObject conversation: viewModel ? viewModel.conversation : null
    color: Colors.background

    // The conversation's loading block: three bars 8 high, 80, 240 and 160 wide.
    component ConversationSkeleton: Column {
        spacing: 8
        Rectangle { width: 80; height: 8; radius: 4; color: Colors.shimmerBase }
        Rectangle { width: 240; height: 8; radius: 4; color: Colors.shimmerHighlight }
        Rectangle { width: 160; height: 8; radius: 4; color: Colors.shimmerBase }
    }

    Rectangle {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.background
        IosBack {
            id: back
            objectName: "pastMeetingBack"
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            action: function () { if (root.viewModel) root.viewModel.back() }
        }
        MontTextSemiBold {
            objectName: "pastMeetingTitle"
            anchors { left: back.right; right: more.left; verticalCenter: parent.verticalCenter }
            text: root.viewModel ? root.viewModel.title : ""
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
        // The more button has no action here.
        MoreButton {
            id: more
            objectName: "pastMeetingMore"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        }
    }

    TabController {
        id: tabController
        objectName: "pastMeetingTabs"
        length: 3
        onIndexChanged: root.tabIndex = index
    }
    Component.onCompleted: {
        tabController.index = root.tabIndex
        pages.positionViewAtIndex(root.tabIndex, ListView.Beginning)
    }

    // The kit's segmented bar, 20 in from the sides and 10 below the app bar.
    SegmentedTabControl {
        id: tabBar
        objectName: "pastMeetingTabBar"
        anchors { top: appBar.bottom; topMargin: 10; left: parent.left; right: parent.right; leftMargin: 20; rightMargin: 20 }
        controller: tabController
        tabs: [{ label: "Insights", flex: 1 }, { label: "", flex: 1, iconAsset: "assets/images/ic_wave.webp" },
               { label: "Stats", flex: 1 }]
    }

    // The three pages side by side, 50 below the bar; a drag sideways turns them.
    TabPageView {
        id: pages
        objectName: "pastMeetingPages"
        anchors { top: tabBar.bottom; topMargin: 50; left: parent.left; right: parent.right; bottom: parent.bottom }
        controller: tabController
        boundsBehavior: Flickable.DragAndOvershootBounds
        model: ObjectModel {
            Item {
                objectName: "pastInsightsTab"
                width: pages.width; height: pages.height
                readonly property QtObject insights: root.viewModel ? root.viewModel.insights : null
                Text {
                    textFormat: Text.PlainText
                    objectName: "pastInsightsStatus"
                    visible: text.length > 0
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: parent.insights ? parent.insights.statusText : ""
                    font: TextStyles.font("Mont", 14, 400); color: Colors.textPrimary
                }
                ListView {
                    id: insightList
                    objectName: "pastInsightsList"
                    anchors { fill: parent; margins: 2; leftMargin: 20; rightMargin: 20 }
                    visible: count > 0
                    clip: true
                    spacing: 8
                    model: parent.insights ? parent.insights.entryModel : null
                    // An entry: its title with a chevron; open, its text below.
                    delegate: Rectangle {
                        required property var modelData
                        required property int index
                        objectName: "past_insight_" + index
                        width: ListView.view ? ListView.view.width : 0
                        height: entryColumn.height + 32
                        radius: 12
                        color: Colors.surface
                        border.color: Colors.border
                        Column {
                            id: entryColumn
                            x: 16; y: 16
                            width: parent.width - 32
                            spacing: 8
                            Item {
                                width: parent.width; height: Math.max(entryTitle.height, 20)
                                Text {
                                    id: entryTitle
                                    textFormat: Text.PlainText
                                    anchors { left: parent.left; right: chevron.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                                    wrapMode: Text.Wrap
                                    text: modelData.title
                                    font: TextStyles.font("Inter", 16, 600); color: Colors.textPrimary
                                }
                                SvgIcon {
                                    id: chevron
                                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                                    name: "0xE15F"; size: 20; color: Colors.textSecondary
                                    rotation: modelData.expanded ? 90 : 0
                                }
                            }
                            Text {
                                objectName: "past_insight_body_" + index
                                textFormat: Text.PlainText
                                visible: modelData.expanded && modelData.body.length > 0
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: modelData.body
                                font: TextStyles.font("Inter", 14, 400); color: Colors.textSecondary
                            }
                        }
                        TapHandler { onTapped: if (insightList.parent.insights) insightList.parent.insights.toggle(index) }
                    }
                }
            }

            Item {
                objectName: "pastConversationTab"
                width: pages.width; height: pages.height
                ConversationSkeleton {
                    objectName: "pastConversationShimmer"
                    x: 20
                    visible: root.conversation ? root.conversation.loading && root.conversation.lineModel.count === 0 : false
                }
                Column {
                    objectName: "pastConversationError"
                    visible: root.conversation ? root.conversation.hasError && !root.conversation.loading : false
                    anchors.centerIn: parent
                    spacing: 8
                    Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Failed to load transcript"; font: TextStyles.font("Inter", 16, 400); color: Colors.textPrimary }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.conversation ? root.conversation.errorMessage : ""; textFormat: Text.PlainText
                        font: TextStyles.font("Inter", 13, 400); color: Colors.textSecondary
                    }
                    Button {
                        objectName: "pastConversationRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Retry"; flat: true
                        onClicked: root.conversation.retry()
                    }
                }
                ListView {
                    id: lines
                    objectName: "pastConversationList"
                    visible: root.conversation ? !root.conversation.hasError && !(root.conversation.loading && root.conversation.lineModel.count === 0) : false
                    anchors { fill: parent; leftMargin: 20; rightMargin: 20 }
                    topMargin: 8; bottomMargin: 100
                    clip: true
                    model: root.conversation ? root.conversation.lineModel : null
                    onContentYChanged: if (root.conversation && visible)
                        root.conversation.scrolled(contentY - originY, Math.max(0, contentHeight - height))
                    // One speaker line per utterance, padded 4 at the sides and 10 above and below.
                    delegate: Item {
                        required property var modelData
                        width: ListView.view ? ListView.view.width : 0
                        height: line.implicitHeight + 20
                        MessageTextWidget {
                            id: line
                            objectName: "pastConversationLine"
                            x: 4
                            y: 10
                            width: parent.width - 8
                            label: modelData.speaker
                            value: modelData.text
                        }
                    }
                    // While the next page loads: two loading blocks with 20 below.
                    footer: Column {
                        objectName: "pastConversationLoadingMore"
                        width: lines.width
                        visible: !!root.conversation && root.conversation.loadingMore
                        height: visible ? implicitHeight : 0
                        spacing: 8
                        bottomPadding: 20
                        ConversationSkeleton {}
                        ConversationSkeleton {}
                    }
                }
            }

            Flickable {
                id: stats
                objectName: "pastStats"
                width: pages.width; height: pages.height
                contentHeight: statsBox.height + 16 + 80
                clip: true
                Rectangle {
                    id: statsBox
                    x: 16; y: 16
                    width: stats.width - 32
                    height: tiles.height
                    radius: 12; color: "transparent"; border.color: Colors.border; border.width: 1
                    clip: true
                    Column {
                        id: tiles
                        width: parent.width
                        Repeater {
                            model: root.viewModel ? root.viewModel.statsTiles : []
                            delegate: Item {
                                required property var modelData
                                required property int index
                                objectName: "statsTile" + index
                                width: tiles.width
                                height: tileColumn.height + 32
                                Rectangle {
                                    visible: index > 0
                                    anchors { top: parent.top; left: parent.left; right: parent.right; leftMargin: 16; rightMargin: 16 }
                                    height: 1; color: Colors.border
                                }
                                Column {
                                    id: tileColumn
                                    x: 16; y: 16
                                    width: parent.width - 32
                                    spacing: 4
                                    Item {
                                        width: parent.width; height: tileTitle.height
                                        Text {
                                            id: tileTitle
                                            textFormat: Text.PlainText
                                            anchors.left: parent.left
                                            text: modelData.title; font: TextStyles.font("Inter", 16, 600); color: Colors.textSecondary
                                        }
                                        Text {
                                            textFormat: Text.PlainText
                                            objectName: "statsTileValue" + index
                                            visible: modelData.value.length > 0
                                            anchors.right: parent.right
                                            text: modelData.value; font: TextStyles.font("Inter", 16, 600); color: Colors.metric
                                        }
                                        SvgIcon {
                                            objectName: "statsTileChevron" + index
                                            visible: modelData.value.length === 0 && modelData.hasChevron
                                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                                            name: "0xE15F"; size: 20; color: Colors.textSecondary
                                        }
                                    }
                                    Text {
                                        textFormat: Text.PlainText
                                        visible: modelData.description.length > 0
                                        width: parent.width; wrapMode: Text.Wrap
                                        text: modelData.description; font: TextStyles.font("Inter", 14, 400); color: Colors.textSecondary
                                    }
                                }
                                TapHandler { onTapped: if (root.viewModel) root.viewModel.tapTile(index) }
                            }
                        }
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// A past meeting over PastMeetingScreenModel: back and title, the tabs "Insights", the wave
// (the conversation, paged as it scrolls) and "Stats" (six tiles; the two with a chevron open pages).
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

    Row {
        id: tabs
        anchors { top: appBar.bottom; horizontalCenter: parent.horizontalCenter }
        spacing: 8
        Repeater {
            model: ["Insights", "", "Stats"]
            delegate: Rectangle {
                required property int index
                required property string modelData
                objectName: "pastMeetingTab" + index
                width: 100; height: 36; radius: 18
                color: root.tabIndex === index ? Colors.textPrimary : Colors.surface
                Text {
                    textFormat: Text.PlainText
                    visible: modelData.length > 0
                    anchors.centerIn: parent; text: modelData; font: TextStyles.font("Inter", 14, 400)
                    color: root.tabIndex === index ? Colors.textOnColor : Colors.textPrimary
                }
                SvgIcon {
                    visible: modelData.length === 0
                    anchors.centerIn: parent; name: "ic_wave"; size: 20
                    color: root.tabIndex === index ? Colors.textOnColor : Colors.textPrimary
                }
                TapHandler { onTapped: root.tabIndex = index }
            }
        }
    }

    Item {
        id: body
        anchors { top: tabs.bottom; topMargin: 16; left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: 20; rightMargin: 20 }

        Text {
            textFormat: Text.PlainText
            objectName: "pastInsightsEmpty"
            visible: root.tabIndex === 0
            anchors.centerIn: parent
            text: root.viewModel ? root.viewModel.insightsText : ""
            font: TextStyles.font("Inter", 14, 400); color: Colors.textSecondary
        }

        Item {
            anchors.fill: parent
            visible: root.tabIndex === 1
            Column {
                objectName: "pastConversationShimmer"
                visible: root.conversation ? root.conversation.loading && root.conversation.lineModel.count === 0 : false
                spacing: 8
                Rectangle { width: 80; height: 8; radius: 4; color: Colors.shimmerBase }
                Rectangle { width: 240; height: 8; radius: 4; color: Colors.shimmerHighlight }
                Rectangle { width: 160; height: 8; radius: 4; color: Colors.shimmerBase }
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
                anchors.fill: parent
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
                footer: Item {
                    width: lines.width; height: root.conversation && root.conversation.loadingMore ? 40 : 0
                    KitSpinner { anchors.centerIn: parent; visible: parent.height > 0 }
                }
            }
        }

        Flickable {
            id: stats
            objectName: "pastStats"
            visible: root.tabIndex === 2
            anchors.fill: parent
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

import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"
import "../meetings"
import "../chat"

// The meeting insights page over MeetingInsightsPageModel: a white app bar (back, the meeting
// name that opens the rename overlay, share and menu), then by the model's `content` the
// generate card, the skeleton, the insights column, the error or empty view, or the offline
// placeholder. Pulling past the top refreshes. Sheets and dialogs sit in their own layer.
Rectangle {
    id: root
    objectName: "meetingInsightsPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property string content: viewModel ? viewModel.content : "shimmer"
    // What the reader opened, by card ("text:<id>", "list:<id>") and each list's open evidence
    // ("evidence:<id>"): a new answer makes the cards anew, and they open as they were.
    property var openCards: ({})
    function openEvidenceOf(key) {
        if (!openCards[key])
            openCards[key] = ({})
        return openCards[key]
    }
    color: Colors.background

    // Scrolls to the first list section of a type (the metric pills).
    function scrollToSection(type) {
        if (!viewModel) return
        const index = viewModel.scrollTargetIndex(type)
        if (index < 0) return
        const item = listRepeater.itemAt(index)
        if (!item) return
        // The box's top on the page, under the 72 high app bar as the offset rule expects.
        const top = item.mapToItem(root, 0, 0).y
        scrollAnimation.to = viewModel.scrollOffsetFor(flick.contentY, top, 0, Math.max(0, flick.contentHeight - flick.height))
        scrollAnimation.restart()
    }

    NumberAnimation {
        id: scrollAnimation
        target: flick
        property: "contentY"
        duration: 500
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }

    Rectangle {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 72
        color: Colors.surface
        SvgIcon {
            objectName: "insightsBack"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            name: "0xE093"
            size: 20
            color: Colors.textPrimary
            TapHandler { onTapped: if (root.viewModel) root.viewModel.back() }
        }
        InterText {
            objectName: "insightsTitle"
            anchors { left: parent.left; right: parent.right; leftMargin: 64; rightMargin: 88; verticalCenter: parent.verticalCenter }
            horizontalAlignment: Text.AlignHCenter
            text: root.viewModel ? root.viewModel.title : ""
            textFormat: Text.PlainText
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            fontSize: 18
            fontWeight: 600
            color: Colors.textPrimary
            TapHandler { onTapped: if (root.viewModel) root.viewModel.openRename() }
        }
        Row {
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 12
            SvgIcon {
                objectName: "insightsShare"
                name: "assets/images/share-06.svg"
                size: 20
                TapHandler { onTapped: if (root.viewModel) root.viewModel.share() }
            }
            SvgIcon {
                objectName: "insightsMenu"
                anchors.verticalCenter: parent.verticalCenter
                name: "md_more_vert"
                size: 24
                color: Colors.textPrimary
                TapHandler { onTapped: if (root.viewModel) root.viewModel.openMenu() }
            }
        }
    }

    Item {
        id: body
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        NoInternetAvailable {
            objectName: "insightsOffline"
            visible: root.content === "offline"
            anchors.fill: parent
            message: "Connect to the internet to load meeting insights."
            showGoBack: true
            onRetry: if (root.viewModel) root.viewModel.retry()
            onGoBack: if (root.viewModel) root.viewModel.back()
        }

        MeetingInsightsShimmerLoading {
            objectName: "insightsShimmer"
            visible: root.content === "shimmer"
            anchors.fill: parent
        }

        Flickable {
            id: flick
            objectName: "insightsScroll"
            visible: root.content !== "offline" && root.content !== "shimmer"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 32
            clip: true
            onDragEnded: if (contentY < -60 && root.viewModel) root.viewModel.pullToRefresh()
            // The chat button follows the offset while the user drags and when a scroll comes
            // to rest (a flick's or the wheel's glide reports only its end).
            onContentYChanged: if (dragging && chatFab.fab) chatFab.fab.onUserScroll(contentY)
            onMovementEnded: if (chatFab.fab) chatFab.fab.onUserScroll(contentY)
            ScrollBar.vertical: ScrollBar {}

            // The pull's ring (stroke 2), turning while the page reloads.
            CircularProgress {
                objectName: "insightsRefreshing"
                color: Colors.textPrimary
                strokeWidth: 2
                width: 20
                height: 20
                visible: !!root.viewModel && root.viewModel.refreshing
                anchors.horizontalCenter: parent.horizontalCenter
                y: 40
            }

            Column {
                id: column
                x: 16
                y: 16
                width: flick.width - 32

                SolvaneGenerateCard {
                    objectName: "insightsGenerateCard"
                    visible: root.content === "card"
                    width: column.width
                    content: root.viewModel ? root.viewModel.card : ({})
                    onGenerateRequested: root.viewModel.generate()
                    onRetryRequested: root.viewModel.checkGeneration()
                }

                // The error view: a 64 error icon, 24 above the title, 8 above the message, 16
                // above "Retry" (the column's own 16 is the view's padding).
                Column {
                    objectName: "insightsError"
                    visible: root.content === "error"
                    width: column.width
                    SvgIcon {
                        objectName: "insightsErrorIcon"
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "md_error_outline"; size: 64; color: Colors.textSecondary
                    }
                    Item { width: 1; height: 24 }
                    InterText {
                        objectName: "insightsErrorTitle"
                        width: parent.width; horizontalAlignment: Text.AlignHCenter
                        text: "Meeting Insights Cannot Be Shown"; fontSize: 18; fontWeight: 600; color: Colors.textPrimary
                    }
                    Item { width: 1; height: 8 }
                    InterText {
                        objectName: "insightsErrorText"
                        width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: root.viewModel ? root.viewModel.errorText : ""
                        fontSize: 14; color: Colors.textSecondary
                    }
                    Item { width: 1; height: 16 }
                    InterText {
                        objectName: "insightsRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Retry"; fontSize: 14; color: Colors.brand
                        TapHandler { onTapped: root.viewModel.retry() }
                    }
                }

                InterText {
                    objectName: "insightsEmpty"
                    visible: root.content === "empty"
                    width: column.width
                    topPadding: 16
                    horizontalAlignment: Text.AlignHCenter
                    text: "Insights were not generated"
                    fontSize: 16
                    color: Colors.textPrimary
                }

                Column {
                    id: insights
                    objectName: "insightsContent"
                    visible: root.content === "insights"
                    width: column.width
                    readonly property var vm: root.content === "insights" ? root.viewModel : null

                    InsightMetricPills {
                        objectName: "insightsPills"
                        width: insights.width
                        actionItems: insights.vm ? insights.vm.metrics.actionItems : 0
                        risks: insights.vm ? insights.vm.metrics.risks : 0
                        decisions: insights.vm ? insights.vm.metrics.decisions : 0
                        onActionItemsTap: function() { root.scrollToSection("action") }
                        onRisksTap: function() { root.scrollToSection("red_flag") }
                        onDecisionsTap: function() { root.scrollToSection("decision") }
                    }
                    Item { width: 1; height: 24 }
                    InsightTldr {
                        objectName: "insightsTldr"
                        visible: !!insights.vm && !!insights.vm.tldr.visible
                        width: insights.width
                        tldr: insights.vm ? insights.vm.tldr : ({})
                        onEvidenceRequested: insights.vm.openEvidence(insights.vm.tldr.evidence)
                        onFrameRequested: insights.vm.frame()
                    }
                    Item { width: 1; height: 16; visible: !!insights.vm && !!insights.vm.tldr.visible }
                    InsightInfoTable {
                        objectName: "insightsInfo"
                        width: insights.width
                        info: insights.vm ? insights.vm.info : ({})
                        onParticipantsRequested: insights.vm.openParticipants()
                        onFilesRequested: insights.vm.openFiles()
                    }
                    Item { width: 1; height: 24 }
                    InsightAudioPlayer {
                        objectName: "insightsPlayer"
                        visible: !!insights.vm && !!insights.vm.player
                        width: insights.width
                        player: insights.vm ? insights.vm.player : null
                    }
                    Item { width: 1; height: 24; visible: !!insights.vm && !!insights.vm.player }
                    Repeater {
                        model: insights.vm ? insights.vm.markdownSections : []
                        delegate: Column {
                            required property var modelData
                            width: insights.width
                            InsightText {
                                readonly property string cardKey: "text:" + (modelData.id || modelData.index)
                                objectName: "insightText_" + modelData.index
                                expanded: !!root.openCards[cardKey]
                                onExpandedChanged: root.openCards[cardKey] = expanded
                                width: insights.width
                                section: modelData
                                markdown: root.viewModel ? root.viewModel.markdown : null
                                onEditRequested: root.viewModel.openNarrativeEditor()
                            }
                            Item { width: 1; height: 16 }
                        }
                    }
                    Repeater {
                        id: listRepeater
                        model: insights.vm ? insights.vm.listSections : []
                        delegate: Column {
                            required property var modelData
                            width: insights.width
                            InsightList {
                                readonly property string cardKey: "list:" + (modelData.id || modelData.index)
                                objectName: "insightList_" + modelData.index
                                expanded: !!root.openCards[cardKey]
                                onExpandedChanged: root.openCards[cardKey] = expanded
                                openEvidence: root.openEvidenceOf("evidence:" + (modelData.id || modelData.index))
                                width: insights.width
                                section: modelData
                                editable: !!modelData.editable
                                onEditRequested: root.viewModel.openListEditor(modelData.index)
                            }
                            Item { width: 1; height: 16 }
                        }
                    }
                    InsightExpandableSectionGroup {
                        objectName: "insightsAncillary"
                        width: insights.width
                        sections: insights.vm ? insights.vm.ancillarySections : []
                        markdown: root.viewModel ? root.viewModel.markdown : null
                    }
                    Item { width: 1; height: 24; visible: !!insights.vm && insights.vm.ancillarySections.length > 0 }
                    MeetingNoteExpandableSection {
                        objectName: "insightsNotes"
                        width: insights.width
                        notes: insights.vm ? insights.vm.notes : []
                        onEditRequested: (index) => root.viewModel.openNote(index)
                    }
                    Item { width: 1; height: 24; visible: !!insights.vm && insights.vm.notes.length > 0 }
                    Item { width: 1; height: 16 }
                }
            }
        }

        // The meeting chat button, folding while the page is scrolled down.
        AnimatedChatFab {
            id: chatFab
            objectName: "insightsChatButton"
            visible: root.content !== "offline"
            fab: root.viewModel ? root.viewModel.chatFab : null
            anchors {
                right: parent.right
                bottom: parent.bottom
                rightMargin: fab ? fab.rightMargin : 0
                bottomMargin: fab ? fab.bottomMargin : 16
            }
            width: implicitWidth
            height: implicitHeight
        }
    }

    InsightsSheetLayer {
        objectName: "insightsSheets"
        anchors.fill: parent
        vm: root.viewModel
    }
}

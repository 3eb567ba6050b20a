import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"
import "../chat"

// The transcript right after a recording, over VoiceNoteTranscriptScreen (`viewModel`) and its
// VoiceNoteTranscriptViewModel. A white bar with the back arrow, the session title and, once the
// meeting is known, the delete button; three skeleton cards until segments arrive, then the status
// block (placeholder or one banner) over the transcript card; the chat button bottom right.
Rectangle {
    id: root
    objectName: "voiceNoteTranscriptPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property QtObject vm: viewModel ? viewModel.viewModel : null
    readonly property bool hasMeeting: vm ? vm.meetingId.length > 0 : false
    readonly property bool showsLoading: !vm || vm.isLoading || !vm.hasSegments
    color: Colors.background

    QtObject {
        id: pulse
        property real value: 1
    }
    SequentialAnimation {
        // Pulses only while shown in a shown window.
        running: root.visible && root.Window.window !== null && root.Window.window.visible
                 && (root.showsLoading || (root.vm && root.vm.banner === "placeholder"))
        loops: Animation.Infinite
        NumberAnimation { target: pulse; property: "value"; from: 1; to: 0.45; duration: 700; easing.type: Easing.InOutQuad }
        NumberAnimation { target: pulse; property: "value"; from: 0.45; to: 1; duration: 700; easing.type: Easing.InOutQuad }
        onRunningChanged: if (!running) pulse.value = 1
    }

    component Bone: Rectangle {
        radius: 4
        color: "#FFE8E8EC"
        opacity: pulse.value
    }
    // A bar of the transcript skeletons: #EEEDED at half opacity, rounded 6.
    component SkeletonBar: Rectangle {
        radius: 6
        color: Colors.border
        opacity: 0.5 * pulse.value
    }

    Rectangle {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.surface
        SvgIcon {
            objectName: "transcriptBack"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            name: "0xE093"
            size: 20
            color: Colors.inkBlack
            TapHandler { onTapped: if (root.viewModel) root.viewModel.back() }
        }
        InterText {
            objectName: "transcriptTitle"
            anchors { centerIn: parent }
            width: Math.min(implicitWidth, parent.width - 128)
            text: root.viewModel ? root.viewModel.title : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            fontSize: 16
            fontWeight: 500
            color: Colors.textPrimary
        }
        Item {
            objectName: "transcriptDelete"
            visible: root.hasMeeting
            width: 40
            height: 40
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            InkWell { radius: 20; pressed: deleteTap.pressed }
            SvgIcon {
                anchors.centerIn: parent
                name: "assets/images/trash-01.svg"
                size: 24
                color: Colors.textSecondary
            }
            TapHandler { id: deleteTap; onTapped: if (root.viewModel) root.viewModel.deleteRecording() }
        }
    }

    Column {
        objectName: "transcriptLoading"
        visible: root.showsLoading
        anchors { top: appBar.bottom; left: parent.left; right: parent.right
                  leftMargin: 16; rightMargin: 16; topMargin: 8 }
        spacing: 12
        Repeater {
            model: 3
            delegate: Column {
                id: skeleton
                width: root.width - 32
                SkeletonBar { objectName: "transcriptSkeletonBar"; width: 70; height: 12 }
                Item { width: 1; height: 10 }
                SkeletonBar { width: skeleton.width; height: 14 }
                Item { width: 1; height: 6 }
                SkeletonBar { width: skeleton.width * 0.9; height: 14 }
                Item { width: 1; height: 6 }
                SkeletonBar { width: skeleton.width * 0.75; height: 14 }
            }
        }
    }

    // Always scrolls; pulled down past its top (or the wheel turned up there) it polls once more,
    // the spinner in #535353 resting 40 below the top.
    PageScrollLayout {
        id: transcriptScroll
        objectName: "transcriptList"
        visible: !root.showsLoading
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        horizontalPadding: 16
        bottomGap: 216
        spinnerTop: 40
        spinnerColor: "#535353"
        // The spinner turns until the poll is done (which may be at once, before the kit page
        // asks to be told).
        property var refreshDone: null
        property bool refreshEnded: false
        refreshAction: function() {
            if (!root.vm)
                return undefined
            refreshDone = null
            refreshEnded = false
            root.vm.pullToRefresh()
            return { then: function(done) {
                if (transcriptScroll.refreshEnded)
                    done()
                else
                    transcriptScroll.refreshDone = done
            } }
        }
        Connections {
            target: root.vm
            function onRefreshFinished() {
                const done = transcriptScroll.refreshDone
                transcriptScroll.refreshDone = null
                transcriptScroll.refreshEnded = true
                if (done)
                    done()
            }
        }

        Item { width: 1; height: 16 }

        Column {
            id: content
            width: parent.width
            spacing: 0

            Column {
                objectName: "transcriptStatusBlock"
                width: parent.width
                visible: root.vm ? root.vm.banner.length > 0 : false
                // Gaps are items of their own: a column leaves out a zero-height item and the
                // spacing around it.
                spacing: 0
                Bone { visible: root.vm && root.vm.banner === "placeholder"; width: parent.width; height: 72; radius: 8 }
                Item { visible: root.vm && root.vm.banner === "placeholder"; width: 1; height: 12 }
                Bone { visible: root.vm && root.vm.banner === "placeholder"; width: parent.width; height: 72; radius: 8 }
                Item { visible: root.vm && root.vm.banner === "info"; width: 1; height: 12 }
                Rectangle {
                    objectName: "transcriptBanner"
                    readonly property string kind: root.vm ? root.vm.banner : ""
                    visible: kind === "neutral" || kind === "warning" || kind === "info"
                    width: parent.width
                    height: bannerText.implicitHeight + 24
                    radius: 8
                    color: kind === "warning" ? Colors.warningSurface : kind === "info" ? Colors.accentSurface : Colors.border
                    InterText {
                        id: bannerText
                        objectName: "transcriptBannerText"
                        x: 16
                        y: 12
                        width: parent.width - 32
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: root.vm ? root.vm.bannerText : ""
                        font: Typography.bodyM.font
                        lineHeightMode: Text.FixedHeight
                        lineHeight: Typography.bodyM.pixelSize * Typography.bodyM.lineHeight
                        color: parent.kind === "warning" ? Colors.warning : parent.kind === "info" ? Colors.accent : Colors.textTertiary
                    }
                }
                Item { objectName: "transcriptStatusGap"; width: 1; height: 12 }   // the block's gap before the card
            }

            Rectangle {
                objectName: "transcriptCard"
                width: parent.width
                height: segments.implicitHeight + 32
                radius: 16
                color: Colors.surface
                border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
                border.color: Colors.border
                Column {
                    id: segments
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 20
                    Repeater {
                        objectName: "transcriptSegments"
                        model: root.vm ? root.vm.segmentModel : null
                        delegate: Column {
                            width: segments.width
                            spacing: 6
                            InterText {
                                width: parent.width
                                wrapMode: Text.WordWrap
                                textFormat: Text.PlainText
                                text: modelData.text
                                fontSize: 14
                                lineHeightMultiple: 1.35
                                color: Colors.textPrimary
                            }
                            InterText {
                                textFormat: Text.PlainText
                                text: modelData.time
                                fontSize: 12
                                fontWeight: 400
                                color: Colors.textSecondary
                            }
                        }
                    }
                }
            }
        }
    }

    // The meeting chat, once the meeting is known.
    ChatIcon {
        id: chat
        objectName: "transcriptChat"
        visible: root.hasMeeting
        anchors { right: parent.right; rightMargin: chat.location.right; bottom: parent.bottom; bottomMargin: chat.location.bottom }
        onClicked: if (root.viewModel) root.viewModel.openChat()
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Mirel
import "../../ui_kit"

// The live recording screen over VoiceNoteScreenModel (`viewModel`): app bar with the title and
// the delete button; captions off: the large timer, the waveform and the status pill; captions
// on: the compact header, the "Live transcribe" row, the two language buttons and the captions.
// The recorder sheet sits at the bottom (slot `recorderSheetSlot`).
Rectangle {
    id: root
    objectName: "voiceNoteScreenPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property QtObject vm: viewModel
    readonly property bool captionsOn: vm ? vm.liveTranscribe : false
    readonly property bool active: vm ? vm.activelyRecording : false
    readonly property bool startFailed: vm ? vm.startFailed : false
    color: Colors.background

    // ---- pieces ----

    component PauseResumeButton: Rectangle {
        id: button
        property bool compact: false
        objectName: compact ? "compactPauseResume" : "pauseResume"
        radius: 48
        color: root.active ? Colors.surface : Colors.success
        border.width: root.active ? 1 : 0
        border.color: Colors.textTertiary
        implicitWidth: label.implicitWidth + (compact ? 32 : 40)
        implicitHeight: label.implicitHeight + (compact ? 12 : 16)
        InterText {
            id: label
            anchors.centerIn: parent
            text: root.vm ? root.vm.actionText : "Resume"
            fontSize: button.compact ? 14 : 16
            fontWeight: 500
            letterSpacingValue: -0.32
            wrapMode: Text.NoWrap
            color: root.active ? Colors.textTertiary : Colors.textOnColor
        }
        TapHandler { onTapped: if (root.vm) root.vm.pauseOrResume() }
    }

    // One painted strip: a new level redraws it once (LevelBars).
    component WaveStrip: LevelBars {
        property real stripHeight: 78
        implicitHeight: stripHeight
        levels: root.vm && visible ? root.vm.waveform : []
        color: root.active ? Colors.danger : Colors.textHint
    }

    // HH : MM : SS. The large timer draws the hours and their separator in grey (`twoTone`), the
    // compact one in a single colour; both all grey while the recorder is paused.
    component TimerText: Row {
        id: timer
        property int size: 40
        property real spacingValue: -0.48
        property real lineHeightValue: 0
        property bool twoTone: true
        readonly property bool lit: !root.vm || !root.vm.paused
        InterText {
            objectName: "timerHours"
            // A line height of 1: a box as tall as the font size, the line centred in it.
            height: timer.lineHeightValue > 0 ? timer.size * timer.lineHeightValue : implicitHeight
            verticalAlignment: Text.AlignVCenter
            text: root.vm ? root.vm.timerHours : "00 : "
            fontSize: timer.size
            letterSpacingValue: timer.spacingValue
            wrapMode: Text.NoWrap
            color: !timer.lit ? Colors.textHint : timer.twoTone ? Colors.textSecondary : Colors.textPrimary
        }
        InterText {
            objectName: "timerRest"
            // A line height of 1: a box as tall as the font size, the line centred in it.
            height: timer.lineHeightValue > 0 ? timer.size * timer.lineHeightValue : implicitHeight
            verticalAlignment: Text.AlignVCenter
            text: root.vm ? root.vm.timerRest : "00 : 00"
            fontSize: timer.size
            letterSpacingValue: timer.spacingValue
            wrapMode: Text.NoWrap
            color: timer.lit ? Colors.textPrimary : Colors.textHint
        }
    }

    // A white card at elevation 0.5: a faint shadow, no outline.
    component ErrorNotice: Item {
        objectName: "connectionErrorNotice"
        width: parent ? parent.width : 0
        height: row.implicitHeight + 24
        KitShadow {
            target: noticeCard
            radius: 12
            shadows: [{color: Colors.shadowFar, dx: 0, dy: 0.5, blur: 1.5, spread: 0},
                      {color: Colors.hairline, dx: 0, dy: 0, blur: 1, spread: 0}]
        }
        Rectangle {
            id: noticeCard
            anchors.fill: parent
            radius: 12
            color: Colors.surface
        }
        RowLayout {
            id: row
            anchors { fill: parent; margins: 12 }
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                radius: 10
                color: "transparent"
                border.width: 1.5
                border.color: Colors.warning
                InterText { anchors.centerIn: parent; text: "!"; fontSize: 14; fontWeight: 700; color: Colors.warning }
            }
            InterText { Layout.fillWidth: true; text: "Problem connecting"; fontSize: 14; fontWeight: 500 }
            InterText {
                objectName: "retryLink"
                text: "Retry"
                fontSize: 14
                fontWeight: 500
                color: Colors.accent
                TapHandler { onTapped: if (root.vm) root.vm.retry() }
            }
        }
    }

    component LanguageButton: Rectangle {
        id: langButton
        property string caption
        property string label
        signal clicked()
        implicitHeight: 36
        radius: 40
        color: Colors.surface
        border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
        border.color: Colors.border
        RowLayout {
            anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
            spacing: 4
            InterText {
                Layout.fillWidth: true
                textFormat: Text.StyledText
                text: "<font color='" + Colors.textSecondary + "'>" + langButton.caption + "</font> " + langButton.label
                fontSize: 14
                lineHeightMultiple: 1.14
                letterSpacingValue: -0.28
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                color: Colors.textPrimary
            }
            SvgIcon { name: "ic_arrow_down"; size: 16 }
        }
        TapHandler { onTapped: langButton.clicked() }
    }

    // ---- app bar ----

    Rectangle {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.surface
        SvgIcon {
            objectName: "voiceNoteBack"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            name: "0xE093"
            size: 20
            color: Colors.textPrimary
            TapHandler { onTapped: if (root.vm) root.vm.back() }
        }
        InterText {
            objectName: "voiceNoteTitle"
            anchors { left: parent.left; leftMargin: 56; right: trash.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            text: root.vm ? root.vm.headerTitle : "New live audio"
            fontSize: 18
            fontWeight: 500
            letterSpacingValue: -0.32
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
            color: Colors.textPrimary
        }
        Item {
            id: trash
            objectName: "voiceNoteDelete"
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            width: 40
            height: 40
            InkWell { radius: 20; pressed: trashTap.pressed }
            SvgIcon { anchors.centerIn: parent; name: "assets/images/trash-01.svg"; size: 24; color: Colors.textSecondary }
            TapHandler { id: trashTap; onTapped: if (root.vm) root.vm.deleteRecording() }
        }
    }

    // ---- body ----

    Rectangle {
        id: body
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        color: Colors.surface

        // Captions off.
        ColumnLayout {
            objectName: "captionsOffLayout"
            visible: !root.captionsOn
            anchors { fill: parent; bottomMargin: 120 }
            spacing: 0
            Rectangle {
                objectName: "elapsedHeader"
                Layout.fillWidth: true
                implicitHeight: bigTimer.height + 68
                color: Colors.background
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Rectangle { width: 8; height: 8; radius: 4; color: Colors.danger; y: (bigTimer.height - height) / 2 }
                    TimerText { id: bigTimer; objectName: "largeTimer"; lineHeightValue: 1.0 }
                }
            }
            Item { Layout.fillHeight: true }
            WaveStrip { objectName: "waveStrip"; Layout.fillWidth: true; stripHeight: 78 }
            Item { Layout.preferredHeight: 24 }
            Rectangle {
                objectName: "statusPill"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                implicitHeight: pillRow.implicitHeight + 20
                radius: 16
                color: root.active || root.startFailed ? Colors.background : "#1414CA6F"
                border.width: 1
                border.color: root.startFailed ? Colors.danger : root.active ? Colors.border : "#3D14CA6F"
                RowLayout {
                    id: pillRow
                    anchors { fill: parent; leftMargin: 20; rightMargin: 6; topMargin: 10; bottomMargin: 10 }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        InterText {
                            objectName: "statusText"
                            Layout.fillWidth: true
                            text: root.vm ? root.vm.statusText : "Audio paused..."
                            fontSize: 16
                            letterSpacingValue: -0.32
                            color: root.startFailed ? Colors.danger : Colors.textPrimary
                        }
                        // Why the recording could not start (the recorder's own words).
                        InterText {
                            objectName: "startErrorText"
                            Layout.fillWidth: true
                            visible: root.startFailed
                            text: root.vm ? root.vm.startError : ""
                            textFormat: Text.PlainText
                            fontSize: 14
                            lineHeightMultiple: 1.42
                            letterSpacingValue: -0.28
                            color: Colors.textSecondary
                        }
                    }
                    PauseResumeButton { Layout.alignment: Qt.AlignVCenter }
                }
            }
            Item { Layout.fillHeight: true }
        }

        // Captions on.
        ColumnLayout {
            objectName: "captionsOnLayout"
            visible: root.captionsOn
            // 80, or the recorder sheet's height where it is taller: the newest caption and the
            // connection notice stay above the End area.
            anchors { fill: parent; bottomMargin: Math.max(80, recorderSheetSlot.height) }
            spacing: 0
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 32
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: compactRow.implicitHeight + 12
                radius: 500
                color: Colors.surface
                border.width: 1
                border.color: Colors.border
                RowLayout {
                    id: compactRow
                    anchors { fill: parent; leftMargin: 12; rightMargin: 6; topMargin: 6; bottomMargin: 6 }
                    spacing: 0
                    Rectangle { width: 6; height: 6; radius: 3; color: root.active ? Colors.danger : Colors.textHint }
                    Item { Layout.preferredWidth: 6 }
                    InterText {
                        objectName: "compactStatusText"
                        Layout.fillWidth: true
                        text: root.vm ? root.vm.statusText : ""
                        fontSize: 14
                        letterSpacingValue: -0.32
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                        color: Colors.textPrimary
                    }
                    Item { Layout.preferredWidth: 8 }
                    TimerText { objectName: "compactTimer"; size: 16; spacingValue: -0.32; twoTone: false }
                    Item { Layout.preferredWidth: 8 }
                    PauseResumeButton { compact: true }
                }
            }
            // The compact header ends 24 below the strip.
            WaveStrip { objectName: "compactWaveStrip"; Layout.fillWidth: true; Layout.topMargin: 34; Layout.bottomMargin: 24; stripHeight: 46 }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.topMargin: 16
                InterText {
                    objectName: "liveTranscribeLabel"
                    Layout.fillWidth: true
                    text: "Live transcribe"
                    fontSize: 16
                    fontWeight: 600
                    letterSpacingValue: -0.32
                    color: Colors.textPrimary
                }
                KitSwitch {
                    objectName: "liveTranscribeSwitch"
                    Layout.preferredWidth: 52
                    Layout.preferredHeight: 30
                    offColor: Colors.border
                    checked: root.vm ? (root.vm.liveTranscribe || root.vm.connecting) : false
                    onToggled: if (root.vm) root.vm.setLiveTranscribe(checked)
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.topMargin: 16
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    LanguageButton {
                        id: voiceAnchor
                        objectName: "voiceButton"
                        Layout.fillWidth: true
                        caption: "Voice"
                        label: root.vm ? root.vm.voiceLabel : "Auto"
                        onClicked: if (root.vm) root.vm.openVoiceMenu(voiceAnchor)
                    }
                    LanguageButton {
                        id: transcriptionAnchor
                        objectName: "transcriptionButton"
                        Layout.fillWidth: true
                        caption: "Transcription"
                        label: root.vm ? root.vm.transcriptionLabel : "English"
                        onClicked: if (root.vm) root.vm.openTranscriptionMenu(transcriptionAnchor)
                    }
                }
                Item { Layout.preferredHeight: 20 }
                InterText {
                    objectName: "connectingText"
                    visible: root.vm ? root.vm.showConnecting : false
                    text: "Connecting..."
                    fontSize: 14
                    fontWeight: 500
                    lineHeightMultiple: 1.42
                    letterSpacingValue: -0.28
                    color: Colors.accent
                }
                InterText {
                    objectName: "pleaseSpeakText"
                    visible: root.vm ? root.vm.showPleaseSpeak : false
                    text: "Please speak now"
                    fontSize: 14
                    fontWeight: 500
                    lineHeightMultiple: 1.42
                    letterSpacingValue: -0.28
                    color: Colors.accent
                }
                Item {
                    Layout.fillWidth: true
                    visible: root.vm ? root.vm.showErrorNotice : false
                    implicitHeight: visible ? noticeTop.height + 16 : 0
                    ErrorNotice { id: noticeTop }
                }
                ListView {
                    id: captionList
                    objectName: "captionList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    bottomMargin: 20
                    model: root.vm ? root.vm.captionModel : null
                    delegate: Column {
                        required property var modelData
                        width: captionList.width
                        bottomPadding: 16
                        InterText {
                            width: parent.width
                            text: modelData.text
                            fontSize: 14
                            lineHeightMultiple: 1.42
                            letterSpacingValue: -0.28
                        }
                        InterText {
                            width: parent.width
                            visible: modelData.translation.length > 0
                            topPadding: 8
                            bottomPadding: 8
                            text: modelData.translation
                            fontSize: 14
                            lineHeightMultiple: 1.42
                            letterSpacingValue: -0.28
                            color: Colors.accent
                        }
                        InterText {
                            text: modelData.time
                            fontSize: 14
                            lineHeightMultiple: 1.14
                            color: Colors.textSecondary
                        }
                    }
                    footer: Item {
                        width: captionList.width
                        visible: root.vm ? root.vm.showErrorAfterCaptions : false
                        height: visible ? footerNotice.height + 16 : 0
                        ErrorNotice { id: footerNotice }
                    }
                    NumberAnimation {
                        id: scrollAnimation
                        target: captionList
                        property: "contentY"
                        easing.type: Easing.Bezier
                        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                        onFinished: captionList.following = true
                    }

                    // After a scroll to a new caption the list follows its end while the user
                    // leaves it there: a caption that grows (its final text, its translation) or
                    // the notice after the captions scroll into view as a new caption does.
                    // Scrolling back stops that until the end is reached again.
                    property bool following: false
                    // Read when asked: a property bound to it may not be updated yet inside a
                    // contentHeight handler.
                    function endY() { return Math.max(originY, contentHeight + originY + bottomMargin - height) }
                    function scrollToEnd(durationMs) {
                        scrollAnimation.stop()
                        scrollAnimation.from = contentY
                        scrollAnimation.to = endY()
                        scrollAnimation.duration = durationMs
                        scrollAnimation.start()
                    }
                    // The end as last seen: the view may move its content to the new geometry
                    // before it reports the new height, which is no scroll away from the end.
                    property real knownEnd: 0
                    onContentYChanged: {
                        if (!scrollAnimation.running)
                            following = contentY >= Math.min(knownEnd, endY()) - 2
                        knownEnd = endY()
                    }
                    onContentHeightChanged: {
                        if ((following || scrollAnimation.running) && !moving && visible && count > 0)
                            scrollToEnd(300)
                        knownEnd = endY()
                    }
                }
            }
        }

        // The recorder sheet: "End" and, while captions are off, the "Live transcribe" switch.
        Item {
            id: recorderSheetSlot
            objectName: "recorderSheetSlot"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: recorderSheet.implicitHeight

            VoiceNoteRecorderSheet {
                id: recorderSheet
                anchors.fill: parent
                viewModel: root.vm ? root.vm.recorderSheet : null
            }
        }
    }

    Connections {
        target: root.vm
        function onScrollToEndRequested(durationMs) {
            Qt.callLater(function() { captionList.scrollToEnd(durationMs) })
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"
import "../meetings"

// The Today page (the dashboard's page 0). It draws what its view model (TodayPageModel)
// decides: the state, the greeting and summary, the momentum card, the up-next block, the four
// sections or the first-use page, the caught-up line, and the item and momentum detail layers.
Rectangle {
    id: root
    objectName: "todayPage"
    property var dashboard
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property string view: viewModel ? viewModel.view : "loading"
    color: Colors.background

    onVisibleChanged: if (visible && viewModel) viewModel.shown()

    // The item cards' soft shadow and the momentum card's faint one.
    readonly property var softShadow: [{ color: Qt.rgba(0, 0, 0, 0.06), dx: 0, dy: 2, blur: 8, spread: 0 }]
    readonly property var faintShadow: [{ color: Qt.rgba(0, 0, 0, 0.04), dx: 0, dy: 1, blur: 4, spread: 0 }]

    // ---- pieces ----

    component SectionHeader: Row {
        property string title
        property int badge
        spacing: 12
        InterText { text: parent.title; fontSize: 16; fontWeight: 700; color: Colors.textPrimary }
        Rectangle {
            width: 20; height: 20; radius: 10; color: Colors.border
            InterText { anchors.centerIn: parent; text: parent.parent.badge; fontSize: 11; color: Colors.textPrimary }
        }
    }

    // The item card: the type and category pills, 16 pt, the title, 12 pt, the description, the
    // divider and the confidence pill with "View". The category pill takes what the type pill
    // leaves of the row and wraps to two lines at most.
    component ItemCard: Rectangle {
        id: card
        property var item: ({})
        signal viewClicked()
        width: parent ? parent.width : 0
        height: cardColumn.implicitHeight + 32
        radius: 12
        color: Colors.surface
        Column {
            id: cardColumn
            x: 16; y: 16
            width: card.width - 32
            spacing: 0
            Row {
                id: pillRow
                objectName: "todayItemPills"
                width: parent.width
                spacing: 8
                WebPill {
                    id: typePill
                    objectName: "todayTypePill"
                    anchors.verticalCenter: parent.verticalCenter
                    variant: "metric"
                    label: card.item.type ? card.item.type.label : ""
                    icon: card.item.type ? card.item.type.icon : ""
                }
                Rectangle {
                    objectName: "todayCategoryPill"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(categoryText.implicitWidth + 16, pillRow.width - typePill.width - pillRow.spacing)
                    height: categoryText.height + 8
                    radius: 32
                    color: Colors.todayChip
                    InterText {
                        id: categoryText
                        objectName: "todayCategoryText"
                        x: 8; y: 4
                        width: parent.width - 16
                        text: card.item.category || ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        fontSize: 12; fontWeight: 500; color: Colors.cardBodyText
                    }
                }
            }
            Item { width: 1; height: 16 }
            InterText { objectName: "todayItemTitle"; width: parent.width; text: card.item.title || ""; textFormat: Text.PlainText; wrapMode: Text.Wrap; fontSize: 16; fontWeight: 600; color: Colors.textPrimary }
            Item { width: 1; height: 12 }
            InterText { width: parent.width; text: card.item.description || ""; textFormat: Text.PlainText; wrapMode: Text.Wrap; fontSize: 14; color: Colors.textSecondary }
            Item { width: 1; height: 12 }
            Rectangle { width: parent.width; height: 1; color: Colors.border }
            Item { width: 1; height: 12 }
            Item {
                width: parent.width
                height: Math.max(confidencePill.height, viewButton.height)
                WebPill {
                    id: confidencePill
                    objectName: "todayConfidencePill"
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property var style: card.item.confidence || ({})
                    variant: "metric"
                    label: style.label || ""
                    icon: style.icon || ""
                    textColor: style.text || null
                    iconColor: style.text || null
                    backgroundColor: style.background || null
                    borderColor: style.border || null
                }
                // "View": 14 pt medium text and a small chevron, padded 4 by 2.
                Item {
                    id: viewButton
                    objectName: "todayItemView"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    width: viewRow.implicitWidth; height: viewRow.implicitHeight
                    Row {
                        id: viewRow
                        leftPadding: 4; rightPadding: 4; topPadding: 2; bottomPadding: 2
                        spacing: 2
                        InterText { anchors.verticalCenter: parent.verticalCenter; text: "View"; fontSize: 14; fontWeight: 500; color: Colors.textPrimary }
                        SvgIcon { anchors.verticalCenter: parent.verticalCenter; name: "md_chevron_right"; size: 16; color: Colors.textPrimary }
                    }
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: card.viewClicked() }
                }
            }
        }
        MouseArea { anchors.fill: parent; z: -1; onClicked: card.viewClicked() }
    }

    // A swipe row: the offset follows the drag within the model's reach and rests where the
    // model says; a tap on an open row closes it.
    component SwipeItem: Item {
        id: swipe
        property var item: ({})
        property real offset: 0
        readonly property bool removing: !!item.removing
        // The removal, one 300 ms run: the height falls to nothing (the card kept at its top, so
        // it folds upwards), it fades out over the first 60 % and slides up a tenth of its height.
        // Taken back (no longer removing while still shown), it is whole again at once.
        property real heightFactor: 1
        property real fade: 1
        property real slide: 0
        width: parent ? parent.width : 0
        height: cardItem.height * heightFactor
        opacity: fade
        // Clipped while swiped or going: at rest the card's shadow shows round it.
        clip: offset !== 0 || removing || heightFactor < 1 || dragArea.active
        transform: Translate { y: -cardItem.height / 10 * swipe.slide }
        ParallelAnimation {
            id: removal
            NumberAnimation { target: swipe; property: "heightFactor"; to: 0; duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
            NumberAnimation { target: swipe; property: "fade"; to: 0; duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
            NumberAnimation { target: swipe; property: "slide"; to: 1; duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
        }
        function followRemoval() {
            if (removing) {
                removal.restart()
            } else {
                removal.stop()
                heightFactor = 1
                fade = 1
                slide = 0
            }
        }
        onRemovingChanged: followRemoval()
        Component.onCompleted: if (removing) followRemoval()

        Item {
            visible: swipe.offset > 0
            width: swipe.offset; height: parent.height
            Rectangle {
                x: 16; anchors.verticalCenter: parent.verticalCenter
                width: doneText.implicitWidth + 32; height: 40; radius: 20; color: Colors.success
                InterText { id: doneText; anchors.centerIn: parent; text: "Mark as done"; fontSize: 14; fontWeight: 500; color: Colors.textOnColor }
                MouseArea { anchors.fill: parent; onClicked: { swipe.offset = 0; root.viewModel.markAsDone(swipe.item.uuid) } }
            }
        }
        Item {
            visible: swipe.offset < 0
            anchors.right: parent.right
            width: -swipe.offset; height: parent.height
            Rectangle {
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                width: 40; height: 40; radius: 20; color: Colors.destructive; border.color: "#FFCDD2"
                SvgIcon { anchors.centerIn: parent; name: "ic_delete"; size: 24; color: Colors.textOnColor }
                MouseArea { anchors.fill: parent; onClicked: { swipe.offset = 0; root.viewModel.dismiss(swipe.item.uuid) } }
            }
        }
        KitShadow { target: cardItem; radius: 12; shadows: root.softShadow }
        ItemCard {
            id: cardItem
            x: swipe.offset
            item: swipe.item
            onViewClicked: {
                if (swipe.offset !== 0) swipe.offset = 0
                else root.viewModel.openItem(swipe.item.uuid)
            }
            Behavior on x { enabled: !dragArea.active; NumberAnimation { duration: 150 } }
        }
        DragHandler {
            id: dragArea
            target: null
            xAxis.enabled: true
            yAxis.enabled: false
            property real startOffset: 0
            onActiveChanged: {
                if (active) startOffset = swipe.offset
                else swipe.offset = root.viewModel.swipeReleased(swipe.offset, swipe.width)
            }
            onTranslationChanged: if (active)
                swipe.offset = root.viewModel.swipeDragged(startOffset, translation.x, swipe.width)
        }
    }

    // The header, an 8 pt gap, then the cards, each with 8 pt below it.
    component UpNext: Column {
        id: upNextBlock
        property var block: ({})
        readonly property QtObject cardModel: root.viewModel ? root.viewModel.upNextCardModel : null
        spacing: 8
        bottomPadding: 8
        visible: block.cards !== undefined
        Item {
            width: parent.width
            height: 20
            // The live dot's soft glow of the same green (blur 4, spread 1): rings out to 9 pt from
            // its centre whose stacked alphas follow the blurred edge point by point (0.6 at the
            // spread edge, 0.04 at the last ring). Plain shapes, so every renderer draws it, once.
            Item {
                objectName: "todayLiveGlow"
                visible: liveDot.visible
                x: liveDot.x + liveDot.width / 2
                y: liveDot.y + liveDot.height / 2
                Repeater {
                    model: [[9, 0.04], [8, 0.0625], [7, 0.133], [6, 0.231], [5, 0.333]]
                    Rectangle {
                        required property var modelData
                        x: -modelData[0]; y: -modelData[0]
                        width: 2 * modelData[0]; height: width; radius: modelData[0]
                        color: Qt.alpha(Colors.success, modelData[1])
                    }
                }
            }
            Rectangle { id: liveDot; objectName: "todayLiveDot"; visible: !!upNextBlock.block.live; width: 8; height: 8; radius: 4; color: Colors.success; anchors.verticalCenter: parent.verticalCenter }
            InterText {
                objectName: "todayUpNextTitle"
                x: upNextBlock.block.live ? 16 : 0
                text: upNextBlock.block.title || ""
                fontSize: 14; color: Colors.textSecondary
                anchors.verticalCenter: parent.verticalCenter
            }
            InterText {
                objectName: "todayShowAll"
                visible: !!upNextBlock.block.showAll
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                text: "Show all"; fontSize: 14; fontWeight: 500; color: Colors.accent
                MouseArea { anchors.fill: parent; onClicked: root.viewModel.showAll() }
            }
        }
        Repeater {
            model: upNextBlock.block.cards !== undefined ? upNextBlock.cardModel : null
            delegate: MeetingsPageCard {
                required property var modelData
                required property int index
                objectName: "todayUpNextCard_" + index
                width: upNextBlock.width
                card: modelData
                onTapped: root.viewModel.meetingTap(index)
                onFrameClicked: root.viewModel.frame(index)
                onLiveNotesClicked: root.viewModel.viewLiveNotes(index)
                onPrepClicked: root.viewModel.prep(index)
                onAttendClicked: root.viewModel.attendWithMirel(index)
            }
        }
    }

    // ---- states ----

    Column {
        id: skeleton
        objectName: "todayLoading"
        visible: root.view === "loading"
        x: 16; y: 24
        width: root.width - 32
        spacing: 0
        // The shimmer runs only while the skeleton is shown in a shown window.
        ShimmerPhase {
            id: shimmer
            objectName: "todayShimmer"
            running: skeleton.visible && skeleton.Window.window !== null && skeleton.Window.window.visible
        }
        // The page's shape: the greeting and summary bars, the momentum card, then two sections
        // of a title bar and three item cards.
        Repeater {
            model: [
                { w: 0.45, h: 28, gap: 8 }, { w: 0.8, h: 16, gap: 24 }, { w: 1, h: 96, gap: 16 },
                { w: 0.35, h: 20, gap: 12 }, { w: 1, h: 120, gap: 16 }, { w: 1, h: 120, gap: 16 }, { w: 1, h: 120, gap: 24 },
                { w: 0.35, h: 20, gap: 12 }, { w: 1, h: 120, gap: 16 }, { w: 1, h: 120, gap: 16 }, { w: 1, h: 120, gap: 0 }
            ]
            Item {
                required property var modelData
                width: skeleton.width
                height: modelData.h + modelData.gap
                ShimmerBox {
                    objectName: "todaySkeletonBox"
                    width: parent.width * parent.modelData.w; height: parent.modelData.h
                    radius: parent.modelData.h > 40 ? 12 : 6
                    baseColor: Colors.todaySkeleton; phase: shimmer.phase; span: skeleton.width
                }
            }
        }
    }

    // ---- the page, and the offline and error states in the same scrolling layout ----

    // Pulled down past 64 and let go: a reload, from the page as from the offline and error states.
    Flickable {
        id: flick
        objectName: "todayScroll"
        visible: root.view !== "loading"
        anchors.fill: parent
        // A state fills the view; the page keeps its height while it reloads, and so its place.
        readonly property bool stateShown: root.view === "offline" || root.view === "error"
        contentHeight: stateShown ? height : pageColumn.implicitHeight + 48
        flickableDirection: Flickable.VerticalFlick
        clip: true
        boundsBehavior: Flickable.DragAndOvershootBounds
        // The kit's pull: dragged past the top, or the wheel turned up at the top. A reload shows
        // the skeleton, so the pull is done as soon as it is asked.
        PullToRefresh {
            id: pullState
            threshold: 64
            onRefreshRequested: {
                if (root.viewModel)
                    root.viewModel.reload()
                pullState.finish()
            }
        }
        onVerticalOvershootChanged: if (dragging) pullState.pull(-verticalOvershoot)
        onDraggingChanged: if (!dragging) pullState.release()
        ScrollBar.vertical: ScrollBar { visible: !flick.stateShown }

        // The offline and error states keep the page padding of the window's width.
        readonly property real statePadding: WebSpacing.pagePaddingForWidth(root.width).horizontal

        NoInternetAvailable {
            objectName: "todayOffline"
            visible: root.view === "offline"
            x: flick.statePadding; y: 16
            width: flick.width - 2 * flick.statePadding
            height: flick.height - 32
            message: "Please connect to the internet to view insights."
            onRetry: root.viewModel.retryOffline()
        }

        Column {
            id: errorState
            objectName: "todayError"
            visible: root.view === "error"
            x: (flick.width - width) / 2
            y: (flick.height - height) / 2
            // The icon, 16 pt, the text, 8 pt, "Try again".
            spacing: 0
            SvgIcon { objectName: "todayErrorIcon"; anchors.horizontalCenter: parent.horizontalCenter; name: "md_error_outline"; size: 48; color: Colors.muted }
            Item { width: 1; height: 16 }
            InterText { objectName: "todayErrorText"; anchors.horizontalCenter: parent.horizontalCenter; text: "Couldn't load today's insights"; fontSize: 16; fontWeight: 600; color: Colors.textPrimary }
            Item { width: 1; height: 8 }
            InterText {
                objectName: "todayTryAgain"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Try again"; fontSize: 14; fontWeight: 500; color: Colors.accent
                MouseArea { anchors.fill: parent; onClicked: root.viewModel.reload() }
            }
        }

        Column {
            id: pageColumn
            visible: !flick.stateShown
            x: 16; y: 24
            width: flick.width - 32
            spacing: 0

            InterText {
                objectName: "todayGreeting"
                width: parent.width
                text: root.viewModel ? root.viewModel.greeting : ""
                textFormat: Text.PlainText
                fontSize: 28; fontWeight: 700; color: Colors.textPrimary
            }
            Item { width: 1; height: 8 }
            InterText {
                objectName: "todaySummary"
                width: parent.width
                text: root.viewModel ? root.viewModel.summary : ""
                wrapMode: Text.Wrap
                fontSize: 16; color: Colors.cardBodyText
            }
            Item { width: 1; height: 24 }

            // First use: the next meeting and the four capture tiles.
            Column {
                objectName: "todayFirstUse"
                visible: root.viewModel ? root.viewModel.firstUse : false
                width: parent.width
                spacing: 0
                UpNext { id: upNextFirstUse; width: parent.width; block: root.viewModel && root.viewModel.firstUse ? root.viewModel.upNext : ({}) }
                Item { width: 1; height: upNextFirstUse.visible ? 24 : 0 }
                InterText { objectName: "todayCaptureTitle"; text: "Capture your first mirel"; fontSize: 20; fontWeight: 600; color: Colors.textPrimary }
                Item { width: 1; height: 16 }
                InterText {
                    width: parent.width; wrapMode: Text.Wrap; fontSize: 16; color: Colors.cardBodyText
                    text: "Mirel works best when it sees real moments conversations, decisions, and follow-ups."
                }
                Item { width: 1; height: 16 }
                Column {
                    width: parent.width
                    spacing: 16
                    Repeater {
                        model: [
                            { icon: "assets/images/ic_microphone.svg", title: "Capture live audio", subtitle: "Mirel transcribes, summarises, and pulls action items automatically.", accent: true },
                            { icon: "assets/images/ic_paste_link.svg", title: "Paste a meeting link", subtitle: "Join, record, and generate notes, decisions, and follow-ups.", accent: false },
                            { icon: "assets/images/ic_calendar.svg", title: "Sync your calendar", subtitle: "Google Calendar, Microsoft Outlook etc.", accent: false },
                            { icon: "assets/images/ic_upload.svg", title: "Audio upload", subtitle: "Capture insights from existing audio files.", accent: false }
                        ]
                        delegate: CaptureOptionCard {
                            required property var modelData
                            required property int index
                            objectName: "todayCaptureTile_" + (index + 1)
                            width: parent.width
                            iconPath: modelData.icon
                            title: modelData.title
                            subtitle: modelData.subtitle
                            backgroundColor: modelData.accent ? Colors.success : Colors.surface
                            titleColor: modelData.accent ? Colors.textOnColor : Colors.textPrimary
                            subtitleColor: modelData.accent ? Colors.textOnColor : Colors.textSecondary
                            borderColor: modelData.accent ? Colors.success : Colors.border
                            onClicked: root.viewModel.captureTile(index + 1)
                        }
                    }
                }
            }

            // The full page.
            Column {
                visible: root.viewModel ? !root.viewModel.firstUse : false
                width: parent.width
                spacing: 0

                // The card over its faint shadow.
                Item {
                    width: parent.width
                    height: momentumCard.height
                    visible: root.viewModel ? root.viewModel.momentum.label !== undefined : false
                    KitShadow { target: momentumCard; radius: 12; shadows: root.faintShadow }
                    Rectangle {
                        id: momentumCard
                        objectName: "todayMomentum"
                        readonly property var m: root.viewModel ? root.viewModel.momentum : ({})
                        visible: m.label !== undefined
                        width: parent.width
                        height: visible ? momentumColumn.implicitHeight + 32 : 0
                        radius: 12
                        color: Colors.surface
                        Column {
                            id: momentumColumn
                            x: 16; y: 16; width: parent.width - 32; spacing: 12
                            InterText { text: "Momentum"; fontSize: 16; fontWeight: 700; color: Colors.textPrimary }
                            Rectangle {
                                width: parent.width; height: 4; radius: 2; color: Colors.border
                                Rectangle { width: parent.width * (momentumCard.m.fill || 0); height: 4; radius: 2; color: momentumCard.m.color || Colors.border }
                            }
                            Row {
                                spacing: 8
                                SvgIcon { anchors.verticalCenter: parent.verticalCenter; name: momentumCard.m.icon || ""; size: 20; color: momentumCard.m.color || Colors.textHint }
                                InterText {
                                    objectName: "todayMomentumPercentage"
                                    anchors.verticalCenter: parent.verticalCenter
                                    // Shrinks before the pill does: two lines at most, then an ellipsis.
                                    width: Math.min(implicitWidth, momentumColumn.width - 20 - momentumPill.width - 16)
                                    text: momentumCard.m.percentage || ""; fontSize: 14; fontWeight: 600; color: Colors.textPrimary
                                    wrapMode: Text.Wrap; elide: Text.ElideRight; maximumLineCount: 2
                                }
                                // The status pill: glass, padded 6 by 4, its label semibold in the
                                // status colour over the colour at alpha 4 and 16.
                                WebPill {
                                    id: momentumPill
                                    objectName: "todayMomentumPill"
                                    anchors.verticalCenter: parent.verticalCenter
                                    variant: "glass"
                                    padding: ({ horizontal: 6, vertical: 4 })
                                    label: momentumCard.m.label || ""
                                    backgroundColor: momentumCard.m.pillBackground || "transparent"
                                    borderColor: momentumCard.m.pillBorder || "transparent"
                                    options: ({ fontSize: 14, fontWeight: 600, color: momentumCard.m.color || Colors.cardBodyText })
                                }
                            }
                        }
                        MouseArea { anchors.fill: parent; onClicked: root.viewModel.openMomentum() }
                    }
                }
                Item { width: 1; height: momentumCard.visible ? 16 : 0 }

                UpNext {
                    id: upNextFull
                    width: parent.width
                    block: root.viewModel && !root.viewModel.firstUse ? root.viewModel.upNext : ({})
                }
                Item { width: 1; height: upNextFull.visible ? 24 : 0 }

                Repeater {
                    model: root.viewModel ? root.viewModel.sectionModel : null
                    delegate: Column {
                        id: section
                        required property var modelData
                        objectName: "todaySection_" + modelData.key
                        width: pageColumn.width
                        spacing: 12
                        SectionHeader { title: section.modelData.title; badge: section.modelData.badge }
                        Column {
                            width: parent.width
                            spacing: 16
                            Repeater {
                                model: root.viewModel ? root.viewModel.sectionItems(section.modelData.key) : null
                                delegate: SwipeItem {
                                    required property var modelData
                                    objectName: "todayItem_" + modelData.key
                                    item: modelData
                                }
                            }
                        }
                        InterText {
                            objectName: "todayToggle_" + section.modelData.key
                            visible: section.modelData.toggleText !== ""
                            text: section.modelData.toggleText
                            fontSize: 14; fontWeight: 500; color: Colors.accent
                            MouseArea { anchors.fill: parent; onClicked: root.viewModel.toggleSection(section.modelData.key) }
                        }
                        Item { width: 1; height: 12 }
                    }
                }

                InterText {
                    objectName: "todayCaughtUp"
                    width: parent.width
                    topPadding: 24; bottomPadding: 24
                    horizontalAlignment: Text.AlignHCenter
                    text: "You’re fully caught up."
                    fontSize: 14; color: Colors.textSecondary
                }
            }
        }
    }

    // The wheel over the page pulls as well; every turn still scrolls what lies under it.
    MouseArea {
        objectName: "todayWheel"
        anchors.fill: flick
        visible: flick.visible
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            wheel.accepted = false
            pullState.wheel(wheel.angleDelta, wheel.pixelDelta, flick.atYBeginning)
            wheelRest.restart()
        }
    }
    Timer {
        id: wheelRest
        interval: 400
        onTriggered: pullState.wheelIdle()
    }
    // Fades in and grows with the pull.
    BusyIndicator {
        objectName: "todayRefreshSpinner"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40
        width: 32
        height: 32
        palette.dark: Colors.textPrimary
        visible: flick.visible && pullState.progress > 0
        opacity: pullState.progress
        running: visible
    }
}

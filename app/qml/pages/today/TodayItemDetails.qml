import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// One today item in detail (TodayItemDetailsPage shows it as a page): the app bar (back, title, delete), the
// content of its view model (TodayItemDetailsViewModel) and "Mark as done".
Rectangle {
    id: root
    property QtObject details: null
    signal closeRequested()
    signal deleteRequested()
    signal markDoneRequested()
    signal meetingRequested(string id)
    readonly property var c: details ? details.content : ({})
    color: Colors.background

    MouseArea { anchors.fill: parent } // keeps clicks off the page below

    Rectangle {
        id: bar
        width: parent.width; height: 56; color: Colors.surface
        IosBack { anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
            action: function () { root.closeRequested() } }
        InterText {
            objectName: "itemDetailsTitle"
            anchors { left: parent.left; leftMargin: 56; right: parent.right; rightMargin: 56; verticalCenter: parent.verticalCenter }
            text: root.details ? root.details.title : ""
            textFormat: Text.PlainText; elide: Text.ElideRight; fontSize: 16; fontWeight: 600; color: Colors.textPrimary
        }
        SvgIcon {
            objectName: "itemDetailsDelete"
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            name: "ic_delete"; size: 24; color: Colors.textPrimary
            MouseArea { anchors.fill: parent; onClicked: root.deleteRequested() }
        }
    }

    Item {
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: doneButton.top; margins: 16 }

        // The loading shape of the content: the heading and two text bars, the row of pills and a
        // card of meeting rows, all under one shimmer band.
        Column {
            id: skeleton
            objectName: "itemDetailsSkeleton"
            visible: root.details ? root.details.isLoading : false
            width: parent.width; spacing: 8
            ShimmerPhase { id: shimmer; running: skeleton.visible && skeleton.Window.window !== null && skeleton.Window.window.visible }
            ShimmerBox { objectName: "itemDetailsSkeletonHeading"; width: 96; height: 20; radius: 6; baseColor: Colors.todaySkeleton; phase: shimmer.phase; span: skeleton.width }
            ShimmerBox { width: skeleton.width; height: 16; radius: 6; baseColor: Colors.todaySkeleton; phase: shimmer.phase; span: skeleton.width }
            ShimmerBox { width: skeleton.width * 0.7; height: 16; radius: 6; baseColor: Colors.todaySkeleton; phase: shimmer.phase; span: skeleton.width }
            Item { width: 1; height: 8 }
            Row {
                objectName: "itemDetailsSkeletonPills"
                spacing: 8
                Repeater {
                    model: [132, 104, 72]
                    ShimmerBox {
                        required property int modelData
                        required property int index
                        width: modelData; height: 28; radius: 14
                        baseColor: Colors.todaySkeleton; phase: shimmer.phase; span: skeleton.width
                        offset: index === 0 ? 0 : index === 1 ? 140 : 252
                    }
                }
            }
            Item { width: 1; height: 8 }
            Rectangle {
                objectName: "itemDetailsSkeletonCard"
                width: skeleton.width; height: cardRows.implicitHeight + 32
                radius: 12; color: Colors.surface; border.color: Colors.border
                Column {
                    id: cardRows
                    x: 16; y: 16; width: parent.width - 32; spacing: 16
                    ShimmerBox { width: parent.width * 0.6; height: 16; radius: 6; offset: 16; baseColor: Colors.todaySkeleton; phase: shimmer.phase; span: skeleton.width }
                    Repeater {
                        model: 3
                        ShimmerBox { width: cardRows.width; height: 16; radius: 6; offset: 16; baseColor: Colors.todaySkeleton; phase: shimmer.phase; span: skeleton.width }
                    }
                }
            }
        }
        Column {
            objectName: "itemDetailsError"
            visible: root.details ? !root.details.isLoading && root.details.errorMessage !== "" : false
            anchors.centerIn: parent; spacing: 8
            SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "md_error_outline"; size: 48; color: Colors.muted }
            // A long failure text wraps, centred, inside the state's 48 pt padding.
            InterText {
                objectName: "itemDetailsErrorText"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, root.width - 32 - 96)
                text: root.details ? root.details.errorMessage : ""; textFormat: Text.PlainText
                wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
                fontSize: 14; color: Colors.textSecondary
            }
            InterText {
                anchors.horizontalCenter: parent.horizontalCenter; text: "Retry"; fontSize: 14; fontWeight: 500; color: Colors.accent
                MouseArea { anchors.fill: parent; onClicked: root.details.reload() }
            }
        }
        InterText {
            visible: root.details ? !root.details.isLoading && root.details.errorMessage === "" && !root.details.hasDetails : false
            anchors.centerIn: parent; text: "No details available"; fontSize: 14; color: Colors.textSecondary
        }
        Flickable {
            visible: root.details ? !root.details.isLoading && root.details.errorMessage === "" && root.details.hasDetails : false
            anchors.fill: parent
            contentHeight: content.implicitHeight
            clip: true
            Column {
                id: content
                width: parent.width; spacing: 8
                InterText { text: "Reason"; fontSize: 16; fontWeight: 600; color: Colors.textPrimary }
                InterText { visible: (root.c.description || "") !== ""; width: parent.width; text: root.c.description || ""; textFormat: Text.PlainText; wrapMode: Text.Wrap; fontSize: 16; color: Colors.textPrimary; bottomPadding: 8 }
                // The confidence pill (its style's icon and colours), the type pill (its icon) and the
                // category, when there is one: the Today card's pills.
                Flow {
                    width: parent.width; spacing: 8
                    WebPill {
                        objectName: "itemDetailsConfidencePill"
                        readonly property var style: root.c.confidence || ({})
                        variant: "metric"
                        label: style.label || ""
                        icon: style.icon || ""
                        textColor: style.text || null
                        iconColor: style.text || null
                        backgroundColor: style.background || null
                        borderColor: style.border || null
                    }
                    WebPill {
                        objectName: "itemDetailsTypePill"
                        variant: "metric"
                        label: root.c.type ? root.c.type.label : ""
                        icon: root.c.type ? root.c.type.icon : ""
                    }
                    Rectangle {
                        objectName: "itemDetailsCategoryPill"
                        visible: (root.c.category || "") !== ""
                        width: categoryText.implicitWidth + 16; height: categoryText.implicitHeight + 8; radius: 32; color: Colors.todayChip
                        InterText { id: categoryText; anchors.centerIn: parent; text: root.c.category || ""; textFormat: Text.PlainText; fontSize: 12; fontWeight: 500; color: Colors.cardBodyText }
                    }
                }
                Rectangle {
                    objectName: "itemDetailsMeetings"
                    visible: (root.c.meetings || []).length > 0
                    width: parent.width; height: meetingsColumn.implicitHeight + 32; radius: 12; color: Colors.surface; border.color: Colors.border
                    Column {
                        id: meetingsColumn
                        x: 16; y: 16; width: parent.width - 32; spacing: 8
                        InterText { objectName: "itemDetailsMentioned"; text: root.c.mentioned || ""; fontSize: 14; color: Colors.textSecondary }
                        Repeater {
                            model: root.c.meetings || []
                            delegate: Item {
                                required property var modelData
                                width: meetingsColumn.width; height: 40
                                Rectangle { width: parent.width; height: 1; color: Colors.border }
                                InterText { anchors.verticalCenter: parent.verticalCenter; x: 8; width: parent.width - 44; elide: Text.ElideRight; maximumLineCount: 1; text: parent.modelData.title; textFormat: Text.PlainText; fontSize: 16; color: Colors.textPrimary }
                                SvgIcon { objectName: "itemDetailsMeetingChevron"; anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                                    name: "md_chevron_right"; size: 20; color: Colors.textSecondary }
                                MouseArea { anchors.fill: parent; onClicked: root.meetingRequested(parent.modelData.id) }
                            }
                        }
                    }
                }
                Rectangle {
                    visible: (root.c.reasons || []).length > 0
                    width: parent.width; height: reasonsColumn.implicitHeight + 32; radius: 12; color: Colors.surface; border.color: Colors.border
                    Column {
                        id: reasonsColumn
                        x: 16; y: 16; width: parent.width - 32
                        // One reason a row, dividers between them.
                        Repeater {
                            model: root.c.reasons || []
                            delegate: Column {
                                required property var modelData
                                required property int index
                                width: reasonsColumn.width
                                Rectangle { objectName: "itemDetailsReasonDivider"; visible: parent.index > 0; width: parent.width; height: 1; color: Colors.border }
                                InterText { objectName: "itemDetailsReason"; width: parent.width; topPadding: 4; bottomPadding: 4; text: parent.modelData; textFormat: Text.PlainText; wrapMode: Text.Wrap; fontSize: 16; color: Colors.textPrimary }
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: doneButton
        objectName: "itemDetailsMarkDone"
        anchors { bottom: parent.bottom; bottomMargin: 16; horizontalCenter: parent.horizontalCenter }
        width: doneLabel.implicitWidth + 80; height: doneLabel.implicitHeight + 32; radius: 48; color: Colors.textPrimary
        InterText { id: doneLabel; anchors.centerIn: parent; text: "Mark as done"; fontSize: 16; fontWeight: 600; color: Colors.textOnColor }
        MouseArea { anchors.fill: parent; onClicked: root.markDoneRequested() }
    }
}

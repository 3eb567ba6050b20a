import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The week's momentum in detail (MomentumDetailsPage shows it as a page), from
// MomentumDetailsViewModel.
Rectangle {
    id: root
    property QtObject details: null
    property QtObject markdown: null // the engine's MarkdownModel
    signal closeRequested()
    readonly property var c: details ? details.content : ({})
    color: Colors.background

    MouseArea { anchors.fill: parent }

    Rectangle {
        id: bar
        width: parent.width; height: 56; color: Colors.surface
        IosBack { anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
            action: function () { root.closeRequested() } }
        InterText { anchors { left: parent.left; leftMargin: 56; verticalCenter: parent.verticalCenter }
            text: "Momentum"; fontSize: 16; fontWeight: 700; color: Colors.textPrimary }
    }

    Item {
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16 }
        Column {
            id: skeleton
            objectName: "momentumSkeleton"
            visible: root.details ? root.details.isLoading : false
            width: parent.width; spacing: 12
            ShimmerPhase { id: shimmer; running: skeleton.visible && skeleton.Window.window !== null && skeleton.Window.window.visible }
            Repeater {
                model: 4
                ShimmerBox {
                    width: index === 0 ? 160 : parent.width; height: index === 3 ? 140 : 16; radius: 8
                    baseColor: Colors.todaySkeleton; phase: shimmer.phase; span: skeleton.width
                }
            }
        }
        Column {
            objectName: "momentumError"
            visible: root.details ? !root.details.isLoading && root.details.errorMessage !== "" : false
            anchors.centerIn: parent; spacing: 8
            SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "md_error_outline"; size: 48; color: Colors.muted }
            // A long failure text wraps, centred, inside the state's 48 pt padding.
            InterText {
                objectName: "momentumErrorText"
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
            visible: root.details ? !root.details.isLoading && root.details.errorMessage === "" && !root.details.hasData : false
            anchors.centerIn: parent; text: "No momentum data available"; fontSize: 14; color: Colors.textSecondary
        }
        Flickable {
            visible: root.details ? !root.details.isLoading && root.details.errorMessage === "" && root.details.hasData : false
            anchors.fill: parent
            contentHeight: content.implicitHeight
            clip: true
            // The header, 12 pt, the bar, 16 pt, the summary line, then 16 pt around the evidence when
            // there is one.
            Column {
                id: content
                width: parent.width; spacing: 0
                Row {
                    objectName: "momentumHeader"
                    spacing: 4
                    SvgIcon { anchors.verticalCenter: parent.verticalCenter; name: root.c.icon || "icon_arrow_up_black"; size: 24; color: root.c.color || Colors.textHint }
                    InterText {
                        objectName: "momentumHeadline"
                        text: root.c.headline || ""
                        fontSize: 24; fontWeight: 700; lineHeightMultiple: 1.33; letterSpacingValue: -0.48
                        color: root.c.color || Colors.textHint
                    }
                }
                Item { width: 1; height: 12 }
                Rectangle {
                    objectName: "momentumBar"
                    visible: !!root.c.hasBar
                    width: parent.width; height: 4; radius: 2; color: Colors.border
                    Rectangle { width: parent.width * (root.c.fill || 0); height: 4; radius: 2; color: root.c.color || Colors.border }
                }
                Item { width: 1; height: 16 }
                InterText { objectName: "momentumSummary"; text: root.c.summary || ""; fontSize: 14; color: Colors.textSecondary }
                Item { width: 1; height: 16; visible: evidence.visible }
                InterText {
                    id: evidence
                    objectName: "momentumEvidence"
                    visible: (root.c.evidence || "") !== ""
                    width: parent.width; text: root.c.evidence || ""; textFormat: Text.PlainText; wrapMode: Text.Wrap
                    fontSize: 16; lineHeightMultiple: 1.5; color: Colors.textPrimary
                }
                Item { width: 1; height: 16; visible: evidence.visible }
                Rectangle {
                    objectName: "momentumCard"
                    visible: (root.c.focus || "") !== "" || (root.c.topics || "") !== ""
                    width: parent.width; height: focusColumn.implicitHeight + 32; radius: 16; color: Colors.surface; border.color: Colors.border
                    // Each title 12 pt above its text; between the two parts a divider with 16 pt
                    // above and below.
                    Column {
                        id: focusColumn
                        readonly property bool hasFocus: (root.c.focus || "") !== ""
                        readonly property bool hasTopics: (root.c.topics || "") !== ""
                        x: 16; y: 16; width: parent.width - 32; spacing: 0
                        InterText { objectName: "momentumFocusTitle"; visible: focusColumn.hasFocus; text: "Key focus areas"; fontSize: 16; fontWeight: 600; color: Colors.textPrimary }
                        Item { width: 1; height: 12; visible: focusColumn.hasFocus }
                        InterText { objectName: "momentumFocus"; visible: focusColumn.hasFocus; width: parent.width; text: root.c.focus || ""; textFormat: Text.PlainText; wrapMode: Text.Wrap; fontSize: 14; lineHeightMultiple: 1.42; color: Colors.textPrimary }
                        Item { width: 1; height: 16; visible: focusColumn.hasFocus && focusColumn.hasTopics }
                        Rectangle { objectName: "momentumDivider"; visible: focusColumn.hasFocus && focusColumn.hasTopics; width: parent.width; height: 1; color: Colors.border }
                        Item { width: 1; height: 16; visible: focusColumn.hasFocus && focusColumn.hasTopics }
                        InterText { objectName: "momentumTopicsTitle"; visible: focusColumn.hasTopics; text: "Key topics"; fontSize: 16; fontWeight: 600; color: Colors.textPrimary }
                        Item { width: 1; height: 12; visible: focusColumn.hasTopics }
                        // The service's Markdown through the kit's renderer: its HTML stays text
                        // and its pictures are never fetched.
                        MarkdownView {
                            objectName: "momentumTopics"
                            visible: (root.c.topics || "") !== ""
                            width: parent.width
                            markdown: root.markdown
                            styleName: "momentum"
                            quoteFill: "transparent"
                            text: root.c.topics || ""
                        }
                    }
                }
            }
        }
    }
}

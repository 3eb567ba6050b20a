import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The week's momentum in detail (MomentumDetailsPage shows it as a page), from
// MomentumDetailsViewModel.
Rectangle {
    id: root
    property QtObject details: null
    signal closeRequested()
    readonly property var c: details ? details.content : ({})
    color: "#FBF9F9"

    MouseArea { anchors.fill: parent }

    Rectangle {
        id: bar
        width: parent.width; height: 56; color: "#FFFFFF"
        IosBack { anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
            action: function () { root.closeRequested() } }
        InterText { anchors { left: parent.left; leftMargin: 56; verticalCenter: parent.verticalCenter }
            text: "Momentum"; fontSize: 16; fontWeight: 700; color: "#15272D" }
    }

    Item {
        anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16 }
        Column {
            visible: root.details ? root.details.isLoading : false
            width: parent.width; spacing: 12
            Repeater { model: 4; Rectangle { width: index === 0 ? 160 : parent.width; height: index === 3 ? 140 : 16; radius: 8; color: "#F0EEEE" } }
        }
        Column {
            objectName: "momentumError"
            visible: root.details ? !root.details.isLoading && root.details.errorMessage !== "" : false
            anchors.centerIn: parent; spacing: 8
            SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "md_error_outline"; size: 48; color: "#9E9E9E" }
            InterText { anchors.horizontalCenter: parent.horizontalCenter; text: root.details ? root.details.errorMessage : ""; textFormat: Text.PlainText; fontSize: 14; color: "#7E818B" }
            InterText {
                anchors.horizontalCenter: parent.horizontalCenter; text: "Retry"; fontSize: 14; fontWeight: 500; color: "#5B86F0"
                MouseArea { anchors.fill: parent; onClicked: root.details.reload() }
            }
        }
        InterText {
            visible: root.details ? !root.details.isLoading && root.details.errorMessage === "" && !root.details.hasData : false
            anchors.centerIn: parent; text: "No momentum data available"; fontSize: 14; color: "#7E818B"
        }
        Flickable {
            visible: root.details ? !root.details.isLoading && root.details.errorMessage === "" && root.details.hasData : false
            anchors.fill: parent
            contentHeight: content.implicitHeight
            clip: true
            Column {
                id: content
                width: parent.width; spacing: 12
                Row {
                    spacing: 4
                    SvgIcon { name: root.c.icon || "icon_arrow_up_black"; size: 24; color: root.c.color || "#AEB0B7" }
                    InterText { objectName: "momentumHeadline"; text: root.c.headline || ""; fontSize: 24; fontWeight: 700; color: root.c.color || "#AEB0B7" }
                }
                Rectangle {
                    visible: !!root.c.hasBar
                    width: parent.width; height: 4; radius: 2; color: "#EEEDED"
                    Rectangle { width: parent.width * (root.c.fill || 0); height: 4; radius: 2; color: root.c.color || "#EEEDED" }
                }
                InterText { objectName: "momentumSummary"; text: root.c.summary || ""; fontSize: 14; color: "#7E818B" }
                InterText { visible: (root.c.evidence || "") !== ""; width: parent.width; text: root.c.evidence || ""; textFormat: Text.PlainText; wrapMode: Text.Wrap; fontSize: 16; color: "#15272D" }
                Rectangle {
                    visible: (root.c.focus || "") !== "" || (root.c.topics || "") !== ""
                    width: parent.width; height: focusColumn.implicitHeight + 32; radius: 16; color: "#FFFFFF"; border.color: "#EEEDED"
                    Column {
                        id: focusColumn
                        x: 16; y: 16; width: parent.width - 32; spacing: 12
                        InterText { visible: (root.c.focus || "") !== ""; text: "Key focus areas"; fontSize: 16; fontWeight: 600; color: "#15272D" }
                        InterText { visible: (root.c.focus || "") !== ""; width: parent.width; text: root.c.focus || ""; textFormat: Text.PlainText; wrapMode: Text.Wrap; fontSize: 14; color: "#15272D" }
                        Rectangle { visible: (root.c.focus || "") !== "" && (root.c.topics || "") !== ""; width: parent.width; height: 1; color: "#EEEDED" }
                        InterText { objectName: "momentumTopicsTitle"; visible: (root.c.topics || "") !== ""; text: "Key topics"; fontSize: 16; fontWeight: 600; color: "#15272D" }
                        Text { visible: (root.c.topics || "") !== ""; width: parent.width; text: root.c.topics || ""; textFormat: Text.MarkdownText; wrapMode: Text.Wrap; font.pixelSize: 14; color: "#15272D" }
                    }
                }
            }
        }
    }
}

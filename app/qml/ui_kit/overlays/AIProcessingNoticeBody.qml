import QtQuick
import Mirel
import ".."

// The AI processing notice: what is sent to the AI providers and why. "OpenAI" and "Groq" open
// that provider's privacy policy in the desktop's browser.
Column {
    id: notice
    objectName: "aiProcessingNoticeBody"
    readonly property color tertiary: Colors.textTertiary
    readonly property color primary: Colors.textPrimary
    readonly property var items: ["Text prompts you enter", "Voice transcripts", "Uploaded content"]
    // Which provider the last link tap asked for, and whether it was handed to the browser.
    property string lastLink
    property bool lastLinkOpened: false
    spacing: 0

    function bodyFont(weight) {
        const f = TextStyles.font("Inter", 16, weight)
        f.letterSpacing = -0.32
        return f
    }
    function openProvider(name) {
        notice.lastLink = name
        notice.lastLinkOpened = KitOverlays.openAIProviderPolicy(notice, name)
    }

    // Our own fixed texts: the links are the only markup.
    Text {
        id: intro
        objectName: "aiNoticeIntro"
        width: notice.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
        font: notice.bodyFont(400)
        color: notice.tertiary
        linkColor: notice.primary
        lineHeightMode: Text.FixedHeight
        lineHeight: 20
        text: "To generate responses, Mirel securely sends your prompts and related content to our AI processing "
              + "provider (e.g. <a href=\"OpenAI\">OpenAI</a>, <a href=\"Groq\">Groq</a>)."
        onLinkActivated: (link) => notice.openProvider(link)
        HoverHandler {
            cursorShape: intro.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
    Item { width: 1; height: 8 }
    Text {
        width: notice.width
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        font: notice.bodyFont(600)
        color: notice.primary
        lineHeightMode: Text.FixedHeight
        lineHeight: 20
        text: "Data sent may include:"
    }
    Item { width: 1; height: 4 }
    Repeater {
        model: notice.items
        delegate: Text {
            required property string modelData
            width: notice.width
            bottomPadding: 2
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            font: notice.bodyFont(400)
            color: notice.tertiary
            lineHeightMode: Text.FixedHeight
            lineHeight: 20
            text: "\u2022 " + modelData
        }
    }
    Item { width: 1; height: 8 }
    Text {
        width: notice.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        font: notice.bodyFont(400)
        color: notice.tertiary
        lineHeightMode: Text.FixedHeight
        lineHeight: 20
        text: "This data is used only to generate responses and is not used for advertising." + " Do you agree?"
    }
}

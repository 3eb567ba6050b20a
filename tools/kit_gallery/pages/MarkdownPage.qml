import QtQuick
import "qrc:/Mirel/qml/ui_kit"

// One answer in both markdown styles: headings, a paragraph with a link, a list and a table wider
// than the window.
Column {
    id: page
    property QtObject markdown
    readonly property string answer: "# Weekly sync\n\n## Decisions\n\nShip the **beta** on Friday. See [the plan](https://example.com/plan).\n\n### Owners\n\n- Dana: release notes\n- Sam: <b>raw html stays text</b>\n\n| Owner | Task | Due | Status | Notes |\n|---|---|---|---|---|\n| Dana | Release notes for the beta, covering every change since the last release and the known issues | Friday | In progress | Waiting on the list of fixes from the platform team before the draft can go out |\n| Sam | QA pass | Thursday | Not started | — |\n"
    padding: 16
    spacing: 16

    Text {
        text: "buildMarkdownWidget"
        font.pixelSize: 12
        color: "#7E818B"
    }
    MarkdownView {
        objectName: "markdownApp"
        width: page.width - 2 * page.padding
        markdown: page.markdown
        text: page.answer
        inter: false
    }
    Text {
        text: "buildInterMarkdownWidget"
        font.pixelSize: 12
        color: "#7E818B"
    }
    MarkdownView {
        objectName: "markdownInter"
        width: page.width - 2 * page.padding
        markdown: page.markdown
        text: page.answer
        inter: true
    }
}

import QtQuick
import Mirel
import "qrc:/Mirel/qml/ui_kit"

// Text widgets: UIText with and without options, the rich and selectable variants, the wide
// layout's titles, pills of every variant, avatars and a breadcrumb.
Item {
    id: page
    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        x: 16
        y: 16
        width: page.width - 32
        spacing: 12

        UIText { objectName: "uiTextDefault"; text: "UIText · bodyM 14/400/1.5 textPrimary" }
        UIText { objectName: "uiTextColour"; text: "UIText · colour only (brand)"; options: ({ color: "brand" }) }
        UIText {
            objectName: "uiTextEllipsis"
            width: parent.width
            text: "UIText · one line with an ellipsis, long enough to be cut at the edge of the page"
            options: ({ maxLines: 1, overflow: "ellipsis", color: "textSecondary" })
        }
        UIText { objectName: "uiTextMarkup"; text: "<b>markup from a caller is shown as text</b>" }
        UIRichText {
            objectName: "uiRichText"
            width: parent.width
            span: ({ text: "Rich: ", children: [
                { text: "bold", style: { fontWeight: 700 } },
                { text: " and brand", style: { color: "brand" } },
                { text: " <i>escaped</i>", style: { decoration: "underline" } }] })
        }
        UISelectableText { objectName: "uiSelectableText"; width: parent.width; text: "Selectable answer text, 16 pt." }
        MessageTextWidget { objectName: "messageText"; width: parent.width; label: "Language"; value: "English" }

        TitleText { objectName: "title1"; text: "Meetings"; level: 1; maxLines: 1; overflow: "ellipsis" }
        TitleText { objectName: "title2"; text: "Title level 2"; level: 2 }
        SubtitleText { objectName: "subtitle"; text: "Captured meetings become smart notes you can reason with." ; width: parent.width }
        AppText { objectName: "appText"; text: "AppText underlined"; options: ({ decoration: "underline" }) }

        Row {
            spacing: 8
            UIPill { label: "Default" }
            UIPill { label: "Metric"; variant: "metric" }
            UIPill { label: "With icon"; icon: "ic_check" }
            UIPill { label: "Success"; backgroundColor: "successSurface"; borderColor: "successBorder"; textColor: "successText" }
        }
        Row {
            spacing: 8
            WebPill { label: "Glass" }
            WebPill { label: "Metric"; variant: "metric" }
        }
        Row {
            spacing: 8
            UIAvatar { name: "ada lovelace"; size: 40 }
            UIAvatar { name: "  grace "; size: 32 }
            UIAvatar { name: "AB"; size: 48; fullText: true; background: "successSurface"; foreground: "successText" }
            UIAvatar { name: "   "; size: 40 }
        }
        WebBreadcrumb {
            width: parent.width
            items: [{ label: "Home", action: function() {} }, { label: "Meetings", action: function() {} },
                    { label: "Weekly sync" }]
        }
    }
}

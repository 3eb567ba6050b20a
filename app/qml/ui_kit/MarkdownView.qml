import QtQuick
import Mirel

// Markdown in one of the two house styles (buildMarkdownWidget: inter false; buildInterMarkdownWidget:
// inter true). It does not scroll by itself and is as tall as its content; text stays
// selectable unless `selectable` is false. Each table sits in its own horizontal scroller, cells cut to three lines.
// The engine's MarkdownModel does the work: this file only lays its sections out.
Column {
    id: root

    required property QtObject markdown // the engine's MarkdownModel
    property string text
    property bool inter: false
    // A named style in place of the two house ones: "insight" (the insights' extra sections),
    // "momentum" (the week's key topics).
    property string styleName: ""
    // The fill behind a boxed quote (the styles that box their quotes).
    property color quoteFill: Colors.background
    // Whether the text can be selected with the mouse.
    property bool selectable: true

    // The model can arrive after the first evaluation (a view made with initial properties).
    readonly property var sections: !markdown ? []
        : styleName.length > 0 ? markdown.sectionsInStyle(text, styleName) : markdown.sections(text, inter)

    spacing: 8

    Repeater {
        model: root.sections

        delegate: Loader {
            required property var modelData
            readonly property var section: modelData
            width: root.width
            sourceComponent: modelData.kind === "table" ? tableSection : modelData.kind === "quote" ? quoteSection : textSection
        }
    }

    Component {
        id: textSection

        TextEdit {
            objectName: "markdownText"
            width: parent ? parent.width : 0
            readOnly: true
            selectByMouse: root.selectable
            wrapMode: TextEdit.Wrap
            // Qt's own export of the styled document; never the caller's text as markup.
            textFormat: TextEdit.RichText
            text: parent ? parent.section.html : ""
            onLinkActivated: (link) => root.markdown.activateLink(link, root.inter || root.styleName === "insight" || root.styleName === "momentum")
        }
    }

    // A quote of a style that boxes them: a 3-px #EEEDED bar at the left of the quoted text, padded
    // 16 by 8, over `quoteFill`.
    Component {
        id: quoteSection

        Rectangle {
            objectName: "markdownQuote"
            readonly property var section: parent ? parent.section : null
            width: parent ? parent.width : 0
            height: quoteText.implicitHeight + 16
            color: root.quoteFill
            Rectangle { objectName: "markdownQuoteBar"; width: 3; height: parent.height; color: Colors.border }
            TextEdit {
                id: quoteText
                objectName: "markdownQuoteText"
                x: 3 + 16
                y: 8
                width: parent.width - x - 16
                readOnly: true
                selectByMouse: root.selectable
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.RichText
                text: parent.section ? parent.section.html : ""
                onLinkActivated: (link) => root.markdown.activateLink(link, root.inter || root.styleName === "insight" || root.styleName === "momentum")
            }
        }
    }

    Component {
        id: tableSection

        Flickable {
            id: scroller
            objectName: "markdownTable"

            readonly property var section: parent ? parent.section : null
            readonly property var layout: section && root.markdown ? root.markdown.fitColumns(section.columnWidths, width)
                                                  : ({columns: [], boxWidth: 0})

            width: parent ? parent.width : 0
            height: grid.height
            contentWidth: layout.boxWidth
            contentHeight: grid.height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: grid
                width: scroller.layout.boxWidth

                Repeater {
                    model: scroller.section ? scroller.section.rows : []

                    delegate: Item {
                        id: rowItem
                        required property var modelData
                        required property int index
                        readonly property bool header: index < scroller.section.headerRows
                        width: grid.width
                        height: cells.height + 1

                        Row {
                            id: cells
                            Repeater {
                                model: rowItem.modelData

                                delegate: Item {
                                    required property string modelData
                                    required property int index
                                    width: scroller.layout.columns[index] || 0
                                    height: cellText.height + 8

                                    Text {
                                        id: cellText
                                        objectName: "markdownCell"
                                        x: 8
                                        y: 4
                                        width: parent.width - 16
                                        text: parent.modelData
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 3
                                        elide: Text.ElideRight
                                        font: rowItem.header ? scroller.section.headerFont : scroller.section.cellFont
                                        color: scroller.section.color
                                    }
                                }
                            }
                        }

                        Rectangle {
                            y: cells.height
                            width: parent.width
                            height: 1
                            color: scroller.section.ruleColor
                        }
                    }
                }
            }
        }
    }
}

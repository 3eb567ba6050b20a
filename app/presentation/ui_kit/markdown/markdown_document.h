#pragma once
// Markdown to styled document to view sections. Qt's importer reads the Markdown (GitHub
// dialect, raw HTML kept as text); the house style of each element is then written into the
// document's formats, images become their alternative text (nothing is fetched for outside
// text), and the document is cut into sections: runs of text, shown as Qt's own HTML of the
// styled document, and tables, shown as rows of plain-text cells.

#include "presentation/ui_kit/markdown/markdown_styles.h"

#include <QStringList>
#include <QTextDocument>
#include <QVariantList>
#include <memory>

namespace mirel::markdown {

// Imports `text` as Markdown and applies the style's element formats.
std::unique_ptr<QTextDocument> buildStyledDocument(const QString &text, MarkdownStyle style);

struct TableSection {
    QList<QStringList> rows; // plain text of each cell; lines kept as "\n"
    int headerRows = 0;
    QList<qreal> columnWidths; // intrinsic width of each column, padding included
};

struct MarkdownSection {
    // Quote: quoted text a style draws in a box of its own (MarkdownConfig::quoteBox).
    enum class Kind { Text, Table, Quote } kind = Kind::Text;
    QString html; // Text, Quote: Qt's HTML of this part of the styled document
    bool blank = false; // Text, Quote: nothing but white space (kept only for joining)
    TableSection table;
};

QList<MarkdownSection> splitSections(const QTextDocument &document, MarkdownStyle style);

// Where `text` can be cut so that each part, imported and styled alone, gives the blocks the whole
// gives: at the start of a line after a blank line, outside fenced code, when that line opens a
// paragraph at the left margin or is a heading with text, is not a list item (which could join a
// list above) nor a table row, and the block before it is not a table. A text that defines link
// references (which reach back over any cut) has none.
QList<qsizetype> markdownBreaks(QStringView text);

// The sections of a whole text made from the sections of its parts (markdownBreaks), in order:
// text runs that meet at a cut are joined into one. Each part's list comes from
// splitSections(document, style, true), which keeps blank runs so that they can join; what is
// still blank after joining is dropped, as splitSections drops it.
QList<MarkdownSection> joinSections(const QList<QList<MarkdownSection>> &parts);
QList<MarkdownSection> splitSections(const QTextDocument &document, MarkdownStyle style, bool keepBlank);

// The cell fonts of a style's tables.
QFont tableCellFont(MarkdownStyle style);
QFont tableHeaderFont(MarkdownStyle style);

struct ColumnLayout {
    QList<qreal> columns;
    qreal boxWidth = 0;
};
// Columns keep their intrinsic widths inside a box between `available` and twice it; in a wider
// table the widest columns are cut to a common width so that it fits twice the available width.
ColumnLayout fitColumns(const QList<qreal> &intrinsic, qreal available);

} // namespace mirel::markdown

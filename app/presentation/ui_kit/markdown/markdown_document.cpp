#include "presentation/ui_kit/markdown/markdown_document.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <cmath>

namespace mirel::markdown {

namespace {

constexpr int normalWeight = 400;

const ElementStyle &blockStyle(const MarkdownConfig &config, int headingLevel)
{
    switch (headingLevel) {
    case 1: return config.heading1;
    case 2: return config.heading2;
    case 3: return config.heading3;
    default: return config.paragraph;
    }
}

// The format of one run of text: the element's style over what the importer marked (emphasis,
// strike-out, code, the link's address), with the importer's relative heading sizes dropped.
QTextCharFormat styledFormat(QTextCharFormat format, const ElementStyle &block, const MarkdownConfig &config,
                             int headingLevel)
{
    const bool isLink = format.isAnchor() && !format.anchorHref().isEmpty();
    const ElementStyle &element = isLink ? config.link : block;
    const int pixelSize = element.pixelSize.value_or(block.pixelSize.value_or(config.paragraph.pixelSize.value_or(14)));
    int weight = element.weight.value_or(block.weight.value_or(normalWeight));
    // Strong emphasis keeps its weight in body text; headings take theirs from the style.
    if (headingLevel == 0 || headingLevel > 3)
        weight = std::max(weight, format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() : normalWeight);

    format.clearProperty(QTextFormat::FontSizeAdjustment);
    const QFont font = kitFont(element.family, pixelSize, weight);
    if (!format.fontFixedPitch()) // inline code keeps the importer's fixed-pitch family
        format.setFontFamilies(QStringList{font.family()});
    format.clearProperty(QTextFormat::FontPointSize);
    format.setProperty(QTextFormat::FontPixelSize, pixelSize);
    format.setFontWeight(font.weight());
    format.setForeground(QColor::fromRgba(element.color));
    format.setFontUnderline(isLink ? element.underline : format.fontUnderline());
    return format;
}

// Images in outside text are not fetched: each becomes its alternative text.
void replaceImages(QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            QTextCharFormat plain = fragment.charFormat();
            const QString alt = plain.stringProperty(QTextFormat::ImageAltText);
            plain.setObjectType(QTextFormat::NoObject);
            plain.clearProperty(QTextFormat::ImageName);
            plain.clearProperty(QTextFormat::ImageAltText);
            plain.clearProperty(QTextFormat::ImageTitle);
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.insertText(alt, plain);
            // The block changed under the iterator: start it again.
            it = block.begin();
            if (it.atEnd())
                break;
        }
    }
}

void applyStyles(QTextDocument &document, const MarkdownConfig &config)
{
    document.setDefaultFont(kitFont(config.paragraph.family, config.paragraph.pixelSize.value_or(14), normalWeight));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        const ElementStyle &style = blockStyle(config, level);
        struct Run {
            int position;
            int length;
            QTextCharFormat format;
        };
        QList<Run> runs;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                runs.append({fragment.position(), fragment.length(), fragment.charFormat()});
        }
        QTextCursor cursor(block);
        // The block's own format styles list bullets and empty lines.
        cursor.setBlockCharFormat(styledFormat(block.charFormat(), style, config, level));
        for (const Run &run : runs) {
            cursor.setPosition(run.position);
            cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
            cursor.setCharFormat(styledFormat(run.format, style, config, level));
        }
    }
}

QString plainText(QTextCursor cursor)
{
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::LineSeparator, QLatin1Char('\n'));
}

qreal intrinsicWidth(const QFontMetricsF &metrics, const QString &text)
{
    qreal widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // Rounded up with a pixel to spare, so that a cell at its intrinsic width does not wrap.
    return std::ceil(widest) + 1 + 2 * tableCellPaddingH;
}

TableSection tableSection(QTextTable &table, MarkdownStyle style)
{
    TableSection section;
    // A GitHub table always has one header row (the importer does not mark it in the format).
    section.headerRows = table.rows() > 0 ? std::max(table.format().headerRowCount(), 1) : 0;
    const QFontMetricsF body(tableCellFont(style));
    const QFontMetricsF header(tableHeaderFont(style));
    section.columnWidths.fill(2 * tableCellPaddingH, table.columns());
    for (int r = 0; r < table.rows(); ++r) {
        QStringList row;
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            QString text;
            if (cell.isValid() && cell.row() == r && cell.column() == c) {
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                text = plainText(cursor);
            }
            row.append(text);
            section.columnWidths[c] = std::max(section.columnWidths[c],
                                               intrinsicWidth(r < section.headerRows ? header : body, text));
        }
        section.rows.append(row);
    }
    return section;
}

} // namespace

std::unique_ptr<QTextDocument> buildStyledDocument(const QString &text, MarkdownStyle style)
{
    auto document = std::make_unique<QTextDocument>();
    document->setMarkdown(text, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                                | QTextDocument::MarkdownNoHTML));
    replaceImages(*document);
    applyStyles(*document, markdownConfig(style));
    return document;
}

QList<MarkdownSection> splitSections(const QTextDocument &document, MarkdownStyle style)
{
    QList<MarkdownSection> sections;
    int start = -1;
    int end = -1;
    const auto flushText = [&] {
        if (start < 0)
            return;
        QTextCursor cursor(const_cast<QTextDocument *>(&document));
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        if (!plainText(cursor).trimmed().isEmpty()) {
            MarkdownSection section;
            section.html = QTextDocumentFragment(cursor).toHtml();
            sections.append(std::move(section));
        }
        start = end = -1;
    };
    QTextFrame *root = document.rootFrame();
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame()) {
            flushText();
            if (auto *table = qobject_cast<QTextTable *>(frame)) {
                MarkdownSection section;
                section.kind = MarkdownSection::Kind::Table;
                section.table = tableSection(*table, style);
                sections.append(std::move(section));
            }
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (start < 0)
            start = block.position();
        end = block.position() + block.length() - 1;
    }
    flushText();
    return sections;
}

QFont tableCellFont(MarkdownStyle style)
{
    const ElementStyle &p = markdownConfig(style).paragraph;
    return kitFont(p.family, p.pixelSize.value_or(14), normalWeight);
}

QFont tableHeaderFont(MarkdownStyle style)
{
    const ElementStyle &p = markdownConfig(style).paragraph;
    return kitFont(p.family, p.pixelSize.value_or(14), tableHeaderWeight);
}

ColumnLayout fitColumns(const QList<qreal> &intrinsic, qreal available)
{
    ColumnLayout layout{intrinsic, 0};
    qreal total = 0;
    for (qreal w : intrinsic)
        total += w;
    if (available <= 0) {
        layout.boxWidth = total;
        return layout;
    }
    const qreal widest = 2 * available;
    if (total > widest) {
        // The widest columns give way first: every column is cut to one common cap, chosen so
        // that the table is exactly twice the available width; narrower columns keep theirs.
        QList<qreal> sorted = intrinsic;
        std::sort(sorted.begin(), sorted.end());
        qreal below = 0; // sum of the columns narrower than the cap
        qreal cap = 0;
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            cap = (widest - below) / qreal(sorted.size() - i);
            if (cap <= sorted[i])
                break;
            below += sorted[i];
        }
        for (qreal &w : layout.columns)
            w = std::min(w, std::floor(cap));
    }
    layout.boxWidth = std::clamp(total, available, widest);
    return layout;
}

} // namespace mirel::markdown

#include "presentation/ui_kit/markdown/markdown_document.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <optional>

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
    if (config.strongColor && !isLink && (headingLevel == 0 || headingLevel > 3) && weight >= QFont::Bold)
        format.setForeground(QColor::fromRgba(*config.strongColor));
    format.setFontUnderline(isLink ? element.underline : format.fontUnderline());
    if (block.letterSpacing > 0) { // a link in a spaced heading keeps the heading's spacing
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(block.letterSpacing);
    }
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

constexpr int kSpacingUnits = 100; // a block's user state: letter spacing in hundredths of a pixel

bool isQuote(const QTextBlock &block) { return block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) > 0; }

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
        const qreal lineHeight = level > 0 && config.headingLineHeight > 0 ? config.headingLineHeight : config.lineHeight;
        if (lineHeight > 0) {
            QTextBlockFormat spacing;
            spacing.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
            cursor.mergeBlockFormat(spacing);
        }
        // A quote drawn in its own box loses the importer's indent on both sides.
        if (config.quoteBox && isQuote(block)) {
            QTextBlockFormat flush;
            flush.setLeftMargin(0);
            flush.setRightMargin(0);
            flush.setIndent(0);
            cursor.mergeBlockFormat(flush);
        }
        // The block's own format styles list bullets and empty lines.
        cursor.setBlockCharFormat(styledFormat(block.charFormat(), style, config, level));
        for (const Run &run : runs) {
            cursor.setPosition(run.position);
            cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
            cursor.setCharFormat(styledFormat(run.format, style, config, level));
        }
        // A styled heading is a plain block from here on: its section's HTML would otherwise say
        // <h1> to <h6>, and the view's rich text reader gives those its own relative sizes
        // (xx-large for a first level) over the sizes of the style.
        if (level > 0) {
            QTextBlockFormat plain = cursor.blockFormat();
            plain.setHeadingLevel(0);
            cursor.setBlockFormat(plain);
            // Qt's HTML export drops letter spacing; the block's user state carries it (in
            // hundredths of a pixel) to the export, where withLetterSpacing writes it back.
            if (style.letterSpacing > 0)
                block.setUserState(qRound(style.letterSpacing * kSpacingUnits));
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

// A fence line: up to three spaces, then three or more backticks or tildes.
struct Fence {
    QChar mark;
    qsizetype length = 0;
};

std::optional<Fence> fenceOf(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && i < 3 && line[i] == u' ')
        ++i;
    if (i >= line.size() || (line[i] != u'`' && line[i] != u'~'))
        return std::nullopt;
    const QChar mark = line[i];
    qsizetype n = 0;
    while (i + n < line.size() && line[i + n] == mark)
        ++n;
    if (n < 3)
        return std::nullopt;
    return Fence{mark, n};
}

// A list item's first line: up to three spaces, then "-", "*" or "+", or one to nine digits and
// "." or ")", then a space, a tab or the end of the line.
bool isListItem(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && i < 3 && line[i] == u' ')
        ++i;
    if (i >= line.size())
        return false;
    qsizetype after = -1;
    if (line[i] == u'-' || line[i] == u'*' || line[i] == u'+') {
        after = i + 1;
    } else {
        qsizetype d = 0;
        while (i + d < line.size() && d < 10 && line[i + d].isDigit())
            ++d;
        if (d == 0 || d > 9 || i + d >= line.size() || (line[i + d] != u'.' && line[i + d] != u')'))
            return false;
        after = i + d + 1;
    }
    return after >= line.size() || line[after] == u' ' || line[after] == u'\t';
}

// A line that opens a paragraph (a letter or digit at the left margin, not a list item) or a
// heading with text ("#" to "######", a space, then text): blocks that the importer writes into
// a document's first block as it writes them after other blocks. A part that starts otherwise (a
// rule, an empty heading) gets an empty first block or none.
bool startsTextOrHeading(QStringView line)
{
    if (line.isEmpty())
        return false;
    if (line.front().isLetterOrNumber())
        return !isListItem(line);
    qsizetype level = 0;
    while (level < line.size() && line[level] == u'#')
        ++level;
    return level >= 1 && level <= 6 && level + 1 < line.size() && line[level] == u' '
        && !line.sliced(level + 1).trimmed().isEmpty() && !line.sliced(level + 1).trimmed().startsWith(u'#');
}

// The export of a block's user state, in the style attribute of the block's opening tag, becomes
// the letter spacing it stands for: the view's rich text reader honours "letter-spacing" on a
// block and its runs inherit it. Text content cannot look like an opening tag ("<" is escaped).
QString withLetterSpacing(QString html)
{
    if (!html.contains(QLatin1StringView("-qt-user-state:")))
        return html;
    static const QRegularExpression state(QStringLiteral(R"((<[a-z0-9]+ style="[^"<>]*)-qt-user-state:(\d+);)"));
    QString out;
    qsizetype from = 0;
    for (auto it = state.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(html).sliced(from, match.capturedStart() - from);
        out += match.captured(1);
        out += QStringLiteral("letter-spacing:%1px;").arg(match.captured(2).toInt() / qreal(kSpacingUnits));
        from = match.capturedEnd();
    }
    out += QStringView(html).sliced(from);
    return out;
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
    return splitSections(document, style, false);
}

QList<MarkdownSection> splitSections(const QTextDocument &document, MarkdownStyle style, bool keepBlank)
{
    QList<MarkdownSection> sections;
    const bool quoteBox = markdownConfig(style).quoteBox;
    int start = -1;
    int end = -1;
    bool quote = false; // the run being gathered is quoted text
    const auto flushText = [&] {
        if (start < 0)
            return;
        QTextCursor cursor(const_cast<QTextDocument *>(&document));
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        const bool blank = plainText(cursor).trimmed().isEmpty();
        if (!blank || keepBlank) {
            MarkdownSection section;
            section.kind = quote ? MarkdownSection::Kind::Quote : MarkdownSection::Kind::Text;
            section.html = withLetterSpacing(QTextDocumentFragment(cursor).toHtml());
            section.blank = blank;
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
        if (quoteBox && start >= 0 && isQuote(block) != quote)
            flushText();
        if (start < 0) {
            start = block.position();
            quote = quoteBox && isQuote(block);
        }
        end = block.position() + block.length() - 1;
    }
    flushText();
    return sections;
}

QList<qsizetype> markdownBreaks(QStringView text)
{
    QList<qsizetype> breaks;
    std::optional<Fence> fence;
    bool content = false;    // a block was seen
    bool afterBlank = false; // blank lines since the last block line
    bool table = false;      // the block above (since the last blank line) has a table's bar
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0)
            end = text.size();
        const QStringView line = text.sliced(pos, end - pos);
        if (fence) {
            if (const auto close = fenceOf(line);
                close && close->mark == fence->mark && close->length >= fence->length
                && line.sliced(line.indexOf(close->mark) + close->length).trimmed().isEmpty())
                fence.reset();
        } else if (line.trimmed().isEmpty()) {
            afterBlank = content;
        } else {
            // A link reference definition anywhere serves links above it too.
            if (line.contains(u"]:"))
                return {};
            if (afterBlank) {
                if (!table && startsTextOrHeading(line) && !line.contains(u'|'))
                    breaks.append(pos);
                table = false;
            }
            table = table || line.contains(u'|');
            fence = fenceOf(line);
            content = true;
            afterBlank = false;
        }
        pos = end + 1;
    }
    return breaks;
}

namespace {

constexpr QLatin1StringView kStartMarker("<!--StartFragment-->");
constexpr QLatin1StringView kEndMarker("<!--EndFragment-->");
constexpr QLatin1StringView kBodyEnd("</body></html>");

// Qt's HTML of neighbouring runs as the HTML of the one run they make: the first run's head, the
// blocks of each run (the fragment's start marker kept only in the first, its end marker only in
// the last), then the end. Fragment exports share their head (no document font is written) and
// write each block on its own. Built in one pass: a long answer joins many runs.
QString joinHtml(const QList<const QString *> &runs)
{
    QList<QStringView> bodies;
    bodies.reserve(runs.size());
    qsizetype total = 0;
    QStringView head;
    for (const QString *run : runs) {
        const qsizetype bodyOpen = run->indexOf(QLatin1StringView("<body"));
        const qsizetype blocks = bodyOpen < 0 ? -1 : run->indexOf(u'>', bodyOpen);
        if (blocks < 0 || !run->endsWith(kBodyEnd)) { // not Qt's export; never the case here
            QString plain;
            for (const QString *r : runs)
                plain += *r;
            return plain;
        }
        if (head.isNull())
            head = QStringView(*run).first(blocks + 1);
        bodies.append(QStringView(*run).sliced(blocks + 1, run->size() - blocks - 1 - kBodyEnd.size()));
        total += bodies.last().size();
    }
    QString out;
    out.reserve(head.size() + total + kBodyEnd.size());
    out += head;
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        QStringView body = bodies[i];
        if (i > 0) {
            if (const qsizetype at = body.indexOf(kStartMarker); at >= 0) {
                out += body.first(at);
                body = body.sliced(at + kStartMarker.size());
            }
        }
        if (i + 1 < bodies.size()) {
            if (const qsizetype at = body.lastIndexOf(kEndMarker); at >= 0) {
                out += body.first(at);
                body = body.sliced(at + kEndMarker.size());
            }
        }
        out += body;
    }
    out += kBodyEnd;
    return out;
}

} // namespace

QList<MarkdownSection> joinSections(const QList<QList<MarkdownSection>> &parts)
{
    QList<MarkdownSection> joined;
    QList<const QString *> run; // text runs that meet at cuts, joined into one section
    bool runBlank = true;
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        if (!runBlank) {
            MarkdownSection section;
            section.html = run.size() == 1 ? *run.first() : joinHtml(run);
            joined.append(std::move(section));
        }
        run.clear();
        runBlank = true;
    };
    for (const QList<MarkdownSection> &part : parts) {
        for (qsizetype i = 0; i < part.size(); ++i) {
            const MarkdownSection &section = part[i];
            if (section.kind != MarkdownSection::Kind::Text) {
                flush();
                joined.append(section);
                continue;
            }
            // Only a part's first section can go on a run from the part before.
            if (i > 0)
                flush();
            run.append(&section.html);
            runBlank = runBlank && section.blank;
        }
    }
    flush();
    return joined;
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

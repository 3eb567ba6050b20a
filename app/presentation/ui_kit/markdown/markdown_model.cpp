/*
 * Turns Markdown text into the list of maps the QML view lays out, and passes tapped links on.
 * Both public section calls pick a style and meet in sectionsOf, which cuts the text, takes each
 * part from the cache or styles it, then joins and converts the result. The cache and its tail
 * change in spite of the const methods and without a lock, so calls belong on one thread.
 */
#include "presentation/ui_kit/markdown/markdown_model.h"

#include "engine/engine.h"
#include "engine/facilities/url_facility.h"
#include "engine/facilities/window_facility.h"
#include "ground/config/app_configuration.h"
#include "presentation/ui_kit/markdown/chat_link_launcher.h"
#include "presentation/ui_kit/markdown/markdown_document.h"

#include <QCache>
#include <QColor>
#include <QFont>

namespace mirel::markdown {

namespace {
// Text length of the parts kept: a few long answers.
constexpr qsizetype kCachedPartChars = 256 * 1024;
} // namespace

// QCache owns its entries and evicts the least recently used once the total cost passes the limit,
// so a pointer from it holds only until the next insert or remove.
struct MarkdownModel::Parts {
    struct Part {
        QList<MarkdownSection> sections;
    };
    // The cost of a part is the length of its text.
    QCache<QString, Part> cache{kCachedPartChars};
    // The key of the last part styled last time. When the next text holds a longer part that
    // begins with it, that text was still being typed out: the shorter part will not come again.
    QString tail;
};

MarkdownModel::MarkdownModel(LinkLauncher launcher, QObject *parent)
    : QObject(parent), m_launcher(std::move(launcher)), m_parts(std::make_unique<Parts>())
{
}

// Defined here because deleting Parts needs its full type, which the header only declares.
MarkdownModel::~MarkdownModel() = default;

MarkdownModel &MarkdownModel::of(engine::Engine &engine)
{
    // Facilities and configuration are looked up at each tap, not when the model is made, so ones
    // registered later count too.
    return *engine.objects().getOrCreate<MarkdownModel>([&engine] {
        return std::make_unique<MarkdownModel>([&engine](const QString &link) {
            const auto *facilities = engine.objects().find<engine::PlatformFacilities>();
            const auto *config = engine.objects().find<AppConfiguration>();
            launchChatLink(link, facilities ? facilities->urls.get() : nullptr,
                           config ? ChatLinkHosts::from(*config) : ChatLinkHosts{});
        });
    });
}

QVariantList MarkdownModel::sectionsInStyle(const QString &text, const QString &styleName) const
{
    if (styleName == QLatin1String("insight"))
        return sectionsOf(text, MarkdownStyle::Insight);
    if (styleName == QLatin1String("momentum"))
        return sectionsOf(text, MarkdownStyle::Momentum);
    return sectionsOf(text, styleName == QLatin1String("inter") ? MarkdownStyle::Inter : MarkdownStyle::App);
}

QVariantList MarkdownModel::sections(const QString &text, bool inter) const
{
    return sectionsOf(text, inter ? MarkdownStyle::Inter : MarkdownStyle::App);
}

QVariantList MarkdownModel::sectionsOf(const QString &text, MarkdownStyle style) const
{
    QList<QList<MarkdownSection>> parts;
    QList<qsizetype> cuts = markdownBreaks(text);
    // A text of 12 characters cut at 7 gives the parts 0 to 7 and 7 to 12; without cuts, or when
    // empty, the text is one part.
    cuts.append(text.size());
    qsizetype from = 0;
    bool tailGrew = false;
    QString key;
    for (qsizetype cut : cuts) {
        const QString piece = text.sliced(from, cut - from);
        from = cut;
        // The same text gives other HTML in another style, so the key starts with a letter per
        // style.
        const QChar styleKey = style == MarkdownStyle::Inter ? QLatin1Char('i')
                               : style == MarkdownStyle::Insight  ? QLatin1Char('n')
                               : style == MarkdownStyle::Momentum ? QLatin1Char('m')
                                                                  : QLatin1Char('a');
        key = styleKey + piece;
        // Every part is tested, as the grown one need not be last: the tail "iHel" is outgrown by
        // "iHello". The size test keeps a repeated text from dropping its own entry.
        tailGrew = tailGrew || (key.size() > m_parts->tail.size() && key.startsWith(m_parts->tail));
        if (const Parts::Part *cached = m_parts->cache.object(key)) {
            parts.append(cached->sections);
            continue;
        }
        const auto document = buildStyledDocument(piece, style);
        auto part = std::make_unique<Parts::Part>(Parts::Part{splitSections(*document, style, true)});
        // Taken before the insert, which owns the part and deletes it at once if it costs more
        // than the whole limit.
        parts.append(part->sections);
        m_parts->cache.insert(key, part.release(), std::max<qsizetype>(piece.size(), 1));
    }
    // An empty tail, as on the first call, is a prefix of every key, hence the second test.
    if (tailGrew && !m_parts->tail.isEmpty())
        m_parts->cache.remove(m_parts->tail);
    m_parts->tail = key;
    QVariantList out;
    for (const MarkdownSection &section : joinSections(parts)) {
        if (section.kind != MarkdownSection::Kind::Table) {
            // Without the fragment markers of Qt's export: read back, a marker makes the first
            // block merge into the view's empty first block, so a text that opens with a list
            // lost its bullets and its first item its style.
            QString html = section.html;
            html.remove(QLatin1StringView("<!--StartFragment-->"));
            html.remove(QLatin1StringView("<!--EndFragment-->"));
            if (section.kind == MarkdownSection::Kind::Quote && section.blank)
                continue;
            out.append(QVariantMap{{QStringLiteral("kind"), section.kind == MarkdownSection::Kind::Quote
                                                               ? QStringLiteral("quote") : QStringLiteral("text")},
                                   {QStringLiteral("html"), html}});
            continue;
        }
        QVariantList rows;
        for (const QStringList &row : section.table.rows)
            rows.append(QVariant(row));
        QVariantList widths;
        for (qreal w : section.table.columnWidths)
            widths.append(w);
        // Cells are plain text without formats of their own, so the fonts and colours travel with
        // the table.
        out.append(QVariantMap{
            {QStringLiteral("kind"), QStringLiteral("table")},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("headerRows"), section.table.headerRows},
            {QStringLiteral("columnWidths"), widths},
            {QStringLiteral("cellFont"), tableCellFont(style)},
            {QStringLiteral("headerFont"), tableHeaderFont(style)},
            {QStringLiteral("color"), QColor::fromRgba(markdownConfig(style).paragraph.color)},
            {QStringLiteral("ruleColor"), QColor::fromRgba(tokens::tableRule)},
        });
    }
    return out;
}

QVariantMap MarkdownModel::fitColumns(const QVariantList &columnWidths, qreal availableWidth) const
{
    QList<qreal> intrinsic;
    for (const QVariant &w : columnWidths)
        intrinsic.append(w.toReal());
    // The namespace is written out because inside the class the plain name finds this method, not
    // the free function.
    const ColumnLayout layout = markdown::fitColumns(intrinsic, availableWidth);
    QVariantList columns;
    for (qreal w : layout.columns)
        columns.append(w);
    return {{QStringLiteral("columns"), columns}, {QStringLiteral("boxWidth"), layout.boxWidth}};
}

// With false the App style decides, and its links are inactive, so a view in the Insight or
// Momentum style has to pass true. Calling an empty launcher would throw, hence the second test.
void MarkdownModel::activateLink(const QString &link, bool inter) const
{
    if (markdownConfig(inter ? MarkdownStyle::Inter : MarkdownStyle::App).linksActive && m_launcher)
        m_launcher(link);
}

} // namespace mirel::markdown

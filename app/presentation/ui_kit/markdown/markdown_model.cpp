#include "presentation/ui_kit/markdown/markdown_model.h"

#include "core/config/app_configuration.h"
#include "engine/engine.h"
#include "engine/facilities/url_facility.h"
#include "engine/facilities/window_facility.h"
#include "presentation/ui_kit/markdown/chat_link_launcher.h"
#include "presentation/ui_kit/markdown/markdown_document.h"

#include <QColor>
#include <QFont>

namespace mirel::markdown {

MarkdownModel::MarkdownModel(LinkLauncher launcher, QObject *parent)
    : QObject(parent), m_launcher(std::move(launcher))
{
}

MarkdownModel &MarkdownModel::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<MarkdownModel>([&engine] {
        return std::make_unique<MarkdownModel>([&engine](const QString &link) {
            const auto *facilities = engine.objects().find<engine::PlatformFacilities>();
            const auto *config = engine.objects().find<AppConfiguration>();
            launchChatLink(link, facilities ? facilities->urls.get() : nullptr,
                           config ? ChatLinkHosts::from(*config) : ChatLinkHosts{});
        });
    });
}

QVariantList MarkdownModel::sections(const QString &text, bool inter) const
{
    const MarkdownStyle style = inter ? MarkdownStyle::Inter : MarkdownStyle::App;
    const auto document = buildStyledDocument(text, style);
    QVariantList out;
    for (const MarkdownSection &section : splitSections(*document, style)) {
        if (section.kind == MarkdownSection::Kind::Text) {
            out.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("text")},
                                   {QStringLiteral("html"), section.html}});
            continue;
        }
        QVariantList rows;
        for (const QStringList &row : section.table.rows)
            rows.append(QVariant(row));
        QVariantList widths;
        for (qreal w : section.table.columnWidths)
            widths.append(w);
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
    const ColumnLayout layout = markdown::fitColumns(intrinsic, availableWidth);
    QVariantList columns;
    for (qreal w : layout.columns)
        columns.append(w);
    return {{QStringLiteral("columns"), columns}, {QStringLiteral("boxWidth"), layout.boxWidth}};
}

void MarkdownModel::activateLink(const QString &link, bool inter) const
{
    if (markdownConfig(inter ? MarkdownStyle::Inter : MarkdownStyle::App).linksActive && m_launcher)
        m_launcher(link);
}

} // namespace mirel::markdown

#pragma once
// The engine's Markdown renderer for the views (MarkdownView.qml). It turns a text into the
// sections the view lays out and takes the links the view reports as tapped. One per engine, in
// its object registry, handed to the views like the theme.
//
// QML:
//   sections(text, inter) -> [ {kind: "text", html}, {kind: "quote", html} (a boxed quote),
//                              {kind: "table", rows: [[cell text]], headerRows, columnWidths,
//                               cellFont, headerFont, color, ruleColor} ]
//   fitColumns(columnWidths, availableWidth) -> {columns: [width], boxWidth}
//   activateLink(link, inter): the older style ignores taps; the Inter style hands the link to
//   the chat link launcher.
//
// `html` is Qt's own export of the styled document: the caller's text reaches it only as
// escaped text content and link addresses.
//
// The text is styled in parts (markdownBreaks) and the sections of each part are kept in a cache
// bounded by the length of the parts' text, so an answer typed out restyles only its unfinished
// last part at each step (a last part the next text has grown past is dropped: it will not come
// again); the sections are those of the whole text styled at once.

#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>

namespace mirel::engine {
class Engine;
}

namespace mirel::markdown {

enum class MarkdownStyle;

class MarkdownModel : public QObject {
    Q_OBJECT
public:
    using LinkLauncher = std::function<void(const QString &link)>;

    explicit MarkdownModel(LinkLauncher launcher, QObject *parent = nullptr);
    ~MarkdownModel() override;

    // The engine's model, made on first use; its launcher opens links through the engine's URL
    // facility (none registered: links open nothing).
    static MarkdownModel &of(engine::Engine &engine);

    Q_INVOKABLE QVariantList sections(const QString &text, bool inter) const;
    // The same in a style named "app", "inter", "insight" (the insights' extra sections) or
    // "momentum" (the week's key topics).
    Q_INVOKABLE QVariantList sectionsInStyle(const QString &text, const QString &style) const;
    Q_INVOKABLE QVariantMap fitColumns(const QVariantList &columnWidths, qreal availableWidth) const;
    Q_INVOKABLE void activateLink(const QString &link, bool inter) const;

private:
    QVariantList sectionsOf(const QString &text, MarkdownStyle style) const;
    struct Parts;
    LinkLauncher m_launcher;
    // Sections of recently styled parts, by style and text.
    std::unique_ptr<Parts> m_parts;
};

} // namespace mirel::markdown

#pragma once
// The floating chat button of a meeting or a space page: a dark pill with the chat icon and a
// label ("Chat with this space") that folds down to the icon while the page content is scrolled
// and opens the chat about its subject when tapped. The view (qml/pages/chat/AnimatedChatFab.qml)
// only draws this state; the page owning the button forwards its scrolling to onUserScroll.
//
//   AnimatedChatFabState fab(QStringLiteral("space"), QStringLiteral("Chat with this space"),
//                            [&](QVariantMap arguments) { router.pushPage("MirelChatScreen", arguments); });
//   fab.setSubject(name, spaceId);
//   fab.onUserScroll(120);   // folded (at 70 or more); unfolds again below 30
//   fab.open();              // the chat page with {chatType, spaceId or meetingId, title}

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace mirel {

// Where a page places its chat button: the distance of the button's right and bottom edges from
// the page's right and bottom edges.
struct ChatFabLocation {
    qreal right = 0;
    qreal bottom = 0;
};

// The chat image inside a chat button is 74 wide; the button may be wider (its own padding). The
// button is placed so that the image itself ends `visualRightMargin` from the right edge (the
// button never past the edge), moved in by the safe-area insets, 16 above the bottom.
inline constexpr qreal kChatIconWidth = 74;
inline constexpr qreal kChatIconHeight = 86;
ChatFabLocation chatFabLocation(qreal visualRightMargin = 16, qreal buttonWidth = kChatIconWidth,
                                qreal rightInset = 0, qreal bottomInset = 0);

class AnimatedChatFabState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString chatType READ chatType NOTIFY subjectChanged)
    Q_PROPERTY(QString title READ title NOTIFY subjectChanged)
    Q_PROPERTY(QString chatId READ chatId NOTIFY subjectChanged)
    Q_PROPERTY(QString label READ label NOTIFY subjectChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    Q_PROPERTY(qreal rightMargin READ rightMargin CONSTANT)
    Q_PROPERTY(qreal bottomMargin READ bottomMargin CONSTANT)
public:
    using OpenChat = std::function<void(const QVariantMap &arguments)>;

    AnimatedChatFabState(QString chatType, QString label, OpenChat openChat, ChatFabLocation location = chatFabLocation(0),
                         QObject *parent = nullptr);

    QString chatType() const { return m_chatType; }
    QString title() const { return m_title; }
    QString chatId() const { return m_chatId; }
    QString label() const { return m_label; }
    bool expanded() const { return m_expanded; }
    qreal rightMargin() const { return m_location.right; }
    qreal bottomMargin() const { return m_location.bottom; }

    // What the chat is about: its title (the space's or meeting's name) and identifier.
    void setSubject(const QString &title, const QString &chatId);

    static constexpr qreal kCollapseAt = 70; // extended: folds once the offset reaches it
    static constexpr qreal kExtendBelow = 30; // folded: unfolds only below it

    // The page content is scrolled to `offset`; the gap between the two thresholds keeps the
    // button from flickering.
    Q_INVOKABLE void onUserScroll(qreal offset);
    // Opens the chat page with the chat type, the identifier and the title.
    Q_INVOKABLE void open();

    // The chat page's arguments: chatType, the subject's id as spaceId or meetingId (when there
    // is one) and title (when there is one).
    QVariantMap chatArguments() const;

signals:
    void subjectChanged();
    void expandedChanged();

private:
    QString m_chatType;
    QString m_label;
    QString m_title;
    QString m_chatId;
    OpenChat m_openChat;
    ChatFabLocation m_location;
    bool m_expanded = true;
};

} // namespace mirel

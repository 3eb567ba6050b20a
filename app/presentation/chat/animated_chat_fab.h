#pragma once
// The floating chat button of a meeting or a space page: a dark pill with the chat icon and a
// label ("Chat with this space") that folds down to the icon while the page content is scrolled
// and opens the chat about its subject when tapped. The view (qml/pages/chat/AnimatedChatFab.qml)
// only draws this state; the page owning the button forwards its scrolling to onUserScroll.
//
//   AnimatedChatFabState fab(QStringLiteral("space"), name, spaceId, QStringLiteral("Chat with this space"),
//                            [&](QVariantMap arguments) { router.pushPage("ChatScreen", arguments); });
//   fab.onUserScroll(120);   // folded
//   fab.open();              // the chat page with {chatType, chatId, title}

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace mirel {

// Where a page places its chat button: the distance from the window's right and bottom edges.
struct ChatFabLocation {
    qreal right = 0;
    qreal bottom = 0;
};

// The standard floating-button place (16 from the right and bottom edges) moved left by
// `rightMargin`.
ChatFabLocation chatFabLocation(qreal rightMargin);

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

    // The page content moved: a positive value (scrolled down, or an offset away from the top)
    // folds the label away; zero or a negative value (scrolled up, back at the top) shows it.
    Q_INVOKABLE void onUserScroll(qreal delta);
    // Opens the chat page with the chat type, the identifier and the title.
    Q_INVOKABLE void open();

    // The chat page's arguments: chatType, chatId, and title when there is one.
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

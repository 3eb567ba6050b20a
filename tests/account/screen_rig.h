#pragma once
// The account screens' world for their view models: the account rig (fake service, repository,
// stores) and SignInScreenPorts that record what a screen does outside itself, plus helpers to
// load an account page offscreen and drive it with the mouse and keyboard.
#include "account_rig.h"
#include "presentation/auth/sign_in_screens.h"
#include "support/kit_harness.h"

#include <QQuickView>
#include <qcoro/qcorosignal.h>

namespace mirel::test {

// Holds the AI processing notice open until answer().
class ConsentGate : public QObject {
    Q_OBJECT
public:
    void answer(bool agreed) { emit answered(agreed); }
signals:
    void answered(bool agreed);
};

struct ScreenRig : AccountRig {
    using AccountRig::AccountRig;
    // The notice: answers `consent` at once, or waits for `gate` when `consentPending`.
    bool consent = true;
    bool consentPending = false;
    ConsentGate gate;
    int noticesShown = 0;
    int dialogsShown = 0;
    int dialogsClosed = 0;
    std::function<void()> dialogCancel; // the last dialog's "Cancel"; empty: none offered
    QStringList errors;
    QStringList infos;
    QString destination = QStringLiteral("/");
    QStringList navigations; // "push /x", "go /x" or "replace /x"
    QStringList webPages;
    QStringList viewed;
    QStringList loggedEvents; // logEvent's
    QStringList handedTokens; // reset tokens given to the handover, in order

    SignInServices services()
    {
        SignInServices s;
        s.store = model.get();
        s.analytics = &analytics;
        s.cache = &cache;
        s.errors = sink();
        return s;
    }

    SignInScreenPorts ports()
    {
        SignInScreenPorts p;
        p.askAIConsent = [this]() -> QCoro::Task<bool> {
            ++noticesShown;
            if (consentPending)
                co_return co_await qCoro(&gate, &ConsentGate::answered);
            co_return consent;
        };
        p.showLoggingIn = [this](std::function<void()> onCancel) {
            ++dialogsShown;
            dialogCancel = std::move(onCancel);
            return std::function<void()>([this, closed = false]() mutable {
                if (!closed)
                    ++dialogsClosed;
                closed = true;
            });
        };
        p.showError = [this](const QString &m) { errors << m; };
        p.showInfo = [this](const QString &m) { infos << m; };
        p.destination = [this]() -> QCoro::Task<QString> { co_return QString(destination); }; // a copy, not a move
        p.navigate = [this](const QString &route, bool push) { navigations << (push ? "push " : "go ") + route; };
        p.replaceTop = [this](const QString &route) { navigations << "replace " + route; };
        p.openWebPage = [this](const QString &a, const QString &t) { webPages << t + " " + a; };
        p.logScreenViewed = [this](const QString &e) { viewed << e; };
        p.logEvent = [this](const QString &e) { loggedEvents << e; };
        p.handOverResetToken = [this](const QString &token) {
            handedTokens << token;
            return QStringLiteral("handle-%1").arg(handedTokens.size());
        };
        return p;
    }
};

// Loads qrc:/Mirel/qml/pages/auth/<file> with `model` as its view model; null when it fails.
inline QQuickItem *loadAccountPage(KitEngine &kit, const char *file, QObject *model)
{
    QQuickItem *loader = kit.create(
        "Loader { anchors.fill: parent; property QtObject vm; property string file\n"
        "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/auth/' + file, {viewModel: vm}) }",
        {{"vm", QVariant::fromValue(model)}, {"file", QString::fromLatin1(file)}});
    if (!loader)
        return nullptr;
    (void)QTest::qWaitFor([loader] { return loader->property("item").value<QQuickItem *>() != nullptr; }, 2000);
    return loader->property("item").value<QQuickItem *>();
}

inline QString textOf(KitEngine &kit, const QString &name)
{
    QQuickItem *item = kit.find(name);
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Types `text` (Latin-1 keys) into the item with the keyboard focus.
inline void typeKeys(KitEngine &kit, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(kit.view(), c.toLatin1());
}

// Clicks the centre of the item named `name`; false when there is none.
inline bool tapItem(KitEngine &kit, const QString &name)
{
    QQuickItem *item = kit.find(name);
    if (!item)
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

} // namespace mirel::test

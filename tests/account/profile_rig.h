#pragma once
// The profile tests' world: the account rig (fake service with the demo routes, the second REST
// client, the stores) signed in as the demo account, the profile repository over that client, the
// API functions' context, and ProfilePorts that record what a page does outside itself.
#include "account_rig.h"
#include "data/datasource/remote/account_api.h"
#include "data/datasource/remote/api_support.h"
#include "data/datasource/remote/app_model_api_store.h"
#include "data/repositories/profile_repository.h"
#include "presentation/profile/profile_bloc.h"
#include "presentation/profile/profile_ports.h"

#include "support/kit_harness.h"

#include <QMetaEnum>
#include <QQuickItem>
#include <QTest>

namespace mirel::test {

struct ProfileRig : AccountRig {
    std::shared_ptr<ProfileRepositoryImpl> profiles;
    std::unique_ptr<AppModelApiStore> apiStore;

    // Recorded ports.
    QStringList pushed;          // screen names
    QVariant pushAnswer;         // what every pushed page is popped with
    QList<std::any> payloads;
    QList<QVariant> pops;
    QStringList snackBars;       // "error: x" / "info: x" / "hidden" (the shown bar taken away)
    QStringList toasts;          // "x (ms)"
    QStringList events;
    QStringList screenViews;
    QStringList webPages;        // "title address"
    QStringList routes;          // go
    int loadingLevel = 0;
    int loadingShown = 0;
    QList<ConfirmationRequest> confirmations;
    bool confirmAnswer = true;

    ProfileRig()
    {
        signInAsDemo();
        profiles = std::make_shared<ProfileRepositoryImpl>(*client);
        apiStore = std::make_unique<AppModelApiStore>(*model);
    }

    ApiContext api() { return ApiContext{rest.get(), apiStore.get(), &clock, sink()}; }

    std::unique_ptr<ProfileBloc> bloc() { return std::make_unique<ProfileBloc>(profiles, sink()); }

    ProfilePorts ports()
    {
        ProfilePorts p;
        p.showLoading = [this] { ++loadingLevel; ++loadingShown; };
        p.hideLoading = [this] { --loadingLevel; };
        p.showSnackBar = [this](const QString &m, bool error) { snackBars << (error ? "error: " : "info: ") + m; };
        p.hideSnackBar = [this] { snackBars << QStringLiteral("hidden"); };
        p.showToast = [this](const QString &m, int ms) { toasts << QStringLiteral("%1 (%2)").arg(m).arg(ms); };
        p.pushPage = [this](QString screen, QVariantMap, std::any payload) -> QCoro::Task<QVariant> {
            pushed << screen;
            payloads << payload;
            co_return pushAnswer;
        };
        p.pop = [this](QVariant v) { pops << v; };
        p.go = [this](QString route) { routes << route; };
        p.openWebPage = [this](QString a, QString t) { webPages << t + " " + a; };
        p.logEvent = [this](QString e, Json) { events << e; };
        p.logScreenView = [this](QString name, QString screenClass) { screenViews << name + "/" + screenClass; };
        p.confirm = [this](ConfirmationRequest r) -> QCoro::Task<bool> {
            confirmations << r;
            co_return confirmAnswer;
        };
        return p;
    }
};

inline QString kindName(ProfileStateKind kind)
{
    return QString::fromLatin1(QMetaEnum::fromType<ProfileStateKind>().valueToKey(int(kind)));
}

// Every announced state of a holder, as "Kind" or "Kind: message".
template <class Holder>
struct StateLog {
    QStringList lines;
    QList<ProfileState> states;
    explicit StateLog(Holder &holder)
    {
        QObject::connect(&holder, &StateHolderBase::stateChanged, &holder, [this, &holder] {
            const ProfileState &s = holder.state();
            states << s;
            lines << (s.message.isEmpty() ? kindName(s.kind) : kindName(s.kind) + ": " + s.message);
        });
    }
};

// Loads a page of qml/pages/profile/ over `model` (its `viewModel`) in the kit engine; the
// page's root item, or null when it did not load within 2 s.
inline QQuickItem *loadProfilePage(KitEngine &kit, const char *file, QObject *model)
{
    QQuickItem *loader = kit.create(
        "Loader { anchors.fill: parent; property QtObject vm; property string file\n"
        "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/profile/' + file, {viewModel: vm}) }",
        {{"vm", QVariant::fromValue(model)}, {"file", QString::fromLatin1(file)}});
    if (!loader)
        return nullptr;
    (void)QTest::qWaitFor([loader] { return loader->property("item").value<QQuickItem *>() != nullptr; }, 2000);
    return loader->property("item").value<QQuickItem *>();
}

} // namespace mirel::test

/*
 * Shows the logout confirmation as a bottom sheet and answers with two flags: whether it was
 * confirmed, and the checkbox value, read from a LogoutChoice that this coroutine keeps alive
 * while the sheet is open.
 */
#include "presentation/profile/logout_sheet.h"

#include "presentation/ui_kit/overlays/overlays.h"

#include <QQmlEngine>
#include <memory>

namespace mirel {

QCoro::Task<std::pair<bool, bool>> askLogoutConfirmation(engine::Engine &engine)
{
    auto choice = std::make_unique<LogoutChoice>();
    // Keeps the QML engine from deleting this parentless object, which the unique_ptr owns and the
    // last line still reads.
    QQmlEngine::setObjectOwnership(choice.get(), QQmlEngine::CppOwnership);
    OverlayContent body;
    body.component = QUrl(QStringLiteral("qrc:/Mirel/qml/pages/profile/LogoutChoiceRow.qml"));
    body.properties.insert(QStringLiteral("choice"), QVariant::fromValue<QObject *>(choice.get()));
    ConfirmationIcon icon{QStringLiteral("logout.svg"), QSizeF(48, 48), Qt::transparent};
    auto task = overlayBottomSheetConfirmation(engine, body, icon, QStringLiteral("Logout"), QStringLiteral("Not Yet"),
                                               QString::fromUtf8(kLogoutText), QString::fromUtf8(kLogoutTitle));
    const std::optional<bool> answer = co_await std::move(task);
    // Ticking the box and then dismissing the sheet gives (false, true), so the second flag
    // matters only when the first is true.
    co_return std::make_pair(answer.value_or(false), choice->stopBots());
}

} // namespace mirel

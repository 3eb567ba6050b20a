/*
 * Builds the kit's sheets, modals and dialogs as OverlayHost entries and turns their answers into
 * results for callers. The open functions check the content, pack it with the frame's settings
 * into a property map and return the entry; the show functions await that entry's answer.
 * Confirmations are layered on the bottom sheet: their texts, icon and optional body become the
 * properties of one sheet component, and the value it closes with is reduced to an optional bool.
 * The last functions look up a provider's privacy policy and open it through the engine's URL
 * facility.
 */
#include "presentation/ui_kit/overlays/overlays.h"

#include "engine/engine.h"
#include "engine/facilities/url_facility.h"
#include "engine/facilities/window_facility.h"
#include "ground/config/app_configuration.h"
#include "ground/uncaught_errors.h"
#include "presentation/ui_kit/mobile_theme.h"
#include "presentation/ui_kit/overlay_host.h"

#include <stdexcept>

namespace mirel {

namespace {

QUrl kitComponent(const QString &file)
{
    return QUrl(QStringLiteral("qrc:/Mirel/qml/ui_kit/overlays/") + file);
}

// Runs before insert(), so bad content leaves no entry behind. The open functions throw straight
// to their caller; inside a coroutine the exception is kept in the task and reaches whoever awaits
// it.
void requireComponent(const OverlayContent &content)
{
    if (content.component.isEmpty())
        throw std::invalid_argument("an overlay needs a content component");
}

QVariant optionalText(const std::optional<QString> &text)
{
    // A missing text becomes an invalid QVariant, which QML sees as undefined, so it stays
    // distinct from a text that is present but empty.
    return text ? QVariant(*text) : QVariant();
}

} // namespace

QVariantMap OverlayContent::toVariant() const
{
    return {{QStringLiteral("component"), component}, {QStringLiteral("properties"), properties}};
}

QVariantMap ConfirmationIcon::toVariant() const
{
    return {{QStringLiteral("svg"), svg},
            {QStringLiteral("width"), size.width()},
            {QStringLiteral("height"), size.height()},
            {QStringLiteral("tint"), tint.isValid() ? tint : QColor(Qt::transparent)}};
}

OverlayEntry *openBottomSheet(engine::Engine &engine, const OverlayContent &child, SheetStyle style)
{
    requireComponent(child);
    OverlayOptions options;
    // Allows Escape as well as the barrier tap; both finish the sheet without a value.
    options.barrierDismissible = true;
    return OverlayHost::of(engine).insert(QStringLiteral("bottomSheet"), OverlayHost::frameUrl(QStringLiteral("BottomSheetFrame.qml")),
                                          {{QStringLiteral("content"), child.toVariant()},
                                           {QStringLiteral("topRadius"), style.topRadius},
                                           {QStringLiteral("maxWidth"), 640}},
                                          options);
}

QCoro::Task<std::optional<QVariant>> showBottomSheetOverlay(engine::Engine &engine, OverlayContent child)
{
    OverlayEntry *entry = openBottomSheet(engine, child, SheetStyle{16});
    co_return co_await entry->answer();
}

OverlayEntry *openModalOverlay(engine::Engine &engine, const OverlayContent &child)
{
    requireComponent(child);
    OverlayOptions options;
    options.barrierDismissible = true;
    return OverlayHost::of(engine).insert(QStringLiteral("modal"), OverlayHost::frameUrl(QStringLiteral("ModalFrame.qml")),
                                          {{QStringLiteral("content"), child.toVariant()}, {QStringLiteral("maxWidth"), 400}},
                                          options);
}

QCoro::Task<std::optional<QVariant>> showModalOverlay(engine::Engine &engine, OverlayContent child)
{
    OverlayEntry *entry = openModalOverlay(engine, child);
    co_return co_await entry->answer();
}

OverlayEntry *openUIDialog(engine::Engine &engine, const OverlayContent &child, UIDialogOptions options)
{
    requireComponent(child);
    OverlayOptions overlay;
    // When this is false Escape is refused too, since escapeDismisses is left at its default. The
    // dialog then stays until something calls close() or dismiss() on its entry, and as the newest
    // modal it also keeps Escape from reaching overlays beneath it.
    overlay.barrierDismissible = options.barrierDismissible;
    return OverlayHost::of(engine).insert(
        QStringLiteral("uiDialog"), OverlayHost::frameUrl(QStringLiteral("UIDialogFrame.qml")),
        {{QStringLiteral("content"), child.toVariant()},
         {QStringLiteral("maxWidth"), options.maxWidth},
         {QStringLiteral("showCloseButton"), options.showCloseButton}},
        overlay);
}

QCoro::Task<std::optional<QVariant>> showUIDialog(engine::Engine &engine, OverlayContent child, UIDialogOptions options)
{
    OverlayEntry *entry = openUIDialog(engine, child, options);
    co_return co_await entry->answer();
}

std::optional<bool> confirmationAnswer(const std::optional<QVariant> &answer)
{
    // Only a real bool counts as a decision. A dismissal, a close() without a value and a number
    // such as 1 all give nullopt; without the type check, toBool() would turn an invalid value
    // into false, which reads as a refusal.
    if (!answer || answer->typeId() != QMetaType::Bool)
        return std::nullopt;
    return answer->toBool();
}

QCoro::Task<std::optional<bool>> overlayBottomSheetConfirmation(engine::Engine &engine,
                                                                std::optional<OverlayContent> body,
                                                                ConfirmationIcon icon, QString confirmText,
                                                                std::optional<QString> secondaryText,
                                                                std::optional<QString> subtitle, QString title)
{
    // The body is checked here because openBottomSheet() checks just the outer sheet, whose
    // component is always set, and would let an empty body through.
    if (body)
        requireComponent(*body);
    // The body travels as content nested in the sheet's own properties: the frame gets the sheet's
    // component, and that component gets the body's component and properties.
    OverlayContent sheet{kitComponent(QStringLiteral("ConfirmationSheet.qml")),
                         {{QStringLiteral("icon"), icon.toVariant()},
                          {QStringLiteral("title"), title},
                          {QStringLiteral("subtitle"), optionalText(subtitle)},
                          {QStringLiteral("body"), body ? QVariant(body->toVariant()) : QVariant()},
                          {QStringLiteral("confirmButtonText"), confirmText},
                          {QStringLiteral("secondaryButtonText"), optionalText(secondaryText)}}};
    co_return confirmationAnswer(co_await showBottomSheetOverlay(engine, std::move(sheet)));
}

QCoro::Task<std::optional<bool>> showConfirmationOverlay(engine::Engine &engine, ConfirmationIcon icon,
                                                         QString confirmText, QString title,
                                                         std::optional<QString> subtitle,
                                                         std::optional<OverlayContent> body,
                                                         std::optional<QString> secondaryButtonText)
{
    // Same confirmation with the parameters in another order. Several share a type, so a swapped
    // pair, such as subtitle and secondary text, would still compile.
    co_return co_await overlayBottomSheetConfirmation(engine, std::move(body), std::move(icon), std::move(confirmText),
                                                      std::move(secondaryButtonText), std::move(subtitle),
                                                      std::move(title));
}

namespace DialogUtil {

void showDialogBasedOnPlatform(OverlayContent child, std::function<void(std::optional<QVariant>)> onClosed,
                               engine::Engine &engine)
{
    // Opens a bottom sheet whatever the platform, with the default sheet style. This function is
    // no coroutine, so an empty component throws directly to the caller and does not go through
    // the error sink.
    OverlayEntry *entry = openBottomSheet(engine, child, SheetStyle{});
    // The lambda captures nothing on purpose: its parameters are copied into the coroutine's
    // frame, whereas captures would live in the closure, which is gone once this function returns
    // while the sheet is still open.
    auto wait = [](OverlayEntry *e, std::function<void(std::optional<QVariant>)> done) -> QCoro::Task<> {
        const std::optional<QVariant> value = co_await e->answer();
        // An empty callback is allowed. Otherwise it runs inside the call that finishes the sheet,
        // or with nullopt when the sheet was dismissed.
        if (done)
            done(value);
    };
    spawn(wait(entry, std::move(onClosed)), uncaughtErrorSink(engine));
}

QCoro::Task<std::optional<bool>> showAIProcessingNotice(engine::Engine &engine)
{
    // Built before the co_await: g++ 12 mishandles braced temporaries inside co_await expressions.
    ConfirmationIcon icon;
    icon.svg = QStringLiteral("record_mirel");
    icon.size = QSizeF(40, 40);
    icon.tint = QColor::fromRgba(ui_kit::palette::textPrimary);
    OverlayContent content;
    content.component = kitComponent(QStringLiteral("AIProcessingNoticeBody.qml"));
    std::optional<OverlayContent> body = std::move(content);
    // Left without a value, so the sheet is given no subtitle and the explanation comes from the
    // body component.
    std::optional<QString> subtitle;
    std::optional<QString> secondary = QStringLiteral("Cancel");
    const std::optional<bool> answer =
        co_await showConfirmationOverlay(engine, std::move(icon), QStringLiteral("I Agree"), QStringLiteral("AI Processing Notice"),
                                         std::move(subtitle), std::move(body), std::move(secondary));
    co_return answer;
}

} // namespace DialogUtil

QUrl aiProviderPrivacyPolicy(engine::Engine &engine, const QString &provider)
{
    // Declared at function scope because config may point to it until the return; the URL is
    // returned by value, so nothing refers to it afterwards.
    const AppConfiguration defaults;
    const AppConfiguration *config = engine.objects().find<AppConfiguration>();
    if (!config)
        config = &defaults;
    // Names are matched exactly, including case: "openai" falls through to the empty URL.
    if (provider == QLatin1String("OpenAI"))
        return config->openAIPrivacyPolicyUrl;
    if (provider == QLatin1String("Groq"))
        return config->groqPrivacyPolicyUrl;
    return {};
}

bool openAIProviderPrivacyPolicy(engine::Engine &engine, const QString &provider)
{
    const QUrl url = aiProviderPrivacyPolicy(engine, provider);
    // An unknown provider yields an empty URL, which is not valid, so it ends here with false. A
    // configured http address is refused as well.
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return false;
    const auto *facilities = engine.objects().find<engine::PlatformFacilities>();
    // An engine without the facilities object, or with no URL facility set in it, reports false
    // instead of dereferencing null.
    if (!facilities || !facilities->urls)
        return false;
    return facilities->urls->openUrl(url);
}

} // namespace mirel

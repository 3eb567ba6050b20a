/*
 * Turns failures into text and wraps the list request, so callers receive an outcome instead of an
 * exception; also logs document events with the platform added.
 */
#include "presentation/spaces/document_requests.h"

#include "data/network/api_result.h"
#include "ground/analytics/app_analytics.h"

namespace mirel {

QString documentFailureText(std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        text = e.toString();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    const auto at = text.indexOf(QLatin1String("Exception: "));
    // 11 is the length of "Exception: ", so "Exception: Not found" becomes "Not found".
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

void logDocumentEvent(AppAnalytics &analytics, const char *name, const Json &parameters)
{
    Json all = Json::object();
    all["platform"] = AppAnalytics::kPlatform;
    // Copied after "platform", so a parameter of that name would replace it.
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        all[it.key()] = it.value();
    analytics.logEvent(std::string_view(name), all);
}

QCoro::Task<DocumentsOutcome> fetchDocuments(DocumentsFetch fetch)
{
    DocumentsOutcome outcome;
    try {
        outcome.documents = co_await fetch();
    } catch (...) {
        // `documents` stays default-made here, so check `failure` before using the list.
        outcome.failure = documentFailureText(std::current_exception());
    }
    co_return outcome;
}

} // namespace mirel

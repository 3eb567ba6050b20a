#pragma once
// What the two document blocs (a space's files, a meeting's files) share: the failure text they
// show, their analytics lines, and the requests they make — a list fetch, or an upload or delete
// followed by a fresh list — run with every failure caught.
//
//   auto request = documentsAfter(alive, [&] { return repo.deleteDocument(id); },
//                                 [&] { return repo.fetchDocumentsBySpaceId(spaceId); });
//   auto outcome = co_await std::move(request);
//   if (outcome.failure) ...            // the text to show, "Exception: " taken out
//
// The list is fetched only while the guarded owner lives; the caller checks the guard again.
// Make the request before awaiting it: a lambda turned into a function object inside the
// co_await expression would be a temporary there, which this compiler destroys twice.

#include "data/network/http_client.h"
#include "engine/async.h"
#include "ground/records/spaces.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace mirel {

class AppAnalytics;

// The text a document bloc shows for a failure: the failure's text form (an ApiException's
// message, a standard exception's what()) with its first "Exception: " taken out.
QString documentFailureText(std::exception_ptr error);

// Logs `name` with "platform" first, then `parameters`.
void logDocumentEvent(AppAnalytics &analytics, const char *name, const Json &parameters);

struct DocumentsOutcome {
    SpaceDocumentsResponse documents;
    std::optional<QString> failure;
};

using DocumentsFetch = std::function<QCoro::Task<SpaceDocumentsResponse>()>;

// The list alone.
QCoro::Task<DocumentsOutcome> fetchDocuments(DocumentsFetch fetch);

// `step` (an upload or a delete), then the list while `alive` holds.
template <typename Step>
QCoro::Task<DocumentsOutcome> documentsAfter(LifeGuard alive, Step step, DocumentsFetch fetch)
{
    DocumentsOutcome outcome;
    try {
        co_await step();
        if (alive)
            outcome.documents = co_await fetch();
    } catch (...) {
        outcome.failure = documentFailureText(std::current_exception());
    }
    co_return outcome;
}

} // namespace mirel

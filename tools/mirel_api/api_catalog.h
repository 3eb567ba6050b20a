#pragma once
// Every named API function by name, called with its arguments as one JSON object and answering
// one JSON object, for mirel-api and for the tests that drive all functions from one table.
//
// Argument names are the lowerCamelCase forms of the functions' arguments, callbacks left out
// ("meetingId", "searchTerm", "endDateText"). The answer is {"result": ...} with records in their
// JSON form, a RestCallback as {"success", "data", "statusCode"} and a callback's value as the
// result; a function with an error callback adds the text it passed there as "errorCallback".
// A failure of the call itself (a reader error, a missing argument) answers {"error": "..."}.

#include "data/datasource/remote/api_support.h"

#include <QStringList>
#include <qcoro/qcorotask.h>

namespace mirel::tools {

// The function names, in the order of their tables.
QStringList apiFunctionNames();

// Runs `name` with `arguments` and answers the output object. Never throws.
QCoro::Task<Json> callApiFunction(ApiContext api, QString name, Json arguments);

} // namespace mirel::tools

/*
 * Feeds JSON steps as events to the blocs for a space's and a meeting's documents and prints their
 * states and analytics events as lines. A shared template base owns the repository, the analytics
 * and the bloc, while each derived holder builds its own bloc, calls watch() and maps event names
 * to event types. Control goes from a step through event() into the bloc's queue of handlers, and
 * results come back through the stateChanged signal. Output and pending() depend on that bloc, so
 * it has to exist before watch() runs.
 */
#include "holder_documents.h"

#include "data/repositories/spaces_repository.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "ground/wire/value_class.h"
#include "presentation/spaces/meeting_files_bloc.h"
#include "presentation/spaces/space_detail_bloc.h"

#include <QFile>
#include <QMetaEnum>

#include <stdexcept>

namespace mirel::tools {

namespace {


// {"file": {"name", "path", "mediaType"}}: the bytes are read from the path; mediaType optional.
UploadFile fileArgument(const Json &step)
{
    // A missing "file" and one that is not an object get the same error, which spells out the
    // expected form.
    const auto it = step.find("file");
    if (it == step.end() || !it->is_object())
        throw std::runtime_error("\"file\" must be an object {\"name\", \"path\", \"mediaType\"}");
    UploadFile file;
    file.name = textArgument(*it, "name");
    const QString path = textArgument(*it, "path");
    QFile in(path);
    // The file is opened while the step is being read, so a bad path fails the step and no event
    // reaches the bloc.
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + text(path));
    file.bytes = in.readAll();
    // Without a mediaType the field keeps the default that UploadFile gives it; nothing is derived
    // from the file name here.
    if (it->contains("mediaType"))
        file.mimeType = textArgument(*it, "mediaType");
    return file;
}

// Null means that no response is held, while a response without documents gives an empty array.
// The total is the response's own figure and is not counted from the list.
Json documentsJson(const std::optional<SpaceDocumentsResponse> &documents)
{
    if (!documents)
        return Json();
    Json list = Json::array();
    for (const SpaceDocument &d : documents->documents)
        list.push_back(d.toJson());
    return Json{{"documents", list}, {"total", documents->total}};
}

// E must be known to Qt's meta-object system, as with Q_ENUM. The value must be a declared
// enumerator, since valueToKey() returns null for others and a std::string cannot be built from
// null.
template <class E>
std::string kindText(E kind)
{
    return QMetaEnum::fromType<E>().valueToKey(int(kind));
}

// Every analytics event also goes out as a line {"analytics": name, "parameters": {...}}.
class LineSink final : public AnalyticsSink {
public:
    explicit LineSink(EmitLine emitLine) : m_emit(std::move(emitLine)) {}
    void logEvent(const QString &name, const std::optional<Json> &parameters) override
    {
        // An event without parameters is printed with "parameters" as null, so the key is there in
        // every line.
        m_emit(Json{{"analytics", text(name)}, {"parameters", parameters.value_or(Json())}});
    }
    // Screen views and user properties are dropped, so only logged events show up in the output.
    void logScreenView(const QString &, const QString &) override {}
    void setUserProperty(const QString &, const QString &) override {}

private:
    EmitLine m_emit;
};

// What both holders share: the repository on the tool's client, analytics as lines, the bloc's
// states as lines and the wait for its handlers.
template <class B>
class DocumentBlocHolder : public DrivenHolder {
public:
    // Leaves m_bloc empty: the derived constructor fills it, because each bloc takes different
    // arguments.
    explicit DocumentBlocHolder(DriveContext &context)
        : m_emit(context.emitLine), m_repository(context.apiClient()),
          m_analytics(std::make_unique<LineSink>(context.emitLine))
    {
    }

    void call(const QString &operation, const Json &) override
    {
        throw std::runtime_error("no operation " + text(operation) + " (this holder takes events)");
    }
    // The null test covers the time before the derived constructor has set the bloc.
    bool pending() const override { return m_bloc && m_bloc->runningHandlers() > 0; }

protected:
    // Call this once, after m_bloc is set, since it dereferences it right away. The first state is
    // printed directly because it was set before the connection existed.
    void watch()
    {
        QObject::connect(m_bloc.get(), &StateHolderBase::stateChanged, m_bloc.get(),
                         [this] { m_emit(stateJson(m_bloc->state())); });
        m_emit(stateJson(m_bloc->state()));
    }
    // Works for both blocs' states through the fields they share. Optional parts appear only when
    // they are set, so a missing key means that the state holds no such value.
    template <class S>
    static Json stateJson(const S &s)
    {
        Json out{{"state", kindText(s.kind)}};
        if (!s.message.isEmpty())
            out["message"] = text(s.message);
        if (s.documents)
            out["documents"] = documentsJson(s.documents);
        // Only the name and the byte count are printed, which keeps the file's contents out of the
        // line.
        if (s.file)
            out["file"] = Json{{"name", text(s.file->name)}, {"size", s.file->bytes.size()}};
        // The test is made at compile time, so the meeting files state need not have the space and
        // overview fields used in this branch.
        if constexpr (std::is_same_v<S, SpaceDetailState>) {
            if (s.space)
                out["space"] = Json{{"id", text(s.space->id.value_or(QString()))},
                                    {"name", text(s.space->name.value_or(QString()))}};
            if (s.overview)
                out["overview"] = wire::writeValueClass(*s.overview);
        }
        return out;
    }

    EmitLine m_emit;
    SpacesRepositoryImpl m_repository;
    AppAnalytics m_analytics;
    // Declared last in this class, so it is destroyed before the repository and the analytics it
    // was built with.
    std::unique_ptr<B> m_bloc;
};

// Events: SpaceOverviewFetchRequested, FetchSpaceDetailRequested, FetchSpaceDocumentsRequested
// {spaceId}; SpaceDocumentFileSelectedForUpload {file}; SpaceDocumentFileSelectionCleared;
// SpaceDocumentUploadRequested {spaceId, file}; SpaceDocumentUploadCancelled;
// SpaceDocumentDeleteRequested {spaceId, documentId}.
class SpaceDetailHolder final : public DocumentBlocHolder<SpaceDetailBloc> {
public:
    // The base is built first, then the connectivity and the observer. The bloc needs all of them
    // and is therefore made in the body.
    explicit SpaceDetailHolder(DriveContext &context) : DocumentBlocHolder(context), m_network(m_connectivity)
    {
        m_bloc = std::make_unique<SpaceDetailBloc>(m_repository, m_analytics, m_network);
        watch();
    }

    // Names are matched exactly, including case. Arguments are read while the event is being
    // built, so a missing one throws before add() and the bloc's state is left as it was.
    void event(const Json &step) override
    {
        const QString name = textArgument(step, "event");
        if (name == u"SpaceOverviewFetchRequested")
            m_bloc->add(SpaceOverviewFetchRequested{textArgument(step, "spaceId")});
        else if (name == u"FetchSpaceDetailRequested")
            m_bloc->add(FetchSpaceDetailRequested{textArgument(step, "spaceId")});
        else if (name == u"FetchSpaceDocumentsRequested")
            m_bloc->add(FetchSpaceDocumentsRequested{textArgument(step, "spaceId")});
        else if (name == u"SpaceDocumentFileSelectedForUpload")
            m_bloc->add(SpaceDocumentFileSelectedForUpload{fileArgument(step)});
        else if (name == u"SpaceDocumentFileSelectionCleared")
            m_bloc->add(SpaceDocumentFileSelectionCleared{});
        else if (name == u"SpaceDocumentUploadRequested")
            m_bloc->add(SpaceDocumentUploadRequested{textArgument(step, "spaceId"), fileArgument(step)});
        else if (name == u"SpaceDocumentUploadCancelled")
            m_bloc->add(SpaceDocumentUploadCancelled{});
        else if (name == u"SpaceDocumentDeleteRequested")
            m_bloc->add(SpaceDocumentDeleteRequested{textArgument(step, "spaceId"), textArgument(step, "documentId")});
        else
            throw std::runtime_error("space-detail has no event " + text(name));
    }

private:
    // Must stay above m_network, which is constructed from it; members are initialised in the
    // order of declaration.
    SystemConnectivity m_connectivity;
    NetworkObserver m_network;
};

// Events: FetchMeetingDocumentsRequested {meetingId}; MeetingDocumentFileSelectedForUpload
// {file}; MeetingDocumentFileSelectionCleared; MeetingDocumentUploadRequested {meetingId, file};
// MeetingDocumentUploadCancelled; MeetingDocumentDeleteRequested {meetingId, documentId}.
class MeetingFilesHolder final : public DocumentBlocHolder<MeetingFilesBloc> {
public:
    // This bloc takes no network observer, so what the base holds is enough to build it.
    explicit MeetingFilesHolder(DriveContext &context) : DocumentBlocHolder(context)
    {
        m_bloc = std::make_unique<MeetingFilesBloc>(m_repository, m_analytics);
        watch();
    }

    // An upload step has to carry its own file, even when an earlier step has selected one,
    // because fileArgument() reads it from the step at hand.
    void event(const Json &step) override
    {
        const QString name = textArgument(step, "event");
        if (name == u"FetchMeetingDocumentsRequested")
            m_bloc->add(FetchMeetingDocumentsRequested{textArgument(step, "meetingId")});
        else if (name == u"MeetingDocumentFileSelectedForUpload")
            m_bloc->add(MeetingDocumentFileSelectedForUpload{fileArgument(step)});
        else if (name == u"MeetingDocumentFileSelectionCleared")
            m_bloc->add(MeetingDocumentFileSelectionCleared{});
        else if (name == u"MeetingDocumentUploadRequested")
            m_bloc->add(MeetingDocumentUploadRequested{textArgument(step, "meetingId"), fileArgument(step)});
        else if (name == u"MeetingDocumentUploadCancelled")
            m_bloc->add(MeetingDocumentUploadCancelled{});
        else if (name == u"MeetingDocumentDeleteRequested")
            m_bloc->add(MeetingDocumentDeleteRequested{textArgument(step, "meetingId"), textArgument(step, "documentId")});
        else
            throw std::runtime_error("meeting-files has no event " + text(name));
    }
};

} // namespace

std::unique_ptr<DrivenHolder> makeSpaceDetailHolder(DriveContext &context)
{
    return std::make_unique<SpaceDetailHolder>(context);
}

std::unique_ptr<DrivenHolder> makeMeetingFilesHolder(DriveContext &context)
{
    return std::make_unique<MeetingFilesHolder>(context);
}

} // namespace mirel::tools

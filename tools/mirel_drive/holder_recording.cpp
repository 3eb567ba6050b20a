/*
 * Runs two recording screens from JSON steps: the transcript of a finished voice note and the
 * upload of an audio file. Both holders print their state once on construction and again at each
 * change signal, and errors that reach their handlers become "onError" lines. The transcript
 * holder judges whether it is pending from its view model's state, whereas the upload holder also
 * counts the coroutines it has started. Calls return before asynchronous work is done, so results
 * are seen in the printed lines.
 */
#include "holder_recording.h"

#include "ground/files/file_picker_service.h"
#include "presentation/recording/audio_upload.h"
#include "presentation/recording/voice_note_transcript_view_model.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cmath>

#include <stdexcept>

namespace mirel::tools {

namespace {

// Reads a construction value that may be left out. A missing key and null both give nullopt, an
// empty text is kept as a value, and any other type throws: {"title": ""} gives "", while
// {"title": 7} fails with a message that names the key.
std::optional<QString> optionalWith(const Json &with, const char *key)
{
    const auto it = with.find(key);
    if (it == with.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw std::runtime_error(std::string("\"") + key + "\" must be a text");
    return QString::fromStdString(it->get<std::string>());
}

// No value becomes JSON null, so a reader can tell it from an empty text.
Json optionalJson(const std::optional<QString> &value) { return value ? Json(text(*value)) : Json(); }

// The switch has no default, which lets the compiler warn when a status is added without a name.
// The return after it covers a value outside the listed ones.
const char *insightName(InsightStatus status)
{
    switch (status) {
    case InsightStatus::processing: return "processing";
    case InsightStatus::completed: return "completed";
    case InsightStatus::error: return "error";
    }
    return "";
}

// Construction values: sessionId, title, notes (absent or null: none). Calls: refresh, dispose.
// Lines: the view model at each notification ({"state": "VoiceNoteTranscriptViewModel", ...}).
// Pending until the insights are completed with segments on screen, or until disposed. The
// session's local voice-note data is not touched here (the tool has no recording stores).
class VoiceNoteTranscriptHolder : public DrivenHolder {
public:
    // The title is merely echoed in the printed state and never reaches the view model. A missing
    // sessionId becomes an empty text, but missing notes stay absent, so the view model can tell
    // them from empty notes.
    explicit VoiceNoteTranscriptHolder(DriveContext &context)
        : m_emit(context.emitLine)
    {
        if (!context.clock)
            throw std::runtime_error("voice-note-transcript needs a clock");
        m_title = optionalWith(context.with, "title").value_or(QString());
        const QString sessionId = optionalWith(context.with, "sessionId").value_or(QString());
        m_vm = std::make_unique<VoiceNoteTranscriptViewModel>(
            optionalWith(context.with, "notes"), sessionId,
            VoiceNoteTranscriptViewModel::Deps{context.api, *context.clock, nullptr,
                                               [this](std::exception_ptr e) {
                                                   m_emit(Json{{"onError", text(describeError(e))}});
                                               }});
        // Connected before the first print, so no change can slip in between the starting line and
        // the later ones.
        QObject::connect(m_vm.get(), &VoiceNoteTranscriptViewModel::changed, m_vm.get(), [this] { print(); });
        print();
    }

    void event(const Json &) override { throw std::runtime_error("voice-note-transcript takes no events (use calls)"); }

    void call(const QString &operation, const Json &) override
    {
        // The refresh runs on its own after this returns. It isn't counted here, because pending()
        // looks at what the view model holds and not at running tasks.
        if (operation == u"refresh")
            spawn(m_vm->refresh(), {});
        else if (operation == u"dispose")
            m_vm->dispose();
        else
            throw std::runtime_error("voice-note-transcript has no operation " + text(operation));
    }

    bool pending() const override
    {
        // Completed insights with zero segments still count as pending. hasError() isn't
        // consulted, so a failure alone doesn't end the wait, but dispose does at any point.
        return !m_vm->isDisposed() && !(m_vm->isInsightsCompleted() && m_vm->hasSegments());
    }

private:
    void print()
    {
        Json segments = Json::array();
        // A row that lacks "text" or "time" prints an empty text for it, since an absent map key
        // yields an invalid variant.
        for (const QVariant &row : m_vm->segmentRows()) {
            const QVariantMap map = row.toMap();
            segments.push_back(Json{{"text", text(map.value("text").toString())}, {"time", text(map.value("time").toString())}});
        }
        m_emit(Json{{"state", "VoiceNoteTranscriptViewModel"},
                    {"title", text(m_title)},
                    {"meetingId", optionalJson(m_vm->meetingId())},
                    {"isLoading", m_vm->isLoading()},
                    {"hasError", m_vm->hasError()},
                    {"status", optionalJson(m_vm->status())},
                    {"insightStatus", insightName(m_vm->insightStatus())},
                    {"polling", m_vm->isPolling()},
                    {"banner", text(m_vm->banner())},
                    {"bannerText", text(m_vm->bannerText())},
                    {"segments", segments}});
    }

    EmitLine m_emit;
    QString m_title;
    // Declared last and so destroyed first, while the emit function its callbacks use still
    // exists.
    std::unique_ptr<VoiceNoteTranscriptViewModel> m_vm;
};

// No open-file panel in a terminal: "pickFile" takes the path in its step instead.
class NoPanel final : public FilePanel {
public:
    // Answers at once with no file, as if the panel had been cancelled, so the picker service can
    // be built without a user interface.
    QCoro::Task<std::optional<QString>> openOne(FileTypeGroup, QString) override { co_return std::nullopt; }
};

// Calls: pickFile {path}, acceptDroppedFile {path}, removeFile, upload. Lines: the state at each
// change ({"state": "AudioUploadState", status, fileName, errorMessage, uploadProgress, percent}).
class AudioUploadHolder : public DrivenHolder {
public:
    // The picker and the repository are declared above the cubit that receives them, so they are
    // built before it and destroyed after it. Keep that order when adding members.
    explicit AudioUploadHolder(DriveContext &context)
        : m_emit(context.emitLine)
        , m_picker(std::make_unique<NoPanel>())
        , m_repository(context.apiClient())
        , m_cubit({m_picker, m_repository, [this](std::exception_ptr e) {
                       m_emit(Json{{"onError", text(describeError(e))}});
                   }})
    {
        QObject::connect(&m_cubit, &AudioUploadCubit::stateChanged, &m_cubit, [this] { print(); });
        print();
    }

    void event(const Json &) override { throw std::runtime_error("audio-upload takes no events (use calls)"); }

    void call(const QString &operation, const Json &step) override
    {
        if (operation == u"pickFile") {
            run(m_cubit.pickPath(textArgument(step, "path")));
        } else if (operation == u"acceptDroppedFile") {
            // The file is read here in full, and the cubit gets its bare name and bytes:
            // "/tmp/a.m4a" arrives as "a.m4a". A path that can't be opened throws before the cubit
            // is touched, so the current selection stays.
            const QString path = textArgument(step, "path");
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read " + text(path));
            m_cubit.acceptDroppedFile(QFileInfo(path).fileName(), file.readAll());
        } else if (operation == u"removeFile") {
            m_cubit.removeFile();
        } else if (operation == u"upload") {
            run(m_cubit.upload());
        } else {
            throw std::runtime_error("audio-upload has no operation " + text(operation));
        }
    }

    // The counter covers a picked file that is still being handled, which isUploading() alone
    // would not show.
    bool pending() const override { return m_running > 0 || m_cubit.isUploading(); }

private:
    // Starts a task and keeps it counted until it ends. The count goes up before the spawn because
    // the task may finish before spawn returns.
    void run(QCoro::Task<> task)
    {
        ++m_running;
        // The lambda captures nothing and takes the task and the counter as parameters, because
        // parameters are kept in the coroutine frame while captures would vanish with the
        // temporary lambda at the end of this statement. The counter must outlive the task.
        spawn([](QCoro::Task<> t, int *running) -> QCoro::Task<> {
            // Lowers the count on a normal end and on an exception alike, so a failed task can't
            // leave pending() true for good.
            auto guard = qScopeGuard([running] { --*running; });
            co_await std::move(t);
        }(std::move(task), &m_running),
              [this](std::exception_ptr e) { m_emit(Json{{"onError", text(describeError(e))}}); });
    }

    void print()
    {
        const AudioUploadState &s = m_cubit.state();
        // The file's content is never printed, just its size, or null when there is none. The
        // percentage is rounded to the nearest whole number, halves upwards: a progress of 0.125
        // gives 12.5 and prints 13.
        m_emit(Json{{"state", "AudioUploadState"},
                    {"status", text(audioUploadStatusName(s.status))},
                    {"fileName", optionalJson(s.fileName)},
                    {"bytes", s.fileBytes ? Json(s.fileBytes->size()) : Json()},
                    {"errorMessage", optionalJson(s.errorMessage)},
                    {"uploadProgress", s.uploadProgress},
                    {"percent", int(std::lround(s.uploadProgress * 100))}});
    }

    EmitLine m_emit;
    FilePickerService m_picker;
    AudioUploadRepository m_repository;
    AudioUploadCubit m_cubit;
    int m_running = 0;
};

} // namespace

std::unique_ptr<DrivenHolder> makeVoiceNoteTranscriptHolder(DriveContext &context)
{
    return std::make_unique<VoiceNoteTranscriptHolder>(context);
}

std::unique_ptr<DrivenHolder> makeAudioUploadHolder(DriveContext &context)
{
    return std::make_unique<AudioUploadHolder>(context);
}

} // namespace mirel::tools

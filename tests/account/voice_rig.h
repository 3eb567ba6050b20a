#pragma once
// The voice setup tests' world: the profile rig (fake service, signed in as the demo account,
// recorded ports), a recorder that writes a small fixture instead of using a microphone, and the
// voice setup services over the rig's REST client.
#include "profile_rig.h"
#include "data/datasource/remote/account_api.h"
#include "presentation/onboarding/onboarding_option_data.h"
#include "presentation/onboarding/voice_setup.h"

#include <QDir>
#include <QFile>

namespace mirel::test {

// What the fake recorder did, kept outside it: the page owns (and deletes) the recorder.
struct FakeRecorderLog {
    QStringList started;               // file paths, in order
    int stopped = 0;
    bool failStart = false;            // start throws
    bool writeNothing = false;         // stop answers no file
    bool existedWhileRecording = true; // the file existed on every stop
};

// The sample a fake recording leaves: the first bytes of an m4a file.
inline const QByteArray kFixtureSample = QByteArray::fromHex("0000001c66747970") + QByteArray("M4A ")
    + QByteArray::fromHex("00000200") + QByteArray("M4A isomiso2") + QByteArray(64, '\x11');

class FixtureRecorder final : public VoiceSampleRecorder {
public:
    explicit FixtureRecorder(FakeRecorderLog &log) : m_log(log) {}

    QCoro::Task<> start(QString filePath) override
    {
        m_log.started << filePath;
        if (m_log.failStart)
            throw std::runtime_error("no audio input");
        m_path = filePath;
        // A real recorder creates its file on start and writes to it as it goes.
        QFile f(filePath);
        if (f.open(QIODevice::WriteOnly))
            f.write(kFixtureSample);
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        ++m_log.stopped;
        m_log.existedWhileRecording = m_log.existedWhileRecording && QFile::exists(m_path);
        if (m_log.writeNothing) {
            QFile::remove(m_path); // an empty recording leaves nothing usable
            co_return std::nullopt;
        }
        co_return m_path;
    }

private:
    FakeRecorderLog &m_log;
    QString m_path;
};

struct VoiceRig : ProfileRig {
    OnboardingOptionData data;
    FakeRecorderLog recorder;
    QList<QVariantMap> pushArguments; // of every pushed page, in order

    VoiceRig()
    {
        // One answer from the question flow, sent again when the voice setup ends.
        data.addPreferenceSelection(Profile{QStringLiteral("What best describes your role?"), {QStringLiteral("Executive")}});
    }

    VoiceSetupServices services()
    {
        VoiceSetupServices s;
        const ApiContext context = api();
        s.fetchPrompts = [context] { return fetchVoicePrompts(context); };
        RestCommon *client = rest.get();
        s.upload = [client](QString path, QString text) { return client->uploadAudioPrompt(path, text); };
        s.sendAnswers = [this, context](std::function<void()> done) {
            updateUserPreference(context, [done](RecordOrFailure<Json>) { done(); }, data.selectedOptions);
        };
        s.makeRecorder = [this] { return std::make_unique<FixtureRecorder>(recorder); };
        s.clock = &clock;
        s.errors = sink();
        return s;
    }

    ProfilePorts voicePorts()
    {
        ProfilePorts p = ports();
        auto push = p.pushPage;
        p.pushPage = [this, push](QString screen, QVariantMap arguments, std::any payload) {
            pushArguments << arguments;
            return push(std::move(screen), std::move(arguments), std::move(payload));
        };
        return p;
    }

    std::unique_ptr<SetUpVoiceModel> sentencePage(int index)
    {
        return std::make_unique<SetUpVoiceModel>(index, data, services(), voicePorts());
    }

    // Lets the page start recording, then ends the 10-second sample on the clock.
    void recordOneSample()
    {
        clock.advance(std::chrono::milliseconds(1));
        clock.advance(kVoiceSampleLength);
    }

    QList<fake::MultipartPart> lastCheck() const
    {
        const auto checks = requestsTo("/auth/verify-voice");
        return checks.isEmpty() ? QList<fake::MultipartPart>() : fake::multipartParts(checks.last());
    }
};

inline QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace mirel::test

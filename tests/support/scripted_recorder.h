#pragma once
// A recorder facility driven by the test: it answers the permission question as told, refuses to
// open when told to, and hands out streams whose packets, failures and end the test emits.
//
//     auto mic = std::make_shared<ScriptedRecorderFacility>();
//     ... the code under test opens a stream ...
//     mic->current()->deliver(QByteArray(4800, '\1'));

#include "engine/facilities/recorder_facility.h"

#include <QList>
#include <QPointer>

#include <optional>

namespace mirel::test {

class ScriptedRecorderStream final : public engine::RecorderStream {
public:
    void stop() override { m_stopped = true; }
    bool isStopped() const { return m_stopped; }

    // Emits at once, as the backends' queued events would arrive. Nothing after stop().
    void deliver(const QByteArray &pcm)
    {
        if (!m_stopped)
            emit packet(pcm);
    }
    void fail(const QString &error)
    {
        if (!m_stopped)
            emit failed(error);
    }
    void finish()
    {
        if (!m_stopped)
            emit finished();
    }

private:
    bool m_stopped = false;
};

class ScriptedRecorderFacility final : public engine::RecorderFacility {
public:
    bool permission = true;
    std::optional<QString> openError; // set: open() throws RecorderError with this text
    QList<engine::CaptureConfig> openedWith;
    int permissionQuestions = 0;

    QCoro::Task<bool> hasPermission() override
    {
        ++permissionQuestions;
        co_return permission;
    }

    std::unique_ptr<engine::RecorderStream> open(const engine::CaptureConfig &config) override
    {
        openedWith.append(config);
        if (openError)
            throw engine::RecorderError(*openError);
        auto stream = std::make_unique<ScriptedRecorderStream>();
        m_streams.append(stream.get());
        return stream;
    }

    // Every stream opened so far; null where the owner destroyed it.
    QList<QPointer<ScriptedRecorderStream>> streams() const { return m_streams; }
    // The newest stream when it still lives and runs, else null.
    ScriptedRecorderStream *current() const
    {
        if (m_streams.isEmpty() || !m_streams.last() || m_streams.last()->isStopped())
            return nullptr;
        return m_streams.last();
    }

private:
    QList<QPointer<ScriptedRecorderStream>> m_streams;
};

} // namespace mirel::test

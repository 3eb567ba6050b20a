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
#include <utility>

namespace mirel::test {

class ScriptedRecorderStream final : public engine::RecorderStream {
public:
    // Set: drainAndStop() and drainAndPause() leave the stream draining until endDrain(), as a
    // source that holds audio back does (deliver() still hands packets over meanwhile), and a
    // drained pause waits for resume(). Unset: a drain just stops, as for a source that holds
    // nothing back.
    bool holdsBack = false;

    void stop() override
    {
        m_stopped = true;
        m_draining = Drain::none;
    }
    bool isStopped() const { return m_stopped; }
    bool isDraining() const { return m_draining != Drain::none; }
    bool isPaused() const { return m_paused; }

    bool drainAndStop() override { return beginDrain(Drain::stop); }
    bool drainAndPause() override { return beginDrain(Drain::pause); }
    bool resume() override
    {
        if (m_stopped || !m_paused)
            return false;
        m_paused = false;
        return true;
    }
    // The held audio is in: drained(), then stopped or paused.
    void endDrain()
    {
        const Drain drain = std::exchange(m_draining, Drain::none);
        if (drain == Drain::none)
            return;
        if (drain == Drain::stop)
            m_stopped = true;
        else
            m_paused = true;
        emit drained();
    }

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
    enum class Drain { none, stop, pause };
    bool beginDrain(Drain drain)
    {
        if (!holdsBack)
            return RecorderStream::drainAndStop();
        if (m_paused && drain == Drain::stop)
            stop(); // drained at its pause already
        if (m_stopped || m_draining != Drain::none || m_paused)
            return false;
        m_draining = drain;
        return true;
    }

    bool m_stopped = false;
    bool m_paused = false;
    Drain m_draining = Drain::none;
};

class ScriptedRecorderFacility final : public engine::RecorderFacility {
public:
    bool permission = true;
    std::optional<QString> openError; // set: open() throws RecorderError with this text
    QList<engine::CaptureConfig> openedWith;
    int permissionQuestions = 0;
    bool streamsHoldBack = false; // each stream opened gets holdsBack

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
        stream->holdsBack = streamsHoldBack;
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

#pragma once
// Signals as events: the handlers only write the signal's number into a pipe (async-signal-safe);
// a socket notifier on the pipe's read end turns each byte into `received` on the event loop.
//
//   SignalPipe signals({SIGINT, SIGTERM});
//   connect(&signals, &SignalPipe::received, ...);
//
// One instance at a time; the destructor puts the previous handlers back. SIGPIPE is ignored
// while it lives (a closed stdout must not end a recording).

#include <QList>
#include <QObject>

#include <memory>

class QSocketNotifier;

namespace mirel::tools {

class SignalPipe : public QObject {
    Q_OBJECT
public:
    explicit SignalPipe(const QList<int> &signalNumbers, QObject *parent = nullptr);
    ~SignalPipe() override;

signals:
    void received(int signalNumber);

private:
    void drain();

    QList<int> m_signals;
    int m_fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace mirel::tools

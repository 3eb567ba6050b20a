#include "presentation/abstract/state_holder.h"

#include "ground/uncaught_errors.h"

namespace mirel {

StateHolderBase::StateHolderBase(ErrorSink errorSink, QObject *parent)
    : QObject(parent)
    , m_control(std::make_shared<detail::HolderControl>())
    , m_errorSink(errorSink ? std::move(errorSink) : ErrorSink(&logUncaught))
{
}

StateHolderBase::~StateHolderBase()
{
    // Tickets still held by suspended handlers see the holder as gone from here on.
    m_control->closed = true;
}

void StateHolderBase::close()
{
    if (m_control->closed)
        return;
    m_control->closed = true;
    onClose();
    emit closedChanged();
}

RequestTicket StateHolderBase::beginRequest(int lane)
{
    const quint64 generation = ++m_control->generations[lane];
    return RequestTicket(m_control, lane, generation);
}

RequestTicket StateHolderBase::currentRequest(int lane) const
{
    return RequestTicket(m_control, lane, m_control->generations[lane]);
}

namespace {
// Runs `task`, counting it among the holder's running handlers until it ends (also by throwing).
QCoro::Task<> counted(std::shared_ptr<detail::HolderControl> control, QCoro::Task<> task)
{
    struct Done {
        detail::HolderControl *control;
        ~Done() { --control->runningHandlers; }
    } done{control.get()};
    co_await std::move(task);
}
} // namespace

void StateHolderBase::launch(QCoro::Task<> task)
{
    ++m_control->runningHandlers;
    spawn(counted(m_control, std::move(task)), m_errorSink);
}

} // namespace mirel

/*
 * Runs the life of overlay entries, from insertion into a host's list to the single moment they
 * finish. insert() appends an entry, which the host owns as parent, and signals it. close(),
 * dismiss(), a barrier tap, a released drag or escape() all end in finish(), which takes the entry
 * off the list, emits its signals, schedules its deletion and then resumes the coroutines
 * suspended in answer(). The list is ordered oldest to newest, and escape() relies on that.
 */
#include "overlay_host.h"

#include "engine/engine.h"

#include <QJSValue>

#include <algorithm>


namespace mirel {

// Shared by the entry and the suspended coroutine, so the answer stays readable after the entry
// itself is deleted.
struct OverlayEntry::Waiter {
    std::coroutine_handle<> handle;
    std::optional<QVariant> result;
};

class OverlayEntry::Awaiter {
public:
    explicit Awaiter(OverlayEntry &entry) : m_entry(&entry), m_waiter(std::make_shared<Waiter>()) {}
    bool await_ready() const noexcept { return m_entry->m_finished; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_waiter->handle = handle;
        m_entry->m_waiters.push_back(m_waiter);
    }
    std::optional<QVariant> await_resume() const
    {
        // A set handle means the coroutine was suspended and the entry may be gone, so only the
        // waiter is read. Without one, await_ready() was true and the entry still holds the
        // result.
        return m_waiter->handle ? m_waiter->result : m_entry->m_result;
    }

private:
    OverlayEntry *m_entry; // only read before suspending or when ready at once
    std::shared_ptr<Waiter> m_waiter;
};

OverlayEntry::OverlayEntry(OverlayHost &host, QString kind, QUrl frame, QVariantMap properties,
                           OverlayOptions options)
    : m_host(&host), m_kind(std::move(kind)), m_frame(std::move(frame)),
      m_properties(std::move(properties)), m_options(options)
{
}

void OverlayEntry::setValue(const QString &name, const QVariant &value)
{
    m_properties.insert(name, value);
    emit propertiesChanged();
}

void OverlayEntry::close(const QVariant &value)
{
    // What QML hands over as a script value (an object, an array) is answered as plain data.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        finish(value.value<QJSValue>().toVariant(QJSValue::ConvertJSObjects));
    else
        finish(value);
}

void OverlayEntry::dismiss() { finish(std::nullopt); }

void OverlayEntry::barrierTapped()
{
    if (m_options.barrierDismissible)
        dismiss();
}

bool OverlayEntry::sheetDragEnded(qreal offset, qreal height, qreal velocity)
{
    if (m_finished || !OverlayHost::sheetDragDismisses(offset, height, velocity))
        return false;
    dismiss();
    return true;
}

void OverlayEntry::finish(std::optional<QVariant> result)
{
    // The flag is set before any signal goes out, so a slot that calls close() or dismiss() again
    // returns here and cannot change the answer.
    if (m_finished)
        return;
    m_finished = true;
    m_result = std::move(result);
    if (m_host)
        m_host->removeEntry(this);
    emit finishedChanged();
    // close() without an argument emits an invalid value with true, while dismiss() emits an
    // invalid value with false.
    emit finishedWith(m_result.value_or(QVariant()), m_result.has_value());
    deleteLater();
    const auto waiters = std::exchange(m_waiters, {});
    for (const auto &waiter : waiters) {
        waiter->result = m_result;
        waiter->handle.resume();
    }
}

QCoro::Task<std::optional<QVariant>> OverlayEntry::answer()
{
    co_return co_await Awaiter(*this);
}

OverlayHost::OverlayHost(engine::Engine &engine) : m_engine(engine) {}

OverlayHost::~OverlayHost()
{
    // Entries still open when the engine goes answer nobody: whoever awaits them belongs to the
    // same engine and goes with it.
    for (OverlayEntry *entry : std::as_const(m_entries)) {
        // Cleared by hand because the QPointer still points at this host during its destructor; a
        // finish() set off by the deletion would otherwise change the list being walked.
        entry->m_host = nullptr;
        delete entry;
    }
}

OverlayHost &OverlayHost::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<OverlayHost>([&engine] { return std::make_unique<OverlayHost>(engine); });
}

OverlayEntry *OverlayHost::insert(const QString &kind, const QUrl &frame, QVariantMap properties,
                                  OverlayOptions options)
{
    auto *entry = new OverlayEntry(*this, kind, frame, std::move(properties), options);
    entry->setParent(this);
    m_entries.append(entry);
    emit entriesChanged();
    emit entryInserted(entry);
    return entry;
}

QList<QObject *> OverlayHost::entryObjects() const
{
    QList<QObject *> out;
    out.reserve(m_entries.size());
    for (OverlayEntry *entry : m_entries)
        out.append(entry);
    return out;
}

QList<OverlayEntry *> OverlayHost::entriesOfKind(const QString &kind) const
{
    QList<OverlayEntry *> out;
    for (OverlayEntry *entry : m_entries)
        if (entry->kind() == kind)
            out.append(entry);
    return out;
}

bool OverlayHost::hasModal() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const OverlayEntry *e) { return e->isModal(); });
}

bool OverlayHost::escape()
{
    // The newest modal entry alone decides. With a dismissible sheet, a locked dialog above it and
    // a toast on top, the toast is skipped, the dialog refuses, and the sheet stays open.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        OverlayEntry *entry = *it;
        if (!entry->isModal())
            continue;
        if (!entry->escapeDismisses())
            return false;
        entry->dismiss();
        return true;
    }
    return false;
}

bool OverlayHost::sheetDragDismisses(qreal offset, qreal height, qreal velocity)
{
    if (velocity > 700)
        return true;
    // An upward fling keeps the sheet even past half its height. An unknown height does too, since
    // an offset of 1 would otherwise exceed half of 0.
    if (velocity < -700 || height <= 0)
        return false;
    // At height 400 a slow release closes at 201 but not at exactly 200.
    return offset > height / 2;
}

QUrl OverlayHost::frameUrl(const QString &file)
{
    return QUrl(QStringLiteral("qrc:/Mirel/qml/ui_kit/overlays/") + file);
}

void OverlayHost::removeEntry(OverlayEntry *entry)
{
    if (m_entries.removeOne(entry)) {
        // The view drops the entry's frame on a later turn of the event loop: an entry is often
        // closed from inside its own frame (a button's click), which must not be destroyed
        // while it still handles that event.
        QMetaObject::invokeMethod(this, &OverlayHost::entriesChanged, Qt::QueuedConnection);
        emit entryRemoved(entry);
    }
}

} // namespace mirel

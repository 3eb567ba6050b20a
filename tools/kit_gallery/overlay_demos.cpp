/*
 * Joins the four demo lists, finds a demo by name and runs it as a detached coroutine. A run hands
 * the demo the engine and the page shown at that moment, then prints one result line to standard
 * output and signals the same text. A demo that throws is reported on standard error instead, with
 * no result line and no signal.
 */
#include "overlay_demos.h"

#include "engine/async.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QJsonValue>
#include <iostream>

namespace mirel::kit {

namespace {

QList<OverlayDemo> allDemos()
{
    QList<OverlayDemo> out = feedbackDemos();
    out += sheetDemos();
    out += cardDemos();
    out += meetingDialogDemos();
    return out;
}

} // namespace

const OverlayDemo *findOverlayDemo(const QString &name)
{
    // Built on the first call and kept until the program ends, so the returned pointer stays valid
    // for a coroutine that is still suspended. With duplicate names the first one wins.
    static const QList<OverlayDemo> demos = allDemos();
    for (const OverlayDemo &demo : demos)
        if (demo.name == name)
            return &demo;
    return nullptr;
}

QStringList overlayDemoNames()
{
    QStringList out;
    for (const OverlayDemo &demo : allDemos())
        out << demo.name;
    return out;
}

QString resultText(const std::optional<QVariant> &value)
{
    if (!value)
        return QStringLiteral("none");
    if (value->typeId() == QMetaType::Bool)
        return value->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    const QJsonValue json = QJsonValue::fromVariant(*value);
    if (json.isObject() || json.isArray())
        return QString::fromUtf8(
            json.isObject() ? QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    // A scalar: as a one-element array, without the brackets.
    const QByteArray array = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    // Drops the first and last byte: [5] becomes 5, and ["ok"] becomes "ok" with its quotes kept.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

DemoRunner::DemoRunner(engine::Engine &engine, std::function<QQuickItem *()> page, QObject *parent)
    : QObject(parent), m_engine(engine), m_page(std::move(page))
{
}

bool DemoRunner::run(const QString &name)
{
    const OverlayDemo *demo = findOverlayDemo(name);
    if (!demo)
        return false;
    // Captures nothing: parameters are copied into the coroutine frame, while the lambda object is
    // gone once run returns.
    auto task = [](DemoRunner *self, const OverlayDemo *d, QPointer<DemoRunner> alive) -> QCoro::Task<> {
        const QString result = co_await d->run(self->m_engine, self->m_page());
        std::cout << "result " << d->name.toStdString() << ' ' << result.toStdString() << std::endl;
        // The runner may be destroyed while an overlay is open, so self is not touched after the
        // wait unless this pointer still holds.
        if (alive)
            emit self->finished(d->name, result);
    };
    mirel::spawn(task(this, demo, QPointer<DemoRunner>(this)), [name](std::exception_ptr error) {
        std::cerr << "mirel-kit-gallery: " << name.toStdString() << " failed: "
                  << mirel::describeError(error).toStdString() << std::endl;
    });
    return true;
}

} // namespace mirel::kit

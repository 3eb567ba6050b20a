#pragma once
// The blocking loading layer of an engine's window: white at alpha 2 over everything below it,
// taking every click, with a spinner in the middle. A layer of its own in the engine's overlay
// host, not a page: each showLoading adds one (a level), each hideLoading takes the newest loading
// layer away, whatever was opened above it meanwhile (a sheet stays). A hide with no layer shown
// does nothing. Drawn by qml/ui_kit/overlays/LoadingFrame.qml.

#include <QList>
#include <QObject>
#include <QPointer>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class OverlayEntry;

class ActivityIndicator : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kKind = "loading";

    explicit ActivityIndicator(engine::Engine &engine);
    ~ActivityIndicator() override;

    // The engine's loading layer, made on first use.
    static ActivityIndicator &of(engine::Engine &engine);

    void showLoading();
    void hideLoading();

    // How many showLoading calls are not yet matched by a hideLoading.
    int level() const;

private:
    engine::Engine &m_engine;
    QList<QPointer<OverlayEntry>> m_layers; // oldest first
};

} // namespace mirel

#pragma once
// Opening the desktop's microphone settings. Linux desktops have no microphone-privacy page; the
// sound settings are the nearest: the first of `gnome-control-center sound` and `pavucontrol`
// found on PATH, started detached with those fixed arguments and no shell. When none starts, the
// debug log gets "openMicrophoneSettings failed: " and the reason; nothing else happens. The
// engine's opener is the MicrophoneSettingsOpener in its ObjectRegistry (tests put a fake there).

#include <QString>
#include <QStringList>
#include <QList>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class MicrophoneSettingsOpener {
public:
    virtual ~MicrophoneSettingsOpener() = default;
    virtual void openMicrophoneSettings() = 0;

    // The engine's opener, made on first use (DesktopMicrophoneSettings).
    static MicrophoneSettingsOpener &of(engine::Engine &engine);
};

class DesktopMicrophoneSettings final : public MicrophoneSettingsOpener {
public:
    struct Program {
        QString name;
        QStringList arguments;
    };
    // The programs tried, in order.
    static QList<Program> candidates();

    void openMicrophoneSettings() override;
};

} // namespace mirel

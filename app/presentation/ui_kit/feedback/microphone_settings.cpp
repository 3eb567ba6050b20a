/*
 * Walks a fixed list of settings programs and starts the first one that can be found and launched.
 * A failed candidate adds a reason and the loop moves on, so the log line appears only when the
 * whole list has failed.
 */
#include "microphone_settings.h"

#include "engine/engine.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

namespace mirel {

namespace {
Q_LOGGING_CATEGORY(lcKitSettings, "mirel.kit.settings")
}

MicrophoneSettingsOpener &MicrophoneSettingsOpener::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<MicrophoneSettingsOpener>(
        [] { return std::make_unique<DesktopMicrophoneSettings>(); });
}

// The order is the preference: the second program is tried only if the first is missing or fails
// to start.
QList<DesktopMicrophoneSettings::Program> DesktopMicrophoneSettings::candidates()
{
    return {{QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}},
            {QStringLiteral("pavucontrol"), {}}};
}

void DesktopMicrophoneSettings::openMicrophoneSettings()
{
    QStringList reasons;
    for (const Program &program : candidates()) {
        // Found on PATH only: the name is never read as a path or through a shell.
        const QString path = QStandardPaths::findExecutable(program.name);
        if (path.isEmpty()) {
            reasons << program.name + QStringLiteral(" not found");
            continue;
        }
        // Success means only that the process was started; how it exits later is not seen here.
        if (QProcess::startDetached(path, program.arguments))
            return;
        reasons << program.name + QStringLiteral(" did not start");
    }
    // With neither program installed the reasons read "gnome-control-center not found, pavucontrol
    // not found".
    qCDebug(lcKitSettings).noquote() << "openMicrophoneSettings failed:" << reasons.join(QStringLiteral(", "));
}

} // namespace mirel

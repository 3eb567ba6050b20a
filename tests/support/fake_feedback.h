#pragma once
// Fakes of the feedback widgets' outside effects: a notification sound that counts its plays and
// a microphone-settings opener that counts its calls (and runs `onOpen`, to look at the window at
// that moment). Put them in an engine's ObjectRegistry before first use.

#include "presentation/ui_kit/feedback/microphone_settings.h"
#include "presentation/ui_kit/feedback/notification_sound.h"

#include <functional>

namespace mirel::test {

class CountingNotificationSound final : public NotificationSound {
public:
    void play() override { ++plays; }
    int plays = 0;
};

class FakeMicrophoneSettings final : public MicrophoneSettingsOpener {
public:
    void openMicrophoneSettings() override
    {
        ++opened;
        if (onOpen)
            onOpen();
    }
    int opened = 0;
    std::function<void()> onOpen;
};

} // namespace mirel::test

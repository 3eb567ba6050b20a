#pragma once
// Which scene graph draws the app's windows.
//
// Qt Quick draws with OpenGL by default and redraws a whole window for every frame. On a GPU that
// costs next to nothing; where OpenGL is itself a CPU rasterizer (Mesa's llvmpipe or softpipe: a
// virtual machine, a remote X display, Xvfb) a level meter that moves ten times a second redraws
// 480 x 900 pixels in software each time. Qt Quick's software renderer repaints only the parts
// that changed, so there it is chosen instead. A choice the user made through Qt's own
// environment (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is left alone.

#include <QByteArrayView>

namespace mirel::host {

// True for the renderer names of OpenGL drivers that draw on the CPU.
bool isSoftwareRasterizer(QByteArrayView glRenderer);

enum class SceneGraphChoice {
    leftToUser,   // the environment names a backend
    openGL,       // a GPU driver, or none could be asked
    software,     // OpenGL draws on the CPU: Qt Quick's software renderer
};

// Asks OpenGL for its renderer once and sets Qt Quick's graphics API accordingly. Call after the
// application object exists and before the first Qt Quick window.
SceneGraphChoice chooseSceneGraphBackend();

} // namespace mirel::host

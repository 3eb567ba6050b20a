/*
 * Probes OpenGL with a throwaway offscreen context, matches its renderer name against known CPU
 * drivers and switches Qt Quick to software drawing on a match.
 */
#include "host/scene_graph_backend.h"

#include <QByteArray>
#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <array>

namespace mirel::host {

bool isSoftwareRasterizer(QByteArrayView glRenderer)
{
    // Lowercased because the list is lowercase and matched as substrings. An empty name matches
    // nothing, so a failed probe ends in openGL.
    const QByteArray name = glRenderer.toByteArray().toLower();
    static constexpr std::array kCpuDrivers{"llvmpipe", "softpipe", "software rasterizer", "swrast"};
    for (const char *driver : kCpuDrivers)
        if (name.contains(driver))
            return true;
    return false;
}

SceneGraphChoice chooseSceneGraphBackend()
{
    // Being set is enough, even to an empty value.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return SceneGraphChoice::leftToUser;
    QByteArray renderer;
    {
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        if (surface.isValid() && context.create() && context.makeCurrent(&surface)) {
            // The string belongs to the context, so it is copied while that is still current.
            if (const auto *text = context.functions()->glGetString(GL_RENDERER))
                renderer = QByteArray(reinterpret_cast<const char *>(text));
            context.doneCurrent();
        }
    }
    if (!isSoftwareRasterizer(renderer))
        return SceneGraphChoice::openGL;
    qInfo().noquote() << "[Mirel] OpenGL draws on the CPU here (" + QString::fromUtf8(renderer)
            + "): the windows use Qt Quick's software renderer";
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return SceneGraphChoice::software;
}

} // namespace mirel::host

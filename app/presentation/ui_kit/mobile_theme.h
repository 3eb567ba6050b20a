#pragma once
// The theme every screen reads (colours, type, spacing), held by the UI kit's scope at the root
// of the main engine's view, and the application settings model provided under it.

#include <QColor>
#include <QObject>

namespace mirel {

class MobileTheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor progress MEMBER progress CONSTANT)
    Q_PROPERTY(QColor textPrimary MEMBER textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QString fontFamily MEMBER fontFamily CONSTANT)
public:
    using QObject::QObject;
    QColor background{0xFB, 0xF9, 0xF9};
    QColor progress{0x15, 0x27, 0x2D};
    QColor textPrimary{0x15, 0x27, 0x2D};
    QColor textSecondary{0x6B, 0x7A, 0x80};
    QColor surface{0xFF, 0xFF, 0xFF};
    QColor border{0xE6, 0xE2, 0xE2};
    QColor accent{0x15, 0x27, 0x2D};
    QString fontFamily = QStringLiteral("Inter");
};

// A change-notifying model provided above the root application. It has no fields and nothing
// reads it yet.
class AppSettingsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace mirel

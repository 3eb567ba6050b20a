#pragma once
// A change-notifying model provided above the root application. It has no fields and nothing
// reads it yet.

#include <QObject>

namespace mirel {

class AppSettingsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace mirel

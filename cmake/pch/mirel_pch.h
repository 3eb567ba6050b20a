// The precompiled header of every C++ target of the project: only headers from outside the
// project, the ones nearly every file includes anyway (the standard library, Qt's core, network,
// QML and Quick types, QCoro, nlohmann/json). Nothing of the project goes here, so editing a
// project header never rebuilds more than the files that include it. QtTest stays out: its
// headers read per-directory definitions that would make the header unusable across targets.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQuickItem>

#include <qcoro/qcorotask.h>
#include <qcoro/qcoronetworkreply.h>

#include <nlohmann/json.hpp>

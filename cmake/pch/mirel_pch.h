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

// The project's ground, included by most files: JSON records and their reader and writer, the
// engine's clock and registry, the REST client and its configuration. With them here, their
// templates are instantiated once, in the header, instead of once per file.
#include "app/ground/wire/enum_table.h"
#include "app/ground/wire/json.h"
#include "app/ground/wire/reader.h"
#include "app/ground/wire/value_class.h"
#include "app/ground/wire/writer.h"
#include "app/ground/utils/iso_date_time.h"
#include "app/ground/analytics/analytics_events.h"
#include "app/ground/analytics/app_analytics.h"
#include "app/ground/uncaught_errors.h"
#include "app/ground/config/app_configuration.h"
#include "app/ground/cache/app_cache_manager.h"
#include "app/ground/connectivity/connectivity.h"
#include "app/data/datasource/local/app_model.h"
#include "app/data/datasource/local/key_value_store.h"
#include "app/data/datasource/local/secret_store.h"
#include "app/data/datasource/remote/api_support.h"
#include "app/ground/records/agenda.h"
#include "app/ground/records/auth_models.h"
#include "app/ground/records/meeting_lists.h"
#include "app/ground/records/recording_session.h"
#include "app/ground/records/spaces.h"
#include "app/ground/records/calendar_meeting_do.h"
#include "app/ground/records/chat_type.h"
#include "app/ground/records/meeting_platform.h"
#include "app/data/network/api_result.h"
#include "app/data/network/dio_api_client.h"
#include "app/data/network/http_client.h"
#include "app/data/network/interceptors.h"
#include "app/data/network/rest_common.h"
#include "app/data/network/token_store.h"
#include "app/data/network/url_common.h"
#include "app/presentation/abstract/state_holder.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/object_registry.h"

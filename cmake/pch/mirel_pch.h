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
#include "app/core/wire/enum_table.h"
#include "app/core/wire/json.h"
#include "app/core/wire/reader.h"
#include "app/core/wire/value_class.h"
#include "app/core/wire/writer.h"
#include "app/core/utils/iso_date_time.h"
#include "app/core/analytics/analytics_events.h"
#include "app/core/analytics/app_analytics.h"
#include "app/core/uncaught_errors.h"
#include "app/core/config/app_configuration.h"
#include "app/core/cache/app_cache_manager.h"
#include "app/core/connectivity/connectivity.h"
#include "app/data/datasource/local/app_model.h"
#include "app/data/datasource/local/key_value_store.h"
#include "app/data/datasource/local/secret_store.h"
#include "app/data/datasource/remote/api_support.h"
#include "app/data/models/agenda.h"
#include "app/data/models/auth_models.h"
#include "app/data/models/meeting_lists.h"
#include "app/data/models/recording_session.h"
#include "app/data/models/spaces.h"
#include "app/data/models/calendar_meeting_do.h"
#include "app/data/models/chat_type.h"
#include "app/data/models/meeting_platform.h"
#include "app/network_core/api_result.h"
#include "app/network_core/dio_api_client.h"
#include "app/network_core/http_client.h"
#include "app/network_core/interceptors.h"
#include "app/network_core/rest_common.h"
#include "app/network_core/token_store.h"
#include "app/network_core/url_common.h"
#include "app/presentation/abstract/state_holder.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/object_registry.h"

#pragma once
// The record registry: every wire record, by name, as "read this JSON and write it back".
// `mirel-wire read <RecordName> <file>` and the fixture tests (tests/wire) go through it.
//
// Registering a record is one line in ground/wire/record_list.cpp, in the block of its family:
//   r.add<AppToken>("AppToken");                       // uses T::fromJson and T::toJson
//   r.add<LoginResponse>("LoginResponse", &loginResponseView);   // no writer of its own: give a
//                                                      // function (const T&) -> Json showing the kept fields
// When T has toString() (generated value classes do) the registry also gives its text form.
//
//   const auto* entry = wire::RecordRegistry::instance().find(u"AppToken"_s);
//   Json back = entry->readBack(json);     // throws wire::WireError on a failed read

#include "ground/wire/json.h"
#include "ground/wire/writer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <type_traits>

namespace mirel::wire {

template <class T>
concept HasToStringText = requires(const T& v) {
    { v.toString() } -> std::convertible_to<QString>;
};

class RecordRegistry {
public:
    struct Entry {
        std::function<Json(const Json&)> readBack;
        std::function<QString(const Json&)> textForm;  // empty when the record has none
    };

    // The table of every record, filled once from registerRecords on first use; read-only after.
    static const RecordRegistry& instance();

    void add(const QString& name, Entry entry);

    template <class T>
    void add(const char* name) {
        add<T>(name, [](const T& v) { return toWire(v); });
    }

    template <class T, class W>
    void add(const char* name, W writer) {
        Entry e;
        e.readBack = [writer](const Json& j) { return Json(std::invoke(writer, T::fromJson(j))); };
        if constexpr (HasToStringText<T>)
            e.textForm = [](const Json& j) { return T::fromJson(j).toString(); };
        add(QString::fromLatin1(name), std::move(e));
    }

    const Entry* find(const QString& name) const;
    QStringList names() const;  // sorted

private:
    std::map<QString, Entry> entries_;
};

// Defined in record_list.cpp: the one list of every registered record.
void registerRecords(RecordRegistry& r);

}  // namespace mirel::wire

// mirel-wire: checks wire records from outside the code.
//
//   mirel-wire read <RecordName> <file or ->   read the JSON as that record and print the record
//                                              written back (the writer's key order) on stdout;
//                                              a failed read prints "<json path>: <reason>" on
//                                              stderr and exits 1
//   mirel-wire types                           list the record names, one per line
//   mirel-wire box-encode <SessionMetadata|ChunkMetadata> <file or ->
//                                              read the JSON (the keys of the record's toJson;
//                                              date-times ending in "Z" are UTC, without a zone
//                                              local; "status" as ChunkStatus.pending) and print
//                                              the complete stored bytes, type tag first, as
//                                              lowercase hex
//   mirel-wire box-decode <hex>                decode stored bytes and print the record's toJson;
//                                              a failed decode prints the error on stderr, exit 1
//
// Records are registered in app/ground/wire/record_list.cpp.

#include "ground/wire/record_registry.h"
#include "ground/wire/reader.h"
#include "data/datasource/local/recording_record_adapters.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cctype>
#include <cstdio>
#include <memory>

using namespace mirel;

namespace {

int usage() {
    std::fputs("usage: mirel-wire read <RecordName> <file or ->\n"
               "       mirel-wire types\n"
               "       mirel-wire box-encode <SessionMetadata|ChunkMetadata> <file or ->\n"
               "       mirel-wire box-decode <hex>\n",
               stderr);
    return 2;
}

bool readInput(const QString& name, QByteArray* bytes) {
    QFile file;
    bool opened = false;
    if (name == u"-")
        opened = file.open(stdin, QIODevice::ReadOnly);
    else {
        file.setFileName(name);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        std::fprintf(stderr, "mirel-wire: cannot read %s: %s\n", qPrintable(name), qPrintable(file.errorString()));
        return false;
    }
    *bytes = file.readAll();
    return true;
}

box::AdapterRegistry& recordingAdapters() {
    static box::AdapterRegistry registry;
    static const bool registered = [] {
        registry.registerAdapter(std::make_shared<ChunkMetadataAdapter>());
        registry.registerAdapter(std::make_shared<SessionMetadataAdapter>());
        return true;
    }();
    (void)registered;
    return registry;
}

int boxEncode(const QString& record, const QString& input) {
    if (record != u"SessionMetadata" && record != u"ChunkMetadata") {
        std::fprintf(stderr, "mirel-wire: box-encode knows SessionMetadata and ChunkMetadata, not \"%s\"\n", qPrintable(record));
        return 2;
    }
    QByteArray bytes;
    if (!readInput(input, &bytes)) return 2;
    try {
        const Json json = wire::parseJson(bytes);
        const auto& registry = recordingAdapters();
        const QByteArray stored = record == u"SessionMetadata"
                                      ? registry.encode(sessionMetadataFromToolJson(json))
                                      : registry.encode(chunkMetadataFromToolJson(json));
        std::printf("%s\n", stored.toHex().constData());
        return 0;
    } catch (const wire::WireError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}

int boxDecode(const QString& hex) {
    const QByteArray ascii = hex.trimmed().toLatin1();
    if (ascii.size() % 2 != 0) {
        std::fputs("mirel-wire: the hex text has an odd number of digits\n", stderr);
        return 1;
    }
    for (char c : ascii) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            std::fputs("mirel-wire: the hex text holds a character that is not a hex digit\n", stderr);
            return 1;
        }
    }
    const QByteArray bytes = QByteArray::fromHex(ascii);
    try {
        const auto& registry = recordingAdapters();
        box::BoxReader peek(bytes);
        const int typeId = registry.adapterForTag(peek)->typeId();
        const Json json = typeId == SessionMetadataAdapter::kTypeId
                              ? registry.decode<SessionMetadata>(bytes).toJson()
                              : registry.decode<ChunkMetadata>(bytes).toJson();
        std::printf("%s\n", json.dump(2).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const auto& registry = wire::RecordRegistry::instance();

    if (args.size() == 1 && args[0] == u"types") {
        for (const QString& name : registry.names()) std::printf("%s\n", qPrintable(name));
        return 0;
    }
    if (args.size() == 3 && args[0] == u"box-encode") return boxEncode(args[1], args[2]);
    if (args.size() == 2 && args[0] == u"box-decode") return boxDecode(args[1]);
    if (args.size() != 3 || args[0] != u"read") return usage();

    const auto* entry = registry.find(args[1]);
    if (!entry) {
        std::fprintf(stderr, "mirel-wire: unknown record \"%s\" (see: mirel-wire types)\n", qPrintable(args[1]));
        return 2;
    }

    QFile file;
    bool opened = false;
    if (args[2] == u"-")
        opened = file.open(stdin, QIODevice::ReadOnly);
    else {
        file.setFileName(args[2]);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        std::fprintf(stderr, "mirel-wire: cannot read %s: %s\n", qPrintable(args[2]), qPrintable(file.errorString()));
        return 2;
    }
    const QByteArray bytes = file.readAll();

    try {
        const Json input = wire::parseJson(bytes);
        const Json back = entry->readBack(input);
        std::printf("%s\n", back.dump(2).c_str());
        return 0;
    } catch (const wire::WireError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const Json::exception& e) {
        std::fprintf(stderr, "$: %s\n", e.what());
        return 1;
    }
}

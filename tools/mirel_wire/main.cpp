// mirel-wire: checks wire records from outside the code.
//
//   mirel-wire read <RecordName> <file or ->   read the JSON as that record and print the record
//                                              written back (the writer's key order) on stdout;
//                                              a failed read prints "<json path>: <reason>" on
//                                              stderr and exits 1
//   mirel-wire types                           list the record names, one per line
//
// Records are registered in app/core/wire/record_list.cpp.

#include "core/wire/record_registry.h"
#include "core/wire/reader.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace mirel;

namespace {

int usage() {
    std::fputs("usage: mirel-wire read <RecordName> <file or ->\n"
               "       mirel-wire types\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    auto& registry = wire::RecordRegistry::instance();

    if (args.size() == 1 && args[0] == u"types") {
        for (const QString& name : registry.names()) std::printf("%s\n", qPrintable(name));
        return 0;
    }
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

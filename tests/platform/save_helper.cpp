// A client process that starts one save and never ends it by itself: the tests of leftover
// temporary files kill it in the middle of its download (as a crash or the end of a session
// would) or let it run while they save into the same folder.
//
// save_helper <folder> <file name> <address>: prints "receiving" once the first data is
// written, then runs until it is killed.
#include "platform/linux_adapter.h"

#include <cstdio>

#include <QCoreApplication>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        return 2;
    LinuxAdapter adapter;
    bool told = false;
    auto save = adapter.saveFile(
        arguments.at(2),
        [&told](qint64, qint64) {
            if (told)
                return;
            told = true;
            std::puts("receiving");
            std::fflush(stdout);
        },
        arguments.at(1), arguments.at(3));
    return app.exec();
}

// Makes sure a database exists, as the program's start does; the creation test kills it half-way or
// gives it a full disk.
#include "cDaskrel.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && args.size() != 6)
        return 2;
    if (args.size() == 6) {
        // No file of this program may grow past the limit: its disk is full.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = args.at(5).toULongLong();
        const rlimit fileSize { limit, limit };
        setrlimit(RLIMIT_FSIZE, &fileSize);
    }
    cDaskrel daskrel;
    QObject::connect(&daskrel, &cDaskrel::daskrelError,
                     [](int, const QString &description, const QString &comment, const QString &sql) {
                         std::fprintf(stderr, "%s: %s [%s]\n", qUtf8Printable(comment), qUtf8Printable(description),
                                      qUtf8Printable(sql));
                     });
    const qint32 result = daskrel.DatabaseExist(args.at(1), args.at(2), args.at(3), args.at(4));
    std::printf("%d\n", result);
    return result == cDaskrel::Success ? 0 : 1;
}

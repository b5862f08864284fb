// Makes sure a database exists, as the program's start does; the creation test kills it half-way or
// gives it a full disk. With TABULO_HOLD_BUILD set it holds still right before it opens its hidden build
// (it says "angehalten" and waits for a line on its input): the build then exists, and no session of
// the program is connected to it, so only the build's lock keeps other starts from removing it. The
// engines' open functions are caught here, in front of their libraries.
#include "cDaskrel.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <sys/resource.h>

namespace {

bool s_hold = false;

void holdBeforeBuild(const char *target)
{
    if (!s_hold || !target || !std::strstr(target, "~neu-"))
        return;
    s_hold = false;
    std::printf("angehalten\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        std::exit(3);
}

void *engineFunction(const char *library, const char *name)
{
    void *next = dlsym(RTLD_NEXT, name);
    if (!next) {
        // Loaded with the database driver, outside the program's own search scope.
        if (void *handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD))
            next = dlsym(handle, name);
    }
    if (!next)
        std::abort();
    return next;
}

} // namespace

extern "C" void *PQconnectdb(const char *conninfo)
{
    holdBeforeBuild(conninfo);
    using Connect = void *(*)(const char *);
    return reinterpret_cast<Connect>(engineFunction("libpq.so.5", "PQconnectdb"))(conninfo);
}

extern "C" int sqlite3_open_v2(const char *filename, void **db, int flags, const char *vfs)
{
    holdBeforeBuild(filename);
    using Open = int (*)(const char *, void **, int, const char *);
    return reinterpret_cast<Open>(engineFunction("libsqlite3.so.0", "sqlite3_open_v2"))(filename, db, flags, vfs);
}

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
    s_hold = !qEnvironmentVariableIsEmpty("TABULO_HOLD_BUILD");
    cDaskrel daskrel;
    QObject::connect(&daskrel, &cDaskrel::daskrelError,
        [](int, const QString &description, const QString &comment, const QString &sql) {
            std::fprintf(
                stderr, "%s: %s [%s]\n", qUtf8Printable(comment), qUtf8Printable(description), qUtf8Printable(sql));
        });
    const qint32 result = daskrel.DatabaseExist(args.at(1), args.at(2), args.at(3), args.at(4));
    std::printf("%d\n", result);
    return result == cDaskrel::Success ? 0 : 1;
}

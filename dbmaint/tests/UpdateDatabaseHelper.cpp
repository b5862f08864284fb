// Runs an update script, as the update engine does, and can end itself the hard way at a chosen write of
// the script file: "before" kills it after the statement committed and before the file changes, "after"
// once the file changed. Writes of the file end in a rename (the file is saved whole) or, at the end,
// in its deletion; both are caught here, in front of the C library.
#include "cDaskrel.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

namespace {

int s_killAt = 0; // the write to end at, counted from 1; 0: never
bool s_before = true;
int s_writes = 0;
const char *s_script = nullptr; // the script's file name, without its folder

bool isScript(const char *path)
{
    if (!s_script || !path)
        return false;
    const size_t length = std::strlen(path);
    const size_t name = std::strlen(s_script);
    return length >= name && std::strcmp(path + length - name, s_script) == 0
        && (length == name || path[length - name - 1] == '/');
}

template <typename Call> int written(const char *path, Call call)
{
    if (!isScript(path))
        return call();
    const bool end = ++s_writes == s_killAt;
    if (end && s_before)
        ::kill(::getpid(), SIGKILL);
    const int result = call();
    if (end)
        ::kill(::getpid(), SIGKILL);
    return result;
}

} // namespace

extern "C" int rename(const char *from, const char *to)
{
    static const auto next = reinterpret_cast<int (*)(const char *, const char *)>(dlsym(RTLD_NEXT, "rename"));
    return written(to, [&] { return next(from, to); });
}

extern "C" int unlink(const char *path)
{
    static const auto next = reinterpret_cast<int (*)(const char *)>(dlsym(RTLD_NEXT, "unlink"));
    return written(path, [&] { return next(path); });
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6 && args.size() != 8)
        return 2;
    const QByteArray script = QFileInfo(args.at(5)).fileName().toLocal8Bit();
    s_script = script.constData();
    if (args.size() == 8) {
        s_killAt = args.at(6).toInt();
        s_before = args.at(7) == QLatin1String("before");
    }
    cDaskrel daskrel;
    QObject::connect(&daskrel, &cDaskrel::daskrelError,
        [](int, const QString &description, const QString &comment, const QString &sql) {
            std::fprintf(
                stderr, "%s: %s [%s]\n", qUtf8Printable(comment), qUtf8Printable(description), qUtf8Printable(sql));
        });
    const qint32 result = daskrel.UpdateDatabase(args.at(1), args.at(2), args.at(3), args.at(4), args.at(5));
    std::printf("%d\n%d\n", result, s_writes);
    return result == cDaskrel::Success ? 0 : 1;
}

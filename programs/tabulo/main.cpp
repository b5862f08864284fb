#include <ProgramInfo.h>

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << ProgramInfo::title << ' ' << ProgramInfo::major << '.' << ProgramInfo::minor << '.'
                        << ProgramInfo::revision << Qt::endl;
    return 0;
}

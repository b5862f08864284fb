// A program in the manner of a test harness: it opens the shared connection, reads through the grid's
// record set and ends without closing either. It must end with exit code 0.
#include "Globals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    using namespace modGeneral;
    DbConnection.open(args.at(1), args.at(2), args.at(3), args.at(4));
    DbConnection.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Offen')"));
    DbCommand = Db::Command(DbConnection, QStringLiteral("Select * from Kunden where id = 1"));
    GridRecordset.open(DbCommand);
    return GridRecordset.recordCount() == 1 ? 0 : 3;
}

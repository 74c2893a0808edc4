// vesk2-update: applies a prepared update once the program has ended, then
// starts the program again (see Updater.h).
#include "softupdate/updater/Updater.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    // The program closes after asking its user; give it a generous while.
    return updater::RunUpdater(args, 5 * 60 * 1000);
}

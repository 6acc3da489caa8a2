// SPDX-License-Identifier: GPL-3.0-or-later

// The reference for the start-up benchmark: the least a Qt Widgets program
// does to show a window on this machine.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Vimbrel start-up reference"));
    label.setWindowTitle(QStringLiteral("Vimbrel start-up reference"));
    label.show();
    return application.exec();
}

#include "Form1.h"
#include "QtPlatformServices.h"
#include "ViewerController.h"

#include <QApplication>

// Wires the window, the platform and the controller; nothing else.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QtPlatformServices::prepareApplication(application);

    QtPlatformServices services;
    Form1 form;
    ViewerController controller(form, services);
    form.setEvents(&controller);
    form.load();

    return application.exec();
}

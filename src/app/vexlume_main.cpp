// Vexlume: a serial terminal with a text screen and a graphics layer.
#include <QApplication>

#include "app/ui/form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vex::TForm1 Form1;
    Form1.show();
    return app.exec();
}

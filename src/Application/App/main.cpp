#include "QuilletDesktopApp.h"

int main(int argc, char *argv[])
{
    return QuilletDesktopApp::run(argc, argv);
}

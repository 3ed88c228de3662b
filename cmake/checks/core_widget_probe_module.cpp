// Built only by the layer test, which expects it to fail: the module spelling is shut too.
#include <QtWidgets/QWidget>

int probe() { return sizeof(QWidget); }

// Built only by the layer test, which expects it to fail: the core library sees no widget.
#include <QPushButton>

int probe() { return sizeof(QPushButton); }

#include "nowhere.fxh"
float a;

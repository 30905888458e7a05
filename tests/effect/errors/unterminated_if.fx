#ifdef X
float a;

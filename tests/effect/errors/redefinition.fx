float a;
float a;
